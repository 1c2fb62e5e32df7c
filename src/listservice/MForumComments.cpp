/*
 * Builds the forum comments window and the helpers that shape its web traffic: the new-topic form
 * body, reading the topic id and poll values out of answers, and the check that a post went
 * through. The constructor lays out the episode picker, BBCode tool buttons, the editor, option
 * boxes and a progress bar. It then turns Send and its options off, which leaves the link to the
 * forum page as the way on. SendButtonClick runs its steps in a fixed order: post the topic, read
 * the topic page when watching or voting is wanted, set watching, vote, then open the topic and
 * close. Each request goes through request(), and a QPointer check after it stops the method if
 * the window was destroyed meanwhile.
 */
#include "listservice/MForumComments.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QNetworkRequest>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/WindowKeys.h"
#include "core/libunit.h"
#include "listservice/ColorPickerButton.h"
#include "platform/SyncHttp.h"

namespace {

// Strips every trailing slash, so appending paths such as "/forum/" never gives a double slash:
// "base//" becomes "base".
QString webBase() {
    QString base = ServiceAddresses::malWebUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Form values: UTF-8, every byte but the unreserved characters percent-encoded, so "&", "=",
// "+" and "%" in the comment reach the forum as typed.
QByteArray formValue(const QString& s) { return URLEncode(s).toLatin1(); }

} // namespace

// Only the episode and the comment pass through formValue; the other fields are fixed text and the
// anime id is a plain decimal number. For example, episode "3" and id 42 give "epNum=3" and
// "anime_id=42".
QByteArray ForumPostBody(const QString& episode, const QString& comment, int animeId) {
    return "topic_title=&epNum=" + formValue(episode) + "&epcheck=1" + "&msg_text=" + formValue(comment) +
           "&pollQuestion=" + "&pollOption[]=" + "&totalPollOptions=0" + "&submit=Post%20New%20Topic" +
           "&anime_id=" + QByteArray::number(animeId);
}

// The 8 skipped characters are the length of "topicid=". Digits are taken up to the first
// non-digit: "topicid=123&x" gives "123". "topicid=abc" gives an empty string, the same as when
// the marker is absent.
QString ForumTopicId(const QString& reply) {
    const qsizetype at = reply.indexOf(QLatin1String("topicid="));
    if (at < 0)
        return {};
    QString id;
    for (qsizetype i = at + 8; i < reply.size() && reply[i] >= u'0' && reply[i] <= u'9'; ++i)
        id += reply[i];
    return id;
}

// Each value runs from the end of the marker to the next double quote. The next search starts at
// that quote, so no value is scanned twice. A marker with no closing quote ends the scan and keeps
// the values already found. Values are taken raw, with no entity decoding.
QStringList ForumPollOptions(const QString& page) {
    static const QLatin1String marker("name=\"pollOption\" value=\"");
    QStringList values;
    for (qsizetype at = page.indexOf(marker); at >= 0; at = page.indexOf(marker, at)) {
        at += marker.size();
        const qsizetype end = page.indexOf(QLatin1Char('"'), at);
        if (end < 0)
            break;
        values << page.mid(at, end - at);
        at = end;
    }
    return values;
}

// Success is judged only by whether either phrase appears in the answer page. The empty string
// that request() returns on a network failure therefore counts as a failed post.
bool ForumPostAccepted(const QString& reply) {
    return reply.contains(QLatin1String("Click here to view your post")) ||
           reply.contains(QLatin1String("Your topic has been succesfully entered."));
}

// The link goes to the club page on the web base, with the maker's club id as cid. The line is
// BBCode text and is appended to the comment as it stands.
QString ForumSignatureLine() {
    return QStringLiteral("[size=80]Sent with [url=") + webBase() + QStringLiteral("/clubs.php?cid=") +
           QString::number(ServiceAddresses::MakerClubId) + QStringLiteral("]Sorvane[/url][/size]");
}

// The hex text comes from ColorRefToHexRGB; the matching "[/color]" is supplied by the caller.
QString ForumColorOpenTag(quint32 colorRef) {
    return QStringLiteral("[color=#") + ColorRefToHexRGB(colorRef) + QStringLiteral("]");
}

TForumComments::TForumComments(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ForumComments"));
    setWindowTitle(QStringLiteral("Forum Comments"));
    // With WA_DeleteOnClose, close() at the end of SendButtonClick destroys the window. That is
    // why SendButtonClick keeps a QPointer to itself.
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);
    setMinimumHeight(270);
    resize(520, 420);

    auto* layout = new QVBoxLayout(this);
    // The service takes no posts from programs: the window says so and leads to the web page.
    NoPostLabel = new QLabel(ForumNoPostText(), this);
    NoPostLabel->setObjectName(QStringLiteral("NoPostLabel"));
    NoPostLabel->setWordWrap(true);
    NoPostLabel->setTextFormat(Qt::RichText);
    NoPostLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Any link in the label opens the board page; the href value is never read.
    connect(NoPostLabel, &QLabel::linkActivated, this, [this] { OpenForumPage(); });
    layout->addWidget(NoPostLabel);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    auto* head = new QHBoxLayout;
    head->addWidget(Label1, 1);
    head->addWidget(new QLabel(QStringLiteral("Episode:"), this));
    head->addWidget(ComboBox1);
    layout->addLayout(head);

    auto* tools = new QHBoxLayout;
    auto tool = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Each tool button is capped at 60 pixels, so the row of eight buttons plus the colour
        // picker stays on one line.
        b->setMaximumWidth(60);
        tools->addWidget(b);
        return b;
    };
    SpeedButton1 = tool("SpeedButton1", QStringLiteral("B"));
    SpeedButton2 = tool("SpeedButton2", QStringLiteral("I"));
    SpeedButton3 = tool("SpeedButton3", QStringLiteral("U"));
    SpeedButton4 = tool("SpeedButton4", QStringLiteral("S"));
    SpeedButton5 = tool("SpeedButton5", QStringLiteral("[img]"));
    SpeedButton7 = tool("SpeedButton7", QStringLiteral("[url]"));
    SpeedButton8 = tool("SpeedButton8", QStringLiteral("[quote]"));
    SpeedButton9 = tool("SpeedButton9", QStringLiteral("[spoiler]"));
    ColorPickerButton1 = new TColorPickerButton(this);
    ColorPickerButton1->setObjectName(QStringLiteral("ColorPickerButton1"));
    ColorPickerButton1->SetCaption(QStringLiteral("A"));
    // Any colour of the grid, of the desktop or mixed in the custom area may colour a text.
    ColorPickerButton1->SetCustomText(QStringLiteral("&More Colors..."));
    ColorPickerButton1->SetShowSystemColors(true);
    tools->addWidget(ColorPickerButton1);
    tools->addStretch();
    layout->addLayout(tools);
    layout->addWidget(new QLabel(QStringLiteral("Note: Select some text then click the bbcode buttons to apply"), this));

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Only plain text is accepted, so pasted formatting is dropped. The character formats merged
    // by the tool buttons show only in the editor, because SendButtonClick sends toPlainText, and
    // only the BBCode tags reach the post.
    RichEdit1->setAcceptRichText(false);
    // The custom menu offers just cut, copy, paste and clear, each acting on RichEdit1.
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(RichEdit1, 1);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Cut"), RichEdit1, &QTextEdit::cut);
        menu.addAction(QStringLiteral("Copy"), RichEdit1, &QTextEdit::copy);
        menu.addAction(QStringLiteral("Paste"), RichEdit1, &QTextEdit::paste);
        menu.addAction(QStringLiteral("Clear"), RichEdit1, &QTextEdit::clear);
        menu.exec(RichEdit1->mapToGlobal(pos));
    });

    auto* options = new QGridLayout;
    auto box = [&](const char* name, const QString& caption, const QString& hint = {}) {
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        return b;
    };
    GoToForum = box("GoToForum", QStringLiteral("Go to the forum post after sending"));
    GoToForum->setChecked(true);
    IncludeVote = box("IncludeVote", QStringLiteral("Include vote"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Index 0 is "5" and index 4 is "1". The vote step uses currentIndex, so the choice picks a
    // poll option by its page position, not by the number shown.
    ComboBox2->addItems({QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"),
                         QStringLiteral("1")});
    WatchTopic = box("WatchTopic", QStringLiteral("Watch topic"), QStringLiteral("Set topic to Watching"));
    SorvAd = box("SorvAd", QStringLiteral("Include Sorv Ad"),
                 QStringLiteral("Include a small advertising about Sorvane Club at the end of your message"));
    options->addWidget(GoToForum, 0, 0, 1, 2);
    options->addWidget(IncludeVote, 1, 0);
    options->addWidget(ComboBox2, 1, 1);
    options->addWidget(WatchTopic, 2, 0);
    options->addWidget(SorvAd, 3, 0);
    layout->addLayout(options);

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The range 0..3 follows the send's stages: 1 after the post, 2 after the topic page is read,
    // 3 after watching is set. A failure and the normal end both jump to the maximum.
    ProgressBar1->setRange(0, 3);
    ProgressBar1->setValue(0);
    SendButton = new QPushButton(QStringLiteral("Send"), this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(SendButton);
    layout->addLayout(bottom);

    const struct {
        QPushButton* button;
        const char* open;
        const char* close;
        // style is null for tags that have no look in the editor; those buttons only insert the
        // tag pair.
        void (*style)(QTextCharFormat&);
    } pairs[] = {
        {SpeedButton1, "[b]", "[/b]", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }},
        {SpeedButton2, "[i]", "[/i]", [](QTextCharFormat& f) { f.setFontItalic(true); }},
        {SpeedButton3, "[u]", "[/u]", [](QTextCharFormat& f) { f.setFontUnderline(true); }},
        {SpeedButton4, "[s]", "[/s]", [](QTextCharFormat& f) { f.setFontStrikeOut(true); }},
        {SpeedButton5, "[img]", "[/img]", nullptr},
        {SpeedButton8, "[quote]", "[/quote]", nullptr},
        {SpeedButton9, "[spoiler]", "[/spoiler]", nullptr},
    };
    for (const auto& p : pairs) {
        const QString open = QLatin1String(p.open), close = QLatin1String(p.close);
        const auto style = p.style;
        // open, close and style are copied into the lambda, because pairs is a local array that is
        // gone once the constructor returns.
        connect(p.button, &QPushButton::clicked, this, [this, open, close, style] {
            if (style) {
                QTextCharFormat f;
                style(f);
                // The format is merged into the editor's current cursor before WrapSelection
                // replaces the selected text with the tagged version.
                RichEdit1->textCursor().mergeCharFormat(f);
            }
            WrapSelection(open, close);
        });
    }
    connect(SpeedButton7, &QPushButton::clicked, this, [this] {
        QString url;
        // Text is inserted only when the prompt returns true, and the URL goes into the tag
        // exactly as entered.
        if (Dialogs::prompt(this, QStringLiteral("Enter URL"), QStringLiteral("URL:"), url))
            WrapSelection(QStringLiteral("[url=") + url + QStringLiteral("]"), QStringLiteral("[/url]"));
    });
    auto colour = [this] {
        // The same ColorRefRGB value drives both the editor colour and the hex in the tag, so the
        // screen and the post agree.
        const quint32 c = ColorRefRGB(ColorPickerButton1->SelectionColor());
        QTextCharFormat f;
        f.setForeground(fromColorRef(c));
        RichEdit1->textCursor().mergeCharFormat(f);
        WrapSelection(ForumColorOpenTag(c), QStringLiteral("[/color]"));
    };
    connect(ColorPickerButton1, &TColorPickerButton::changed, this, colour);
    // A plain click also wraps the selection, which reapplies the last chosen colour without
    // reopening the picker.
    connect(ColorPickerButton1, &TColorPickerButton::clicked, this, colour);
    connect(SorvAd, &QCheckBox::clicked, this, [this](bool on) {
        // Only ticking appends the line. Unticking leaves a line that was already appended in the
        // text.
        if (on)
            SorvAdClick();
    });
    connect(SendButton, &QPushButton::clicked, this, [this] { SendButtonClick(); });
    // Sending and its options have nothing to reach.
    for (QWidget* w : {static_cast<QWidget*>(SendButton), static_cast<QWidget*>(GoToForum),
                       static_cast<QWidget*>(IncludeVote), static_cast<QWidget*>(ComboBox2),
                       static_cast<QWidget*>(WatchTopic)})
        w->setEnabled(false);
}

// The href "forum" only makes the text a link; the label's handler opens ForumBoardPage whatever
// the href says.
QString ForumNoPostText() {
    return QStringLiteral("The list service has no way for programs to post: copy your comment and post it on "
                          "<a href=\"forum\">the anime's forum page</a>.");
}

// For example, animeId 42 gives the web base plus "/forum/?animeid=42" followed by the fixed
// referer parameter.
QString ForumBoardPage(int animeId) {
    return webBase() + QStringLiteral("/forum/?animeid=") + QString::number(animeId) + QStringLiteral("&referer=sorvane");
}

// AnID is set by OpenForumComments before the window is shown, so the link opens the right anime's
// board.
void TForumComments::OpenForumPage() { OpenURL(ForumBoardPage(AnID)); }

// The list is cleared first, so a second call replaces it rather than extending it. A count of 0
// or less leaves it empty.
void TForumComments::FillEpisodes(int count) {
    ComboBox1->clear();
    for (int i = 1; i <= count; ++i)
        ComboBox1->addItem(QString::number(i));
}

// selectedText marks line breaks with U+2029; they are turned back into "\n" so the tags wrap
// plain lines. insertText replaces the selection, and setting the cursor back leaves the caret
// just after the closing tag.
void TForumComments::WrapSelection(const QString& open, const QString& close) {
    QTextCursor cursor = RichEdit1->textCursor();
    const QString selected = cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    cursor.insertText(open + selected + close);
    RichEdit1->setTextCursor(cursor);
}

// append adds each string as its own paragraph at the end of the text, wherever the caret is. The
// result is a blank line and then the signature.
void TForumComments::SorvAdClick() {
    RichEdit1->append(QString());
    RichEdit1->append(ForumSignatureLine());
}

// The client key is sent as the user agent, with the given referrer, and the form content type is
// added only for POST. Up to 5 redirects are followed, but never from HTTPS down to HTTP, and
// HTTP/2 is turned off. Status 0 is read as a failure to reach the site: the method sends
// EvNetworkError with the error text and returns an empty string. Callers read that empty string
// as "not accepted" or "not found".
QString TForumComments::request(const QByteArray& verb, const QString& url, const QString& referrer,
                                const QByteArray& body) {
    QNetworkRequest r(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode));
    r.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
    r.setRawHeader("Referer", referrer.toUtf8());
    if (verb == "POST")
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(5);
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const SyncHttp::Result answer = SyncHttp::send(ForumSocket, r, verb, body);
    if (answer.status == 0) {
        SendEvent(EvNetworkError, 0, 0, 0, answer.errorString,
                  QStringLiteral("The error happened at the list service's web site."), QString(),
                  QStringLiteral("ForumComments"));
        return {};
    }
    // Any non-zero status, error pages included, reaches the caller as decoded text.
    return decodeText(answer.body);
}

bool TForumComments::SendButtonClick() {
    // The dialogs and requests below can end with the window destroyed. Every step after them
    // checks self first and returns false if it is gone.
    const QPointer<TForumComments> self(this);
    SendButton->setText(QStringLiteral("Sending..."));
    SendButton->setEnabled(false);
    const QString base = webBase();
    QString comment = RichEdit1->toPlainText();
    // The form gets CRLF line ends, while the editor's plain text uses "\n" alone.
    comment.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString reply = request("POST", base + QStringLiteral("/forum/index.php?action=post&anime_id=") + QString::number(AnID),
                                  base + QStringLiteral("/forum/"), ForumPostBody(ComboBox1->currentText(), comment, AnID));
    if (!self)
        return false;
    ProgressBar1->setValue(1);
    if (!ForumPostAccepted(reply)) {
        // The message box can run events, so self is checked again before the progress bar is
        // touched.
        Dialogs::message(this, QStringLiteral("Send Failed. Tried to post 2 comments within 1 minute?"), windowTitle());
        if (self)
            ProgressBar1->setValue(ProgressBar1->maximum());
        return false;
    }
    const QString id = ForumTopicId(reply);
    const QString topic = base + QStringLiteral("/forum/?topicid=") + id;
    auto drop = [](QCheckBox* b) {
        b->setChecked(false);
        b->setEnabled(false);
    };
    // Without a topic id there is no topic page to read, watch or vote on.
    if (id.isEmpty()) {
        drop(WatchTopic);
        drop(IncludeVote);
    }
    QStringList options;
    // The topic page is read once for both checks: watching needs its toggle text and voting needs
    // its poll.
    if (WatchTopic->isChecked() || IncludeVote->isChecked()) {
        const QString page = request("GET", topic, topic);
        if (!self)
            return false;
        ProgressBar1->setValue(2);
        // Watching is unticked when the page lacks that exact toggle text, and also when the page
        // is empty because the request failed.
        if (WatchTopic->isChecked() && !page.contains(QLatin1String("<span id='watchText'>Toggle Watching</span>")))
            drop(WatchTopic);
        if (IncludeVote->isChecked()) {
            options = ForumPollOptions(page);
            // A vote goes only into a poll of exactly five options that the user has not voted in
            // yet. Otherwise the box is unticked and the vote step is skipped.
            if (page.contains(QLatin1String("<small>(your vote)</small>")) || options.size() != 5)
                drop(IncludeVote);
        }
    }
    if (WatchTopic->isChecked()) {
        // The address carries the date text from GetBrowserDateText as its timestamp. Success is
        // read only from the word "Watching" in the answer.
        const QString answer =
            request("GET",
                    base + QStringLiteral("/includes/ajax.inc.php?t=69&topic_id=") + id + QStringLiteral("&timestamp=") +
                        QString::fromLatin1(GetBrowserDateText()),
                    topic);
        if (!self)
            return false;
        if (!answer.contains(QLatin1String("Watching")))
            Dialogs::message(this, QStringLiteral("Set to Watching failed."), windowTitle());
        if (!self)
            return false;
        ProgressBar1->setValue(3);
    }
    if (IncludeVote->isChecked()) {
        // The clamp keeps the index inside options. With 5 options, indexes 0..4 map straight
        // across, and a combo index of -1 becomes 0.
        const int choice = std::clamp(ComboBox2->currentIndex(), 0, int(options.size()) - 1);
        request("POST", topic, topic,
                "pollOption=" + formValue(options.value(choice)) + "&submitPoll=Vote+Now");
        if (!self)
            return false;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    // Without an id the topic address would end in "topicid=", so it is not opened.
    if (GoToForum->isChecked() && !id.isEmpty())
        OpenURL(topic);
    // With WA_DeleteOnClose the window is destroyed after this, and no member is used after
    // close().
    close();
    return true;
}

// std::max keeps the watched episode in the list even when Total is smaller. For example, Watched
// 3 and Total 12 give items 1..12 with "3" selected, while Watched 0 gives index -1 and no
// selection. The window has no parent and lives until it is closed.
TForumComments* OpenForumComments(int AnimeId, int Watched, int Total, const QString& Title) {
    auto* w = new TForumComments(nullptr);
    w->FillEpisodes(std::max(Total, Watched));
    w->ComboBox1->setCurrentIndex(Watched - 1);
    w->Label1->setText(Title);
    w->AnID = AnimeId;
    w->ep = Watched;
    w->show();
    return w;
}
