#pragma once
// The Twitter plug-in: posts short status messages about what the user watches and how the lists
// change. It runs the one-time PIN sign-in when the settings window asks for it (EvTwitterAuthRequest),
// shows the PIN window for the user to paste the PIN, and keeps the access token in two settings,
// so later sessions post without signing in again.
//
// For the settings window: its sign-in button sends EvTwitterAuthRequest (16028, no arguments);
// its authentication label registers itself with RegisterTwitterAuthLabel.
#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/PluginsEngine_definitions.h"
#include "plugins/TwitterLibV11.h"

class QLabel;

class TPlgTwitter {
public:
    TPlgTwitter();
    ~TPlgTwitter();
    TPlgTwitter(const TPlgTwitter&) = delete;
    TPlgTwitter& operator=(const TPlgTwitter&) = delete;

    bool Authenticated = false; // a usable access token is known
    std::unique_ptr<TwitterCli> Twit;
    QString LastMsg; // the last text handed on for posting
    // Texts waiting for the request in progress, oldest first: the client serves one request at
    // a time, so a post that comes while another runs goes out after it.
    QStringList PendingPosts;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);
    // The PIN the user pasted, trimmed; it must be digits. Answers false (and sends nothing)
    // for anything else.
    bool PINEntered(const QString& pin);
    // The client's two notifications.
    void TwitterReqDone(TwitterCli* Sender);
    void TwitterBeforeSocketCall(TwitterCli* Sender);
    // Posts a text unless it equals the last one, with the program's hashtag when the hashtag
    // option is on and the text still fits in 140 characters.
    void TwitterPostText(const QString& text);

private:
    // Starts what waits, once the client is free: a sign-in, then a PIN, then the oldest post.
    void StartNext();
    bool loginWaiting_ = false;
    QString pinWaiting_;
};

// The hashtags one of which is appended to a post.
extern const QStringList TwitterHashTags;

// The list service's pages of an anime and of a manga, as the messages link them.
QString AnimePageURL(int id);
QString MangaPageURL(int id);

// The application's credentials that sign every request: SORVANE_TWITTER_CONSUMER_KEY and
// SORVANE_TWITTER_CONSUMER_SECRET when set, else the Twitter page's settings. Empty when unset:
// there is no built-in application.
struct TwitterConsumer {
    QString key;
    QString secret;
};
TwitterConsumer TwitterConsumerCredentials();
// The one message shown instead of a sign-in that cannot start: what is missing and where to set it.
QString TwitterMissingCredentialsMessage(const TwitterConsumer& consumer);

// The settings window's authentication label: its text and colour for the stored state.
struct TwitterAuthLabelState {
    QString text;
    QColor color;
};
TwitterAuthLabelState TwitterAuthLabelFor(bool authenticated);
// The settings window hands its label over when it creates it (the label refreshes at once);
// the label is forgotten when it is destroyed.
void RegisterTwitterAuthLabel(QLabel* label);
// Shows the stored authentication state in the registered label, if one exists.
void RefreshTwitterAuthLabel();
