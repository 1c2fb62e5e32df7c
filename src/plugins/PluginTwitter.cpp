/*
 * Turns program events into short post texts and hands them, one at a time, to a TwitterCli client
 * that also runs the PIN sign-in. PluginEvent either builds a text or starts a sign-in.
 * TwitterPostText queues the text, and StartNext starts the next waiting job whenever the client
 * is idle. TwitterReqDone receives each finished request, updates the signed-in state and the
 * stored token, then calls StartNext again so the queue drains. The signed-in flag lives both in
 * the object and in the PlgOpt_Twitter_CAuthenticated setting, and any registered settings label
 * is redrawn whenever it changes.
 */
#include "plugins/PluginTwitter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginAnimeList.h"
#include "plugins/twitter.pinauth.h"

// TwitterPostText draws one entry at random for every post, so the list must keep at least one
// entry.
const QStringList TwitterHashTags = {QStringLiteral(" #Sorvane"), QStringLiteral(" #Sorvane"),
                                     QStringLiteral(" #Sorvane")};

namespace {

// Checked against the text plus the chosen hashtag; a text already longer than this is still
// posted, only without a tag.
constexpr int kMaxPostLength = 140;

// A guarded pointer turns null by itself when the registered label is destroyed, so
// RefreshTwitterAuthLabel can test it instead of touching a deleted widget.
QPointer<QLabel> authLabel;

// Every event the plug-in raises carries the same sender name; the two optional strings default to
// empty.
void send(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2 = {},
          const QString& st3 = {}) {
    SendEvent(ev, v1, v2, v3, st1, st2, st3, QStringLiteral("Plug Twitter"));
}

// Keeps the object's flag and the stored setting in step and redraws the label, so the settings
// window shows the state the plug-in holds.
void setAuthenticated(TPlgTwitter& plugin, bool on) {
    plugin.Authenticated = on;
    PlgOpt_Twitter_CAuthenticated = on;
    RefreshTwitterAuthLabel();
}

// " ( " + page + " )" after a title.
QString withPage(const QString& title, const QString& page) {
    // For example, title "Watching A # 3" and page "P" give "Watching A # 3 ( P )".
    return title + QStringLiteral(" ( ") + page + QStringLiteral(" )");
}

// A PIN as typed or pasted: blanks around it dropped; only ASCII digits make a PIN.
bool validPin(const QString& pin) {
    // Refusing an empty PIN also keeps an empty pinWaiting_ meaning "no PIN waiting" in StartNext.
    if (pin.isEmpty()) return false;
    // Only '0' to '9' pass, so a pasted "12 34" or a full-width digit fails; blanks inside the PIN
    // are not removed.
    for (const QChar c : pin)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

// Built from the configured list-service address. For example, id 21 gives the base address
// followed by "/anime/21".
QString AnimePageURL(int id) {
    return ServiceAddresses::malWebUrl() + QStringLiteral("/anime/") + QString::number(id);
}

QString MangaPageURL(int id) {
    return ServiceAddresses::malWebUrl() + QStringLiteral("/manga/") + QString::number(id);
}

// The key and the secret are resolved separately. Each comes from the service addresses first, and
// from the settings only if it is still empty after trimming, so the two can come from different
// sources.
TwitterConsumer TwitterConsumerCredentials() {
    TwitterConsumer c{ServiceAddresses::twitterConsumerKey().trimmed(), ServiceAddresses::twitterConsumerSecret().trimmed()};
    if (c.key.isEmpty()) c.key = PlgOpt_Twitter_ConsumerKey.trimmed();
    if (c.secret.isEmpty()) c.secret = PlgOpt_Twitter_ConsumerSecret.trimmed();
    return c;
}

QString TwitterMissingCredentialsMessage(const TwitterConsumer& consumer) {
    QString missing;
    // Meant for a consumer with at least one empty part: the last branch takes the key as set and
    // reports only the secret.
    if (consumer.key.isEmpty() && consumer.secret.isEmpty())
        missing = QStringLiteral("no API key and no API key secret");
    else if (consumer.key.isEmpty())
        missing = QStringLiteral("no API key");
    else
        missing = QStringLiteral("no API key secret");
    return QStringLiteral("Cannot sign in to Twitter: %1 of your Twitter app is set. Enter them on the Twitter "
                          "page of the settings.")
        .arg(missing);
}

TwitterAuthLabelState TwitterAuthLabelFor(bool authenticated) {
    if (authenticated) return {QStringLiteral("Authentication correct."), QColor(0x00, 0x80, 0x00)};
    return {QStringLiteral("Authentication required."), QColor(Qt::red)};
}

void RegisterTwitterAuthLabel(QLabel* label) {
    authLabel = label;
    RefreshTwitterAuthLabel();
}

void RefreshTwitterAuthLabel() {
    // Nothing to do before a label registers or after it has been destroyed.
    if (!authLabel) return;
    // Reads the stored setting rather than a plug-in object's flag, so it also works while no
    // plug-in exists.
    const TwitterAuthLabelState state = TwitterAuthLabelFor(PlgOpt_Twitter_CAuthenticated);
    authLabel->setText(state.text);
    // Changes only the text colour of the label's own palette and leaves its other colours as they
    // are.
    QPalette palette = authLabel->palette();
    palette.setColor(QPalette::WindowText, state.color);
    authLabel->setPalette(palette);
}

// ---- the plug-in ------------------------------------------------------------------------------

TPlgTwitter::TPlgTwitter() {
    // The destructor clears this global only if it still points at this object.
    PlgTwitter = this;
    // A stored "authenticated" flag counts only when both stored token parts are present.
    // Otherwise the setting is reset too, so a half-saved sign-in asks for a new one.
    Authenticated = PlgOpt_Twitter_CAuthenticated && !PlgOpt_Twitter_Username.isEmpty() &&
                    !PlgOpt_Twitter_Password.isEmpty();
    PlgOpt_Twitter_CAuthenticated = Authenticated;
    RefreshTwitterAuthLabel();
    // The client starts with whatever credentials exist now; StartNext copies fresh ones in before
    // each request.
    const TwitterConsumer consumer = TwitterConsumerCredentials();
    Twit = std::make_unique<TwitterCli>(consumer.key, consumer.secret);
    Twit->RefURL = ServiceAddresses::makerHome();
    // The callbacks capture this. The destructor resets the client before the object goes, so they
    // never outlive it.
    Twit->FOnReqDone = [this](TwitterCli* sender) { TwitterReqDone(sender); };
    Twit->FOnBeforeSocketCall = [this](TwitterCli* sender) { TwitterBeforeSocketCall(sender); };
    // The access token and its secret are kept in the Username and Password settings; handing them
    // to the client lets posts be signed without a new sign-in.
    if (Authenticated) Twit->SetStoredLogin(PlgOpt_Twitter_Username, PlgOpt_Twitter_Password);
    PlgTwitterLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugTwitter);
}

TPlgTwitter::~TPlgTwitter() {
    PlgTwitterLoaded = false;
    // Saves the flag so the next session's constructor starts from it.
    PlgOpt_Twitter_CAuthenticated = Authenticated;
    Twit.reset(); // a request still running ends without its notification
    if (TwitterAuthShown) CloseTwitterAuth();
    SendPluginSignal(SigPluginUnloaded, PlugTwitter);
    // Cleared only if it still points here, so a newer plug-in that registered meanwhile keeps its
    // pointer.
    if (PlgTwitter == this) PlgTwitter = nullptr;
}

void TPlgTwitter::PluginSignal(int ev, Plugins plug) {
    // Reacts only to this plug-in's own load signal, which the constructor sends, and only while
    // the stored flag says no sign-in exists.
    if (ev == SigPluginLoaded && PluginIndex(plug) == PlugTwitter && !PlgOpt_Twitter_CAuthenticated)
        send(EvShowStatusWindow, 0, 0, 0,
             QStringLiteral("Twitter plugin needs authentication, please check Settings"));
}

void TPlgTwitter::TwitterBeforeSocketCall(TwitterCli* Sender) {
    // Runs after each new network manager is made, so the program's proxy applies before any
    // request goes out.
    if (Sender && Sender->HTTPClient) ApplyProxyToWebClient(*Sender->HTTPClient);
}

bool TPlgTwitter::PINEntered(const QString& pin) {
    // Trimmed before the check, so a pasted " 1234\n" becomes "1234".
    const QString trimmed = pin.trimmed();
    if (!validPin(trimmed)) return false;
    // Held until the client is free; StartNext sends it as the verifier.
    pinWaiting_ = trimmed;
    StartNext();
    return true;
}

void TPlgTwitter::StartNext() {
    // The client serves one request at a time. A busy client leaves everything waiting, and
    // TwitterReqDone calls this again when the request finishes.
    if (!Twit || Twit->RequestInProgress()) return;
    // The credentials may have been set in the settings since the client was made.
    const TwitterConsumer consumer = TwitterConsumerCredentials();
    Twit->ConsumerKey = consumer.key;
    Twit->ConsumerSecret = consumer.secret;
    // Priority order is a pending sign-in, then a PIN to finish it, then one post; each call
    // starts at most one of them.
    if (loginWaiting_) {
        loginWaiting_ = false;
        Twit->Login(tlPIN, true);
    } else if (!pinWaiting_.isEmpty()) {
        Twit->AccessPIN = pinWaiting_;
        // Cleared before the request so the PIN is used only once.
        pinWaiting_.clear();
        Twit->ContinuePINLogin();
    } else if (Authenticated && !PendingPosts.isEmpty()) {
        Twit->SendTwit(PendingPosts.takeFirst());
    }
}

void TPlgTwitter::TwitterReqDone(TwitterCli* Sender) {
    TwitterCli& cli = *Sender;
    // Success is known only as status 200. The client maps a created post's 2xx to 200 and sets 0
    // when an answer cannot be read.
    const bool ok = cli.LastHttpStatus == 200;
    if (ok && cli.LastReq == trLogin && cli.LastInternalReq == trRequestToken) {
        // The request token is known: the user authorises the program on the web page and
        // pastes the PIN it shows. The client opened the page already when asked to.
        if (!cli.AutoReqPIN) cli.RequestPIN();
        // Opens the PIN window, where the user pastes the PIN that reaches PINEntered.
        ShowTwitterAuth();
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(cli.AuthorizeURL());
        send(EvTrayNotify, 1, 1, 10000, QStringLiteral("Twitter authorization required"),
             QStringLiteral(
                 "Launching auth page in your browser. The URL has been copied to you clipboard in case the "
                 "browser fails to launch"),
             QStringLiteral("btInfo"));
    } else if (ok && cli.LastReq == trLogin && cli.LastInternalReq == trRequestAccess) {
        SendEventCode(EvTwitterLoggedIn, QStringLiteral("Plug Twitter"));
        setAuthenticated(*this, true);
        // The access token goes into the Username setting and its secret into Password; the
        // constructor reads them back in the next session.
        PlgOpt_Twitter_Username = cli.AccessToken;
        PlgOpt_Twitter_Password = cli.AccessTokenSecret;
    } else if (ok && cli.LastReq == trTwit) {
        SendEventCode(EvTwitterUpdated, QStringLiteral("Plug Twitter"));
    } else if (cli.LastReq == trTwit) {
        // The balloon shows the service's own reason.
        send(EvTwitterSendFailed, 0, 0, 0, cli.LastErrorText);
    } else {
        // Any other failure, including an unreadable token answer, counts as lost authentication.
        // Queued posts stay queued but are not sent until a new sign-in succeeds.
        setAuthenticated(*this, false);
        send(EvTwitterLoginFailed, 0, 0, 0, {});
    }
    // The handlers above may have unloaded the plug-in; its object lives on until the outermost
    // delivery returns, and a freed plug-in starts nothing more.
    if (PlgTwitterLoaded && PlgTwitter == this) StartNext();
}

void TPlgTwitter::TwitterPostText(const QString& text) {
    // A repeat of the last text is dropped even if the earlier post failed, because LastMsg is set
    // before anything is sent.
    if (text == LastMsg) return;
    LastMsg = text;
    // The program's hashtag only when the user wants it and the post still fits.
    const QString& tag = TwitterHashTags.at(QRandomGenerator::global()->bounded(int(TwitterHashTags.size())));
    // With the option on, a 130-character text plus the 9-character " #Sorvane" makes 139 and gets
    // the tag. A 135-character text would make 144, so it goes out untagged.
    PendingPosts.append(PlgOpt_Twitter_IncludeAd && text.size() + tag.size() <= kMaxPostLength ? text + tag : text);
    StartNext();
}

void TPlgTwitter::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                              const QString& st3) {
    Q_UNUSED(v3);
    Q_UNUSED(st2);
    // The sign-in request is handled even while offline or signed out, before the checks below.
    if (ev == EvTwitterAuthRequest) {
        const TwitterConsumer consumer = TwitterConsumerCredentials();
        if (consumer.key.isEmpty() || consumer.secret.isEmpty()) {
            // Nothing can be signed without the application's credentials: say what is missing
            // and where it is set, and start nothing.
            Dialogs::message(TwitterMissingCredentialsMessage(consumer), QStringLiteral("Sorvane"), Dialogs::Ok,
                             Dialogs::IconWarning);
            return;
        }
        send(EvShowStatusWindow, 0, 0, 0, QStringLiteral("Initiating Twitter authentication"));
        // The old token stops counting at once, and a failed sign-in leaves the flag false.
        setAuthenticated(*this, false);
        // Posts held back for the old authorisation are not sent under the new one.
        PendingPosts.clear();
        pinWaiting_.clear();
        // StartNext runs this sign-in before any waiting PIN or post.
        loginWaiting_ = true;
        StartNext();
        return;
    }
    // Every other event is ignored while offline or signed out; such events are not kept for
    // later.
    if (!IsOnline() || !Authenticated) return;

    const bool anime = PlgOpt_Twitter_Anime;
    const bool manga = PlgOpt_Twitter_Manga;
    QString text;
    switch (ev) {
    case EvTwitterSendRequest:
        text = st1;
        break;
    case EvMatchFound:
        if (!anime || !PlgOpt_Twitter_SendNowPlaying) return;
        // When older episodes are not wanted, an episode v1 at or below the watched count for
        // anime v2 is skipped. For example, with 5 watched, episode 5 gives no post and episode 6
        // does. Without the anime list, the check is skipped.
        if (!PlgOpt_Twitter_SendOlderEp && PlgAnimeList &&
            v1 <= PlgAnimeList->AnimeInfobyID_my_watched_episodes(v2))
            return;
        text = withPage(QStringLiteral("Watching ") + st1 + QStringLiteral(" # ") + QString::number(v1),
                        AnimePageURL(v2));
        break;
    case EvAnimeAdded:
        if (!anime || !PlgOpt_Twitter_SendAdd) return;
        text = withPage(QStringLiteral("Anime added to my list: ") + st1, AnimePageURL(v1));
        break;
    case EvAnimeDeleted:
        if (!anime || !PlgOpt_Twitter_SendDroppedDeleted) return;
        text = withPage(QStringLiteral("Anime deleted from my list: ") + st1, AnimePageURL(v1));
        break;
    case EvStatusUpdated:
        if (!anime) return;
        // A v2 of 4 gives the dropped text and 2 the completed text. Any other value leaves the
        // text empty, so nothing is posted.
        if (v2 == 4 && PlgOpt_Twitter_SendDroppedDeleted)
            text = withPage(QStringLiteral("Anime dropped: ") + st1, AnimePageURL(v1));
        else if (v2 == 2 && PlgOpt_Twitter_SendComplete)
            text = withPage(QStringLiteral("Anime completed: ") + st1, AnimePageURL(v1));
        break;
    case EvEpisodeUpdated:
        if (!anime || !PlgOpt_Twitter_SendEpUpdates) return;
        text = withPage(QStringLiteral("Anime episode updated: ") + st1 + QStringLiteral(" # ") +
                            QString::number(v2),
                        AnimePageURL(v1));
        break;
    case EvMediaNotRecognised:
        if (!PlgOpt_Twitter_SendAnyMedia) return;
        // Unrecognised media has no page; only the part of st1 after its last backslash is posted.
        text = QStringLiteral("Watching ") + ExtractAfterLastBackslash(st1);
        break;
    case EvMediaNotInList:
        if (!PlgOpt_Twitter_SendAnyMedia) return;
        // The part of st3 after its last backslash stands in the link's place.
        text = withPage(QStringLiteral("Watching ") + st1 + QStringLiteral(" # ") + QString::number(v1),
                        ExtractAfterLastBackslash(st3));
        break;
    case EvMangaAdded:
        if (!manga || !PlgOpt_Twitter_SendAdd) return;
        text = withPage(QStringLiteral("Manga added to my list: ") + st1, MangaPageURL(v1));
        break;
    case EvMangaDeleted:
        if (!manga || !PlgOpt_Twitter_SendDroppedDeleted || !PlgOpt_Twitter_SendAdd) return;
        text = withPage(QStringLiteral("Manga deleted from my list: ") + st1, MangaPageURL(v1));
        break;
    case EvMangaStatusUpdated:
        if (!manga) return;
        // Same status values as for anime; other values post nothing.
        if (v2 == 4 && PlgOpt_Twitter_SendDroppedDeleted)
            text = withPage(QStringLiteral("Manga dropped: ") + st1, MangaPageURL(v1));
        else if (v2 == 2 && PlgOpt_Twitter_SendComplete)
            text = withPage(QStringLiteral("Manga completed: ") + st1, MangaPageURL(v1));
        break;
    case EvChapterUpdated:
        if (!manga || !PlgOpt_Twitter_SendEpUpdates) return;
        text = withPage(QStringLiteral("Manga chapter updated: ") + st1 + QStringLiteral(" # ") +
                            QString::number(v2),
                        MangaPageURL(v1));
        break;
    case EvVolumeUpdated:
        if (!manga || !PlgOpt_Twitter_SendEpUpdates) return;
        text = withPage(QStringLiteral("Manga volume updated: ") + st1 + QStringLiteral(" # ") +
                            QString::number(v2),
                        MangaPageURL(v1));
        break;
    default:
        return;
    }
    // The text can be empty only when a status event matched neither of its cases.
    if (!text.isEmpty()) TwitterPostText(text);
}
