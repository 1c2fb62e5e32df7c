// The forum comments window against a loopback fake of the list service's forum pages: the line
// saying that programs cannot post and its link, the posted form, the watch and vote steps, failures, the BBCode tools and the opening event.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "core/PluginsEngine.h"
#include "listservice/ColorPickerButton.h"
#include "listservice/MForumComments.h"
#include "core/ServiceAddresses.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

namespace {

// Drives the comments window against a local HTTP server whose routes answer the topic post, the
// topic read, the vote post and the watch toggle, and checks what the window sends and shows.
// SetUp starts the server and points the variable named by WebEnv at it, so every request the
// window makes goes there. It then builds a window for anime 77 with episode 3 chosen and the
// forum left closed. TearDown deletes the window and restores the variable. The routes read the
// fixture's fields when a request arrives, so a test changes postAnswer or page before sending.
const char* const WebEnv = "SORVANE_MAL_WEB_URL";

// Builds the topic page that the window reads after posting: the watch span when watchable, one
// poll radio per option valued opt1 to optN, then the voted marker. For example, topicPage(2,
// true) gives the span, radios opt1 and opt2, and the marker.
QByteArray topicPage(int options, bool voted = false, bool watchable = true) {
    QByteArray page = "<html>";
    if (watchable)
        page += "<span id='watchText'>Toggle Watching</span>";
    for (int i = 1; i <= options; ++i)
        page += "<input type=\"radio\" name=\"pollOption\" value=\"opt" + QByteArray::number(i) + "\">";
    if (voted)
        page += "<small>(your vote)</small>";
    return page + "</html>";
}

// The server, dialogs and URL opener are members, so they exist for the whole test. window is a
// QPointer, so a test can see when the window has deleted itself.
class ForumComments : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qgetenv(WebEnv);
        // Answers with postAnswer as it stands at request time; the default answer carries topicid
        // 4242, which the later steps use.
        http.route("POST", "/forum/index.php", [this](const Request&) { return Response::text(200, postAnswer); });
        // Serves page as the topic read after a post; the watch span and the poll radios are taken
        // from it.
        http.route("GET", "/forum/", [this](const Request&) { return Response::text(200, page); });
        http.route("POST", "/forum/", [](const Request&) { return Response::text(200, "voted"); });
        http.route("GET", "/includes/ajax.inc.php", [](const Request&) { return Response::text(200, "Watching"); });
        ASSERT_TRUE(http.listen());
        // Must precede building the window, since the window's requests go to whatever address the
        // variable holds.
        qputenv(WebEnv, http.baseUrl().toUtf8());
        window = new TForumComments();
        window->AnID = 77;
        // Twelve episodes with index 2 selected sends epNum 3, and with GoToForum off nothing is
        // opened after sending.
        window->FillEpisodes(12);
        window->ComboBox1->setCurrentIndex(2);
        window->GoToForum->setChecked(false);
        window->show();
    }
    void TearDown() override {
        // Deleting a null QPointer target does nothing, so a window that has already closed itself
        // is not deleted twice.
        delete window.data();
        // Unsets the variable if it was unset before the test, otherwise puts the old value back.
        saved.isNull() ? qunsetenv(WebEnv) : qputenv(WebEnv, saved);
    }
    // Only the topic posts; the vote posts go to /forum/ and are left out.
    QList<Request> posts() const { return http.requests("POST", "/forum/index.php"); }

    FakeHttpServer http;
    QByteArray postAnswer = "Your topic has been succesfully entered. <a href=\"/forum/?topicid=4242\">view</a>";
    QByteArray page = topicPage(5);
    QPointer<TForumComments> window;
    ScriptedDialogs dialogs;
    RecordingUrlOpener opener;
    QByteArray saved;
};

} // namespace

// Each text goes through a fresh window with a cleared log, so exactly one request is made: the
// post. That post carries the text unchanged, episode 3, the anime id in both form and query, the
// submit label, the client key as User-Agent and the forum page as Referer.
TEST_F(ForumComments, CommentArrivesIntactWhateverItHolds) {
    // These texts hold the characters that form encoding treats specially (&, =, +, %, brackets,
    // #, ;, <, >, ?) and multi-byte UTF-8.
    const char* const comments[] = {"a&b=c+d", "100%", "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "[b]x[/b] #1; <ok>?"};
    for (const char* c : comments) {
        http.clearLog();
        delete window.data();
        window = new TForumComments();
        window->AnID = 77;
        // Three episodes with index 2 selected still sends epNum 3.
        window->FillEpisodes(3);
        window->ComboBox1->setCurrentIndex(2);
        window->GoToForum->setChecked(false);
        window->RichEdit1->setPlainText(QString::fromUtf8(c));
        // Called directly rather than through the button; it returns true when the post succeeded.
        ASSERT_TRUE(window->SendButtonClick());
        ASSERT_EQ(posts().size(), 1) << c;
        const Request r = posts().first();
        EXPECT_EQ(r.formValue("msg_text"), QString::fromUtf8(c));
        EXPECT_EQ(r.formValue("epNum"), "3");
        EXPECT_EQ(r.formValue("anime_id"), "77");
        EXPECT_EQ(r.queryValue("anime_id"), "77");
        EXPECT_EQ(r.formValue("submit"), "Post New Topic");
        EXPECT_EQ(r.header("User-Agent"), ServiceAddresses::clientKey().toUtf8());
        EXPECT_EQ(r.header("Referer"), (http.baseUrl() + "/forum/").toUtf8());
        // Neither watch nor vote: only the post.
        EXPECT_EQ(http.requests().size(), 1);
    }
    // After the loop, the only post logged is the last text's. Every reserved character in it is
    // percent-encoded, and the spaces go as %20, not +.
    EXPECT_TRUE(posts().first().body.contains("msg_text=%5Bb%5Dx%5B%2Fb%5D%20%231%3B%20%3Cok%3E%3F"));
    // ForumPostBody takes episode, text and anime id. It leaves the title and poll empty, sets
    // epcheck=1, encodes the submit label with %20 and puts anime_id last.
    EXPECT_EQ(ForumPostBody("1", QString::fromUtf8("\xC3\xA9"), 5),
              "topic_title=&epNum=1&epcheck=1&msg_text=%C3%A9&pollQuestion=&pollOption[]=&totalPollOptions=0"
              "&submit=Post%20New%20Topic&anime_id=5");
}

// The service takes no posts from programs: the window says so in one line, Send is off (a click
// sends nothing), and the line's link opens the anime's forum page.
TEST_F(ForumComments, SaysPostingIsImpossibleAndOpensTheForumPage) {
    EXPECT_TRUE(window->NoPostLabel->isVisible());
    EXPECT_TRUE(window->NoPostLabel->text().contains("no way for programs to post"));
    EXPECT_FALSE(window->SendButton->isEnabled());
    window->RichEdit1->setPlainText("great episode");
    window->SendButton->click();
    EXPECT_TRUE(posts().isEmpty());
    // Emits the label's link signal as a click would. The address opened is the forum page for
    // anime 77 from SetUp, with the referer mark.
    emit window->NoPostLabel->linkActivated("forum");
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].toString(), http.baseUrl() + "/forum/?animeid=77&referer=sorvane");
    EXPECT_FALSE(window.isNull()) << "the window stays for the comment to be copied";
}

// With watch, vote and open-forum all on, the post is followed by one topic read, one watch
// toggle, one vote and one opened address. Each is keyed by the topicid 4242 taken from the post
// answer.
TEST_F(ForumComments, WatchesVotesAndOpensTheTopic) {
    window->RichEdit1->setPlainText("great episode");
    window->WatchTopic->setChecked(true);
    window->IncludeVote->setChecked(true);
    window->ComboBox2->setCurrentIndex(1); // "4": the second option
    window->GoToForum->setChecked(true);
    ASSERT_TRUE(window->SendButtonClick());

    const auto reads = http.requests("GET", "/forum/");
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].queryValue("topicid"), "4242");
    const auto watch = http.requests("GET", "/includes/ajax.inc.php");
    ASSERT_EQ(watch.size(), 1);
    EXPECT_EQ(watch[0].queryValue("t"), "69");
    EXPECT_EQ(watch[0].queryValue("topic_id"), "4242");
    // Only the GMT+ part of the watch request's timestamp is checked.
    EXPECT_TRUE(watch[0].queryValue("timestamp").contains("GMT+"));
    const auto votes = http.requests("POST", "/forum/");
    ASSERT_EQ(votes.size(), 1);
    // The chosen option is sent by its radio value, opt2, and the form encodes the space in the
    // button label as +.
    EXPECT_EQ(votes[0].body, "pollOption=opt2&submitPoll=Vote+Now");
    // No dialog may appear; on failure the message lists any texts that were shown.
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].toString(), http.baseUrl() + "/forum/?topicid=4242");
    // The window may close after SendButtonClick returns, so the test polls until the QPointer
    // turns null.
    EXPECT_TRUE(TestUtil::waitUntil([this] { return window.isNull(); })) << "the window closes after sending";
}

// Each page rules out either the vote or the watch, and only the step that page allows is
// requested. The vote is dropped for four options or an earlier vote, and the watch is dropped
// without the toggle span.
TEST_F(ForumComments, OptionsTheTopicCannotTakeAreDropped) {
    const struct {
        QByteArray page;
        bool watchKept, voteKept;
    } cases[] = {
        {topicPage(4), true, false},              // not five options
        {topicPage(5, true), true, false},        // already voted
        {topicPage(5, false, false), false, true}, // no watch toggle
    };
    for (const auto& c : cases) {
        http.clearLog();
        // The route reads page at request time, so this sets the next topic read.
        page = c.page;
        delete window.data();
        window = new TForumComments();
        window->GoToForum->setChecked(false);
        window->WatchTopic->setChecked(true);
        window->IncludeVote->setChecked(true);
        // Returns true because the post answer still holds a topic id; only the follow-up requests
        // differ between cases.
        ASSERT_TRUE(window->SendButtonClick());
        EXPECT_EQ(http.requests("GET", "/includes/ajax.inc.php").size(), c.watchKept ? 1 : 0);
        EXPECT_EQ(http.requests("POST", "/forum/").size(), c.voteKept ? 1 : 0);
    }
}

// An answer without a topic id counts as failure. One dialog appears and the window stays with
// Send disabled and labelled Sending..., the bar full and the text kept. The watch step is not
// tried even though it was asked for.
TEST_F(ForumComments, FailedPostKeepsTheWindowWithSendDisabled) {
    postAnswer = "You can only post once per minute";
    window->WatchTopic->setChecked(true);
    window->RichEdit1->setPlainText("text");
    EXPECT_FALSE(window->SendButtonClick());
    EXPECT_EQ(dialogs.texts(), "Send Failed. Tried to post 2 comments within 1 minute?");
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->SendButton->isEnabled());
    EXPECT_EQ(window->SendButton->text(), "Sending...");
    EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->maximum());
    EXPECT_EQ(window->RichEdit1->toPlainText(), "text");
    EXPECT_EQ(http.requests().size(), 1) << "nothing after the failed post";

    // A network failure counts as an empty answer and is reported on the bus.
    RecordingPlugins rec{{PlugCheats}};
    // After loading PlugCheats, rec records which plugins receive each event and the arguments of
    // each call.
    rec.load(PlugCheats);
    // Closing the server makes the next post fail at the network level.
    http.close();
    auto* second = new TForumComments();
    // The guard lets the delete below skip a window that has already deleted itself.
    QPointer<TForumComments> guard(second);
    EXPECT_FALSE(second->SendButtonClick());
    ASSERT_EQ(rec.receivers(EvNetworkError).size(), 1);
    EXPECT_FALSE(rec.calls().last().st1.isEmpty());
    delete guard.data();
}

// ForumTopicId reads the digits right after the first topicid= and stops at the first non-digit.
// With no digits there, or no topicid= at all, it gives an empty id; for example, topicid=12&x=1
// gives 12.
TEST(ForumCommentsRules, TopicIdIsDigitsOnly) {
    const struct {
        const char* reply;
        const char* id;
    } cases[] = {
        {"<a href=\"?topicid=123\">", "123"},
        {"topicid=12&x=1\"", "12"},
        {"topicid=../../x\"", ""},
        {"no id here", ""},
        {"topicid=5\" and topicid=6\"", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForumTopicId(QString::fromLatin1(c.reply)), QString::fromLatin1(c.id)) << c.reply;
    // ForumPollOptions lists the radio values in page order.
    EXPECT_EQ(ForumPollOptions(QString::fromLatin1(topicPage(3))), (QStringList{"opt1", "opt2", "opt3"}));
}

// Each tool wraps the selection in its tag pair; a picked colour goes into a color tag as #RRGGBB.
TEST(ForumCommentsTools, BBCodeAndColourWrapTheSelection) {
    ScriptedDialogs dialogs;
    TForumComments w;
    w.RichEdit1->setPlainText("hello world");
    // Puts the anchor at from and the caret at to, so that span is selected.
    auto select = [&](int from, int to) {
        QTextCursor c = w.RichEdit1->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        w.RichEdit1->setTextCursor(c);
    };
    select(0, 5);
    w.SpeedButton1->click();
    EXPECT_EQ(w.RichEdit1->toPlainText(), "[b]hello[/b] world");

    // The colour picker's red cell.
    w.RichEdit1->setPlainText("hello world");
    select(6, 11);
    // Drops the popup down as a user would before TakeCell picks cell 16.
    w.ColorPickerButton1->SetDroppedDown(true);
    w.ColorPickerButton1->Popup()->TakeCell(16);
    EXPECT_EQ(w.RichEdit1->toPlainText(), "hello [color=#FF0000]world[/color]");

    // The custom area and the desktop's colours are offered too; a system colour goes into the
    // text as the colour it stands for.
    TColorPopup* popup = w.ColorPickerButton1->Popup();
    // CellCustom is the custom area and ColorGridCount + n is desktop colour n; a non-empty rect
    // means the popup shows that cell.
    const QRect customField = popup->CellRect(CellCustom);
    ASSERT_FALSE(customField.isEmpty());
    ASSERT_FALSE(popup->CellRect(ColorGridCount + 5).isEmpty());
    w.RichEdit1->setPlainText("hello world");
    select(6, 11);
    w.ColorPickerButton1->SetDroppedDown(true);
    // A release at the centre of the custom area opens the custom panel.
    QTest::mouseRelease(popup, Qt::LeftButton, {}, customField.center());
    EXPECT_TRUE(popup->CustomShown());
    popup->FCustomIndex = -2; // the 225 grey
    popup->TakeCell(CellCustom);
    EXPECT_EQ(w.RichEdit1->toPlainText(), "hello [color=#E1E1E1]world[/color]");
    w.RichEdit1->setPlainText("hello world");
    select(6, 11);
    w.ColorPickerButton1->SetDroppedDown(true);
    // Desktop colour 5 is written as the hex of SystemColorValue(5), so the expected text follows
    // the running desktop.
    popup->TakeCell(ColorGridCount + 5);
    EXPECT_EQ(w.RichEdit1->toPlainText(),
              "hello [color=#" + ColorRefToHexRGB(SystemColorValue(5)) + "]world[/color]");

    // [url] asks for the address; cancelling inserts nothing. Nothing selected: the empty pair.
    w.RichEdit1->setPlainText("x");
    // The caret sits after the x with nothing selected.
    select(1, 1);
    // Scripts the reply to the next prompt. This click is cancelled; the next gets OK with an
    // address, which goes into the opening tag around the empty selection.
    dialogs.answer(Dialogs::IdCancel);
    w.SpeedButton7->click();
    EXPECT_EQ(w.RichEdit1->toPlainText(), "x");
    dialogs.answer(Dialogs::IdOk, "http://a.example/");
    w.SpeedButton7->click();
    EXPECT_EQ(w.RichEdit1->toPlainText(), "x[url=http://a.example/][/url]");
}

// The event carries anime 77, episode 3, 12 episodes and a title. It opens a top-level window,
// which the test finds among the top-level widgets. That window shows these values, has opening
// the forum on and defaults the vote to 5.
TEST(ForumCommentsOpening, EventOpensTheWindowForTheEpisode) {
    SendEvent(EvForumCommentsRequest, 77, 3, 12, "Alpha Saga", {}, {});
    TForumComments* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TForumComments*>(top))
            w = f;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Forum Comments");
    EXPECT_EQ(w->AnID, 77);
    EXPECT_EQ(w->Label1->text(), "Alpha Saga");
    EXPECT_EQ(w->ComboBox1->count(), 12);
    EXPECT_EQ(w->ComboBox1->currentText(), "3");
    EXPECT_TRUE(w->GoToForum->isChecked());
    EXPECT_EQ(w->ComboBox2->currentText(), "5");
    // Deleted so the window does not stay among the top-level widgets after this test.
    delete w;
}
