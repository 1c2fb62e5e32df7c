#pragma once
// The chat window of one anime: an IRC channel per anime title where every user's nick carries
// the episode the user is at ("[5]name_Sorvane"), with a filter that hides what others write
// about episodes beyond the user's own. While connected the window tells the maker's service
// every 60 s which anime the user is chatting about. Any number of these windows may be open,
// each with its own connection; `OpenChatWindow` makes one.
#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "platform/IrcClient.h"

class QNetworkAccessManager;
class QNetworkReply;

// How the chat filters lines of senders whose nick carries an episode.
enum class ChatFilterMode { ShowEveryone, ShowYourEpisode, HideHigherEpisodes };

// The episode in a nick of the form "[N]name": the text between the first "[" and the first "]"
// when the "]" stands more than one place after the "[" and that text is a decimal integer.
// False for nicks without one ("[]x", "[ab]x", "]x[").
bool NickEpisode(const QString& nick, int& episode);

// The line a channel message becomes: "<nick> message", or "<nick> --CENSORED--" when the filter
// hides it.
QString FilteredChatLine(const QString& shortFrom, const QString& message, ChatFilterMode mode,
                         bool showNonSorv, int userEpisode);

// The channel of an anime title: "#" + the title without blanks + "_Sorvane", with every
// character a server refuses in a channel name or that would split the JOIN (",", ":", control
// characters and any other white space) replaced by "_".
QString ChatChannelName(const QString& title);

// `channel` cut to at most `maxBytes` bytes of UTF-8 by shortening the title part, so the
// "#..._Sorvane" form survives; whole characters only.
QString FitChannelName(const QString& channel, int maxBytes);

// The presence report's form body: "&id=<id>&user=0&username=<user>&anime=<title>", the texts
// percent-encoded as UTF-8.
QByteArray ChatPresenceBody(int animeId, const QString& userName, const QString& anime);

class TAnimeChatWindow : public QWidget {
    Q_OBJECT
public:
    explicit TAnimeChatWindow(QWidget* parent = nullptr);
    ~TAnimeChatWindow() override;

    QString Chan;    // the channel
    int Episode = 0; // the user's episode
    int AnimeID = 0; // the anime's id on the list service
    QString Anime;   // the anime's title

    QWidget* Panel1;
    QRadioButton* ShowEveryone;
    QRadioButton* ShowYourEpisode;
    QRadioButton* HideHigherEpisodes;
    QCheckBox* ShowNonSorv;
    QSplitter* Splitter1;
    QTextEdit* RichEdit1;
    QListWidget* ListBox1;
    QLineEdit* Edit1;
    IrcClient* SorvIRC;
    QTimer* IrcTimer;
    QTimer* ChatTimer;
    QNetworkAccessManager* HttpCli1;

    // Appends a line to the chat text in the current colour, as plain text.
    void AddLine(const QString& line);
    // The colour of lines added from now on (black at start).
    QColor SelColor = Qt::black;

    ChatFilterMode filterMode() const;
    // The user list's entries, in order.
    QStringList userList() const;

    // Handlers (the IRC client's events, the timers and the input line).
    void Edit1KeyDown(int key);
    void SorvIRCConnected();
    void SorvIRCDisconnect();
    void SorvIRCError(int ErrorCode);
    void SorvIRCMAINSEVERChannelMsg(const QString& From, const QString& shortfrom, const QString& chan,
                                    const QString& messages, const QString& RawData);
    void SorvIRCJoinMsg(const QString& From, const QString& shortfrom, const QString& chan,
                        const QString& RawData);
    void SorvIRCPartMsg(const QString& From, const QString& shortfrom, const QString& chan,
                        const QString& RawData);
    void SorvIRCQuitMsg(const QString& From, const QString& shortfrom, const QString& QuitMsg,
                        const QString& RawData);
    void SorvIRC353(const QString& From, const QString& chan, const QString& nicknames,
                    const QString& RawData);
    void IrcTimerTimer();
    void ChatTimerTimer();
    void FormClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    int userIndex(const QString& name) const;

    QPointer<QNetworkReply> presenceReply_;
    bool closed_ = false;
};

// Opens a new chat window for an anime: named after the title, with its channel, anime and
// episode set and the nick "[<episode>]<user>_Sorvane"; shown, brought to the front and
// connecting. The window belongs to the application and frees itself when closed.
TAnimeChatWindow* OpenChatWindow(int AnimeId, const QString& Title, int Episode);
