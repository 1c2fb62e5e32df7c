/*
 * Holds the chat's plain rules (reading the episode from a nick, filtering a line, naming and
 * shortening the channel, building the presence body) and the window that uses them.
 * `OpenChatWindow` fills in the channel, anime, episode and nick, then starts the connection. When
 * the client reports a connection, the channel is cut to the server's limit and joined, and the
 * first presence report goes out. After that `ChatTimer` repeats the report every 60 s while
 * `IrcTimer` pings. Incoming lines go through `FilteredChatLine` with the current radio choice and
 * `Episode`. `FormClose` runs only once, from `closeEvent` or from the destructor, whichever comes
 * first.
 */
#include "AnimeChat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/PluginsEngine_definitions.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/WindowKeys.h"
#include "listservice/PluginAnimeList.h"
#include "playback/ReleaseParser.h"
#include "ui/MainCommands.h"
#include "ui/ListPanels.h"

namespace {

// Channels and nicks of the program's users end with this.
const QString SorvaneSuffix = QStringLiteral("_Sorvane");
// Both timers use this interval: `IrcTimer` for its ping and `ChatTimer` for the presence report.
constexpr int TimerIntervalMs = 60000;
// Transfer timeout and redirect cap of the presence POST; a report stalled beyond 30 s is given up
// by the network layer.
constexpr int PresenceTimeoutMs = 30000;
constexpr int PresenceMaxRedirects = 5;
// How long closing the window waits for its last lines (PART, QUIT) to leave.
constexpr int CloseLingerMs = 250;

// Applied to each character after the leading "#"; a title part such as "A:B,C" comes out as
// "A_B_C".
bool refusedInChannelName(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char(':') || c.category() == QChar::Other_Control ||
           c.isSpace();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rules

bool NickEpisode(const QString& nick, int& episode) {
    // Only the first "[" and the first "]" count, so "[12]neo_Sorvane" gives open 0 and close 3,
    // and mid(1, 2) is "12". The check `close <= open + 1` rejects both "[]" and a "]" that comes
    // before the "[".
    const qsizetype open = nick.indexOf(QLatin1Char('['));
    const qsizetype close = nick.indexOf(QLatin1Char(']'));
    if (open < 0 || close < 0 || close <= open + 1) return false;
    bool ok = false;
    // A signed text such as "[-2]x" converts too and yields -2.
    const int n = nick.mid(open + 1, close - open - 1).toInt(&ok, 10);
    if (!ok) return false;
    episode = n;
    return true;
}

// Example with userEpisode 5: "[7]a" is shown under ShowEveryone and censored under the other two
// modes, while "[5]b" is shown in every mode. A nick without an episode is decided by showNonSorv
// alone, whatever the mode.
QString FilteredChatLine(const QString& shortFrom, const QString& message, ChatFilterMode mode,
                         bool showNonSorv, int userEpisode) {
    const QString shown = QLatin1Char('<') + shortFrom + QStringLiteral("> ") + message;
    const QString censored = QLatin1Char('<') + shortFrom + QStringLiteral("> --CENSORED--");
    int n = 0;
    if (!NickEpisode(shortFrom, n)) return showNonSorv ? shown : censored;
    switch (mode) {
    case ChatFilterMode::ShowEveryone:
        return shown;
    case ChatFilterMode::ShowYourEpisode:
        return n == userEpisode ? shown : censored;
    case ChatFilterMode::HideHigherEpisodes:
        return n <= userEpisode ? shown : censored;
    }
    // Reached only for a mode value outside the three cases.
    return censored;
}

QString ChatChannelName(const QString& title) {
    QString chan = QLatin1Char('#') + WithoutBlanks(title) + SorvaneSuffix;
    // Starts at 1 so the leading "#" stays; the suffix's letters and "_" are never refused, so the
    // suffix survives unchanged.
    for (qsizetype i = 1; i < chan.size(); ++i)
        if (refusedInChannelName(chan.at(i))) chan[i] = QLatin1Char('_');
    return chan;
}

// Example: "#LongTitle_Sorvane" with maxBytes 12 gives frame 9, middle "LongTitle" and a budget of
// 12 - 1 - 8 = 3, which returns "#Lon_Sorvane".
QString FitChannelName(const QString& channel, int maxBytes) {
    if (channel.toUtf8().size() <= maxBytes) return channel;
    QString head;
    QString middle = channel;
    QString tail;
    const qsizetype frame = 1 + SorvaneSuffix.size();
    // When maxBytes is below the frame, or the channel lacks the "#…_Sorvane" form, the whole text
    // is cut from its start and the suffix may be lost.
    if (channel.startsWith(QLatin1Char('#')) && channel.endsWith(SorvaneSuffix) && channel.size() >= frame &&
        maxBytes >= frame) {
        head = QStringLiteral("#");
        middle = channel.mid(1, channel.size() - frame);
        tail = SorvaneSuffix;
    }
    qsizetype budget = maxBytes - head.toUtf8().size() - tail.toUtf8().size();
    QString kept;
    // A surrogate pair is taken as one character, so no half character is kept. The first
    // character that does not fit ends the loop, even if a later, shorter one would fit.
    for (qsizetype i = 0; i < middle.size();) {
        const qsizetype len = middle.at(i).isHighSurrogate() && i + 1 < middle.size() ? 2 : 1;
        const QString ch = middle.mid(i, len);
        const qsizetype bytes = ch.toUtf8().size();
        if (bytes > budget) break;
        budget -= bytes;
        kept += ch;
        i += len;
    }
    return head + kept + tail;
}

// Example: id 42, user "a b" and anime "K-On!" give "&id=42&user=0&username=a%20b&anime=K-On%21".
QByteArray ChatPresenceBody(int animeId, const QString& userName, const QString& anime) {
    return QByteArrayLiteral("&id=") + QByteArray::number(animeId) + QByteArrayLiteral("&user=0&username=") +
           QUrl::toPercentEncoding(userName) + QByteArrayLiteral("&anime=") + QUrl::toPercentEncoding(anime);
}

// ---------------------------------------------------------------------------------------------
// The window

TAnimeChatWindow::TAnimeChatWindow(QWidget* parent) : QWidget(parent) {
    // Closing frees the window; the destructor's `FormClose` then returns at once because
    // `closed_` is already set.
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);
    setObjectName(QStringLiteral("AnimeChatWindow"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(701, 395);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ShowEveryone = new QRadioButton(QStringLiteral("Show everyone"), Panel1);
    ShowEveryone->setObjectName(QStringLiteral("ShowEveryone"));
    ShowEveryone->setChecked(true);
    ShowYourEpisode = new QRadioButton(QStringLiteral("Show only chat about your episode"), Panel1);
    ShowYourEpisode->setObjectName(QStringLiteral("ShowYourEpisode"));
    HideHigherEpisodes = new QRadioButton(QStringLiteral("Hide chat from higher episodes"), Panel1);
    HideHigherEpisodes->setObjectName(QStringLiteral("HideHigherEpisodes"));
    {
        QPalette p = HideHigherEpisodes->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        p.setColor(QPalette::ButtonText, Qt::blue);
        HideHigherEpisodes->setPalette(p);
    }
    ShowNonSorv = new QCheckBox(QStringLiteral("Show non-sorv users"), Panel1);
    ShowNonSorv->setObjectName(QStringLiteral("ShowNonSorv"));
    ShowNonSorv->setChecked(true);
    // One row 45 high where the window is wide enough, more rows where it is not: no choice is
    // ever cut.
    auto* top = new WrappingRow(Panel1);
    top->setContentsMargins(9, 12, 9, 12);
    top->setSpacing(9);
    top->addWidget(ShowEveryone);
    top->addWidget(ShowYourEpisode);
    top->addWidget(HideHigherEpisodes);
    top->addWidget(ShowNonSorv);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    RichEdit1 = new QTextEdit(Splitter1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setAcceptRichText(false);
    ListBox1 = new QListWidget(Splitter1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Splitter1->addWidget(RichEdit1);
    Splitter1->addWidget(ListBox1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The initial split for the 701-wide window leaves 132 pixels for the user list.
    Splitter1->setSizes({701 - 132, 132});

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Lets `eventFilter` see Enter before the line edit handles it.
    Edit1->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Edit1);

    SorvIRC = new IrcClient(this);
    SorvIRC->setObjectName(QStringLiteral("SorvIRC"));
    SorvIRC->userName = QStringLiteral("Sorvane");
    SorvIRC->realName = QStringLiteral("Sorvane");
    SorvIRC->quitMessage = QStringLiteral("Sorvane IRC Client v0.1");
    SorvIRC->versionReply = MainLinkUrl(MainLink::MakerClub).toString();
    connect(SorvIRC, &IrcClient::connected, this, &TAnimeChatWindow::SorvIRCConnected);
    connect(SorvIRC, &IrcClient::disconnected, this, &TAnimeChatWindow::SorvIRCDisconnect);
    connect(SorvIRC, &IrcClient::error, this, &TAnimeChatWindow::SorvIRCError);
    connect(SorvIRC, &IrcClient::channelMessage, this, &TAnimeChatWindow::SorvIRCMAINSEVERChannelMsg);
    connect(SorvIRC, &IrcClient::joinMessage, this, &TAnimeChatWindow::SorvIRCJoinMsg);
    connect(SorvIRC, &IrcClient::partMessage, this, &TAnimeChatWindow::SorvIRCPartMsg);
    connect(SorvIRC, &IrcClient::quitMessageReceived, this, &TAnimeChatWindow::SorvIRCQuitMsg);
    connect(SorvIRC, &IrcClient::namesReply, this, &TAnimeChatWindow::SorvIRC353);

    IrcTimer = new QTimer(this);
    IrcTimer->setObjectName(QStringLiteral("IrcTimer"));
    IrcTimer->setInterval(TimerIntervalMs);
    connect(IrcTimer, &QTimer::timeout, this, &TAnimeChatWindow::IrcTimerTimer);
    // `IrcTimer` runs from construction on, while `ChatTimer` is started only by `ChatTimerTimer`
    // once connected.
    IrcTimer->start();
    ChatTimer = new QTimer(this);
    ChatTimer->setObjectName(QStringLiteral("ChatTimer"));
    ChatTimer->setInterval(TimerIntervalMs);
    connect(ChatTimer, &QTimer::timeout, this, &TAnimeChatWindow::ChatTimerTimer);

    // The presence report goes straight to the maker's service, without the proxy settings.
    HttpCli1 = new QNetworkAccessManager(this);
    HttpCli1->setObjectName(QStringLiteral("HttpCli1"));
    HttpCli1->setProxy(QNetworkProxy::NoProxy);
}

TAnimeChatWindow::~TAnimeChatWindow() {
    // A window freed without being closed (the program ends) still leaves the channel politely;
    // the client's events no longer reach it.
    SorvIRC->disconnect(this);
    // Disconnecting first keeps part/close from calling `SorvIRCDisconnect` and `AddLine` on a
    // window that is being destroyed.
    FormClose();
}

// The three radio buttons share `Panel1` and so exclude each other; ShowEveryone is the fallback.
ChatFilterMode TAnimeChatWindow::filterMode() const {
    if (ShowYourEpisode->isChecked()) return ChatFilterMode::ShowYourEpisode;
    if (HideHigherEpisodes->isChecked()) return ChatFilterMode::HideHigherEpisodes;
    return ChatFilterMode::ShowEveryone;
}

QStringList TAnimeChatWindow::userList() const {
    QStringList names;
    for (int i = 0; i < ListBox1->count(); ++i)
        names << ListBox1->item(i)->text();
    return names;
}

int TAnimeChatWindow::userIndex(const QString& name) const {
    // Exact match only: an entry such as "@nick" from a names reply is not found under "nick".
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->text() == name) return i;
    return -1;
}

void TAnimeChatWindow::AddLine(const QString& line) {
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(SelColor);
    // Each line runs left to right from its sender's name, whatever script its text is in.
    QTextBlockFormat block;
    block.setLayoutDirection(Qt::LeftToRight);
    // The first line takes over the empty document's first block instead of inserting a new one,
    // so the chat never starts with a blank line.
    if (!RichEdit1->document()->isEmpty()) cursor.insertBlock(block, format);
    else cursor.setBlockFormat(block);
    // insertText takes the text as it stands: nothing in it is read as markup.
    cursor.insertText(line, format);
    // Each added line scrolls the view to the bottom.
    RichEdit1->verticalScrollBar()->setValue(RichEdit1->verticalScrollBar()->maximum());
}

bool TAnimeChatWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1KeyDown(key);
            // Returning true keeps the line edit from also handling this Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAnimeChatWindow::Edit1KeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    const QString input = Edit1->text();
    // Commands are not supported: input that starts with "/" is neither sent nor cleared.
    if (input.isEmpty() || input.startsWith(QLatin1Char('/'))) return;
    // The line is sent as it stands and echoed locally as "[nick] text" in red, then the colour
    // goes back to black for the lines of others.
    SorvIRC->sendChannelMsg(Chan, input);
    SelColor = QColor(255, 0, 0);
    AddLine(QLatin1Char('[') + SorvIRC->nickName + QStringLiteral("] ") + input);
    SelColor = Qt::black;
    Edit1->clear();
}

void TAnimeChatWindow::SorvIRCConnected() {
    AddLine(QStringLiteral("Connecting... Service provided by Rizon (IRC)"));
    // The server named its longest channel name during the welcome: a long title is cut to it.
    Chan = FitChannelName(Chan, SorvIRC->channelLength());
    SorvIRC->join(Chan);
    // Sends the first presence report now; that call also starts the 60 s repeat.
    ChatTimerTimer();
}

void TAnimeChatWindow::SorvIRCDisconnect() {
    // Both timers stop on disconnect, and no code here starts `IrcTimer` again.
    ChatTimer->stop();
    AddLine(QStringLiteral("Disconnected"));
    IrcTimer->stop();
}

void TAnimeChatWindow::SorvIRCError(int ErrorCode) {
    AddLine(QStringLiteral("Error: ") + SorvIRC->errorText(ErrorCode));
}

void TAnimeChatWindow::SorvIRCMAINSEVERChannelMsg(const QString& From, const QString& shortfrom,
                                                  const QString& chan, const QString& messages,
                                                  const QString& RawData) {
    Q_UNUSED(From);
    Q_UNUSED(chan);
    Q_UNUSED(RawData);
    // The filter is applied on arrival, so changing the radio choice or the check box later does
    // not refilter lines already shown.
    AddLine(FilteredChatLine(shortfrom, messages, filterMode(), ShowNonSorv->isChecked(), Episode));
}

void TAnimeChatWindow::SorvIRCJoinMsg(const QString& From, const QString& shortfrom, const QString& chan,
                                      const QString& RawData) {
    Q_UNUSED(From);
    Q_UNUSED(RawData);
    AddLine(QLatin1Char('[') + chan + QStringLiteral("] ") + shortfrom + QStringLiteral(" joins."));
    // The user's own join is told apart by nick. Only then is the "Playing: <title> # <episode> |
    // Score: <n>" line posted, and the own nick is not added to the list.
    const bool own = shortfrom == SorvIRC->nickName;
    if (!own && userIndex(shortfrom) < 0) ListBox1->addItem(shortfrom);
    if (own) {
        // The score is 0 when the anime-list plugin is not loaded.
        const int score =
            PlgAnimeListLoaded && PlgAnimeList ? PlgAnimeList->AnimeInfobyID_my_score(AnimeID) : 0;
        const QString rest = QStringLiteral("Playing: ") + Anime + QStringLiteral(" # ") +
                             QString::number(Episode) + QStringLiteral(" | Score: ") + QString::number(score);
        SorvIRC->sendChannelMsg(chan, rest);
        SelColor = QColor(255, 0, 0);
        AddLine(QLatin1Char('[') + SorvIRC->nickName + QStringLiteral("] ") + rest);
        // The colour stays red here: the next of the user's own lines sets it back.
    }
    // Every join, own or other, flashes the window for up to 1000 ms.
    QApplication::alert(this, 1000);
}

void TAnimeChatWindow::SorvIRCPartMsg(const QString& From, const QString& shortfrom, const QString& chan,
                                      const QString& RawData) {
    Q_UNUSED(From);
    Q_UNUSED(RawData);
    AddLine(QLatin1Char('[') + chan + QStringLiteral("] ") + shortfrom + QStringLiteral(" leaves."));
    int i = userIndex(shortfrom);
    // Falls back to the "@"-prefixed form that a names reply may have listed.
    if (i < 0) i = userIndex(QLatin1Char('@') + shortfrom);
    if (i >= 0) delete ListBox1->takeItem(i);
}

void TAnimeChatWindow::SorvIRCQuitMsg(const QString& From, const QString& shortfrom, const QString& QuitMsg,
                                      const QString& RawData) {
    Q_UNUSED(From);
    Q_UNUSED(QuitMsg);
    Q_UNUSED(RawData);
    // A quit names no channel, so the window's own `Chan` labels the line; only the unprefixed
    // entry is removed here.
    AddLine(QLatin1Char('[') + Chan + QStringLiteral("] ") + shortfrom + QStringLiteral(" quits."));
    const int i = userIndex(shortfrom);
    if (i >= 0) delete ListBox1->takeItem(i);
}

void TAnimeChatWindow::SorvIRC353(const QString& From, const QString& chan, const QString& nicknames,
                                  const QString& RawData) {
    Q_UNUSED(From);
    Q_UNUSED(chan);
    Q_UNUSED(RawData);
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    // Names are added as they arrive, with any "@" prefix and the user's own nick, and without a
    // check against entries already listed.
    for (const QString& name : nicknames.split(separators, Qt::SkipEmptyParts))
        ListBox1->addItem(name);
}

void TAnimeChatWindow::IrcTimerTimer() {
    SorvIRC->sendRawMsg(QStringLiteral("/ping nickserv"));
}

void TAnimeChatWindow::ChatTimerTimer() {
    // Stopping first and restarting at the end makes the next report come 60 s after this one,
    // even after a failure. The early return below is the one path that leaves the timer off.
    ChatTimer->stop();
    // Presence goes to the maker's host: without one nothing is reported (the window said so
    // when it opened) and the timer stays off.
    if (!ServiceAddresses::hasMakerService()) return;
    QString failure;
    const QUrl url(ServiceAddresses::makerAddress(ServiceAddresses::ChatPresencePath));
    // `presenceReply_` is a QPointer, so it becomes null once the finished reply has deleted
    // itself.
    if (presenceReply_ && presenceReply_->isRunning()) {
        failure = QStringLiteral("The previous presence report is still running.");
    } else if (!url.isValid() ||
               (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        failure = QStringLiteral("Invalid address: ") + url.toString();
    } else {
        QNetworkRequest request(url);
        request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0 (compatible; ICS)"));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        request.setTransferTimeout(PresenceTimeoutMs);
        request.setMaximumRedirectsAllowed(PresenceMaxRedirects);
        // The answer is not read.
        presenceReply_ = HttpCli1->post(request, ChatPresenceBody(AnimeID, Opt_System_UserBox, Anime));
        // Each reply frees itself when it finishes or is aborted.
        connect(presenceReply_, &QNetworkReply::finished, presenceReply_, &QObject::deleteLater);
    }
    if (!failure.isEmpty())
        SendEvent(EvNetworkError, 0, 0, 0, failure, QStringLiteral("Chat sync failed."), QString(),
                  QStringLiteral("Anime Chat sync failed"));
    ChatTimer->start();
}

void TAnimeChatWindow::FormClose() {
    // Both `closeEvent` and the destructor call this, and the flag limits the work to the first
    // call.
    if (closed_) return;
    closed_ = true;
    IrcTimer->stop();
    ChatTimer->stop();
    if (presenceReply_) presenceReply_->abort();
    SorvIRC->part(Chan);
    SorvIRC->close();
    // Waits up to 250 ms for PART and QUIT to be written before the window goes.
    SorvIRC->flush(CloseLingerMs);
}

void TAnimeChatWindow::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

// ---------------------------------------------------------------------------------------------

TAnimeChatWindow* OpenChatWindow(int AnimeId, const QString& Title, int Episode) {
    // Made without a parent: `WA_DeleteOnClose` and the aboutToQuit link below free it.
    auto* w = new TAnimeChatWindow();
    // The random number from 0 to 99999998 keeps the object names of windows opened for the same
    // title apart in most cases.
    w->setObjectName(QStringLiteral("SorvChatWindow") + WithoutBlanks(CleanTitleChars(Title)) +
                     QLatin1Char('_') + QString::number(QRandomGenerator::global()->bounded(99999999)));
    // The window belongs to the application: it goes when the program ends, if not closed before.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    w->setWindowTitle(Title);
    w->Chan = ChatChannelName(Title);
    w->AnimeID = AnimeId;
    w->Episode = Episode;
    w->Anime = Title;
    w->AddLine(QStringLiteral("Chatroom: ") + w->Chan);
    if (!ServiceAddresses::hasMakerService())
        w->AddLine(QStringLiteral("Presence reports are off. ") + ServiceAddresses::NoMakerServiceText());
    w->show();
    w->raise();
    w->activateWindow();
    // The nick is set before connecting and carries the episode that `NickEpisode` reads on other
    // users' sides, for example "[5]neo_Sorvane".
    w->SorvIRC->nickName =
        QLatin1Char('[') + QString::number(Episode) + QLatin1Char(']') + Opt_System_UserBox + SorvaneSuffix;
    w->SorvIRC->connectToServer(ServiceAddresses::chatIrcHost(), ServiceAddresses::chatIrcPort());
    return w;
}
