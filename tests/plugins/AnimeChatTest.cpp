// The chat window: its rules (episode in a nick, the spoiler filter, the channel name, the presence
// body), the user list, the input line and the presence report, with the IRC side played by a
// scripted server on loopback and the maker's service by a loopback fake.
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "core/PluginsEngine.h"
#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "plugins/AnimeChat.h"
#include "support/FakeIrcServer.h"
#include "support/FakeMakerService.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

using TestUtil::waitUntil;

namespace {

// Each block of the chat document becomes one entry. An empty document still gives one empty
// string, so line counts taken before any text arrives start at one.
QStringList chatLines(const TAnimeChatWindow& w) {
    return w.RichEdit1->toPlainText().split(QLatin1Char('\n'));
}

// The colour of the last line of the chat text.
QColor lastLineColour(const TAnimeChatWindow& w) {
    // Only the first fragment of the last block is read, so this is the colour the line starts
    // with. A line that changes colour partway still reports its opening colour.
    const QTextBlock block = w.RichEdit1->document()->lastBlock();
    return block.begin().fragment().charFormat().foreground().color();
}

// A chat window connected to a scripted server, welcomed and joined to its channel; its presence
// reports go to a loopback fake of the maker's service.
struct ChatOnServer {
    // The fake service and the server are declared before the window, so both exist for the
    // window's whole life. The destructor deletes the window first, while the server can still
    // receive whatever the window sends as it goes.
    FakeMakerService maker;
    FakeIrcServer server;
    // A QPointer becomes null when the window deletes itself, as closing does in
    // ClosingOrFreeingTheWindowPartsAndQuits. The later delete of data() is then a delete of null
    // and does nothing.
    QPointer<TAnimeChatWindow> window = new TAnimeChatWindow();

    ChatOnServer() {
        EXPECT_TRUE(maker.start());
        window->Chan = QStringLiteral("#ShowName_Sorvane");
        window->Anime = QStringLiteral("Show Name");
        window->AnimeID = 101;
        window->Episode = 4;
        // The "[4]" in the nick matches Episode 4, following the bracket rule that NickEpisode
        // reads in other users' nicks.
        window->SorvIRC->nickName = QStringLiteral("[4]me_Sorvane");
    }
    ~ChatOnServer() { delete window.data(); }

    // The steps run in order and stop at the first failure. The server must be listening before
    // the client connects. Welcome is sent only after the client's USER line. The client's JOIN
    // follows the welcome, so reaching it means registration and joining both happened.
    bool connectAndJoin() {
        if (!server.listen()) return false;
        window->SorvIRC->connectToServer(QStringLiteral("127.0.0.1"), server.port());
        if (server.waitForLine(QStringLiteral("USER ")).isEmpty()) return false;
        server.welcome(window->SorvIRC->nickName);
        return !server.waitForLine(QStringLiteral("JOIN ")).isEmpty();
    }
    // Lines the client sent after registration.
    QStringList sent() const { return server.lines().mid(2); }
};

} // namespace

// Only digits, with an optional minus sign, between the first "[" and the first "]" give an
// episode. In "a]b[5]" the first "]" comes before any "[", so there is none. A number that does
// not fit 32 bits is rejected, not cut.
TEST(AnimeChatRulesTest, EpisodeOfANick) {
    const struct {
        const char* nick;
        bool has;
        int episode;
    } cases[] = {
        {"[5]name_Sorvane", true, 5},
        {"[12]x", true, 12},
        {"x[3]y", true, 3},
        {"[-1]x", true, -1},
        {"[]x", false, 0},    // empty brackets
        {"[ab]x", false, 0},  // letters
        {"]x[", false, 0},    // "]" before "["
        {"a]b[5]", false, 0}, // the first "]" counts
        {"[5", false, 0},
        {"name", false, 0},
        {"[99999999999]x", false, 0}, // beyond a 32-bit number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        int episode = 0;
        // The episode is compared only when a match is expected; on failure its value is not part
        // of the contract.
        EXPECT_EQ(NickEpisode(QString::fromLatin1(c.nick), episode), c.has);
        if (c.has) {
            EXPECT_EQ(episode, c.episode);
        }
    }
}

// The sender's nick carries episode 5. With the user at 4, ShowYourEpisode censors because 5
// differs from 4, and HideHigherEpisodes censors because 5 is above 4. With the user at 7,
// HideHigherEpisodes shows the line because 5 is below 7. At 5, both modes show it.
TEST(AnimeChatRulesTest, SpoilerFilter) {
    const QString shown = QStringLiteral("<[5]peer_Sorvane> what a twist");
    const QString censored = QStringLiteral("<[5]peer_Sorvane> --CENSORED--");
    using M = ChatFilterMode;
    const struct {
        int userEpisode;
        M mode;
        bool visible;
    } cases[] = {
        {4, M::ShowEveryone, true},    {4, M::ShowYourEpisode, false},   {4, M::HideHigherEpisodes, false},
        {7, M::ShowEveryone, true},    {7, M::ShowYourEpisode, false},   {7, M::HideHigherEpisodes, true},
        {5, M::ShowYourEpisode, true}, {5, M::HideHigherEpisodes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "user at " << c.userEpisode << ", mode " << int(c.mode));
        // A sender with a readable episode gets the same answer for both values of the non-Sorvane
        // switch, so that switch never overrides the mode.
        for (bool showNonSorv : {true, false})
            EXPECT_EQ(FilteredChatLine(QStringLiteral("[5]peer_Sorvane"), QStringLiteral("what a twist"),
                                       c.mode, showNonSorv, c.userEpisode),
                      c.visible ? shown : censored);
    }
    // Senders without an episode follow "Show non-sorv users" alone, whatever the mode.
    for (const char* nick : {"plain", "[]x", "[ab]x", "]x["}) {
        // These nicks give no episode under the bracket rule, so none of the three modes applies
        // to them.
        for (M mode : {M::ShowEveryone, M::ShowYourEpisode, M::HideHigherEpisodes}) {
            SCOPED_TRACE(nick);
            const QString n = QString::fromLatin1(nick);
            EXPECT_EQ(FilteredChatLine(n, QStringLiteral("hi"), mode, true, 4), "<" + n + "> hi");
            EXPECT_EQ(FilteredChatLine(n, QStringLiteral("hi"), mode, false, 4), "<" + n + "> --CENSORED--");
        }
    }
}

// Worked cases: blanks are removed, so "Show Name" becomes "ShowName". A colon, a comma, a tab, a
// bell, a CR, an LF, an ideographic space and a no-break space each become "_". For example,
// "Tab\tBell\x07" gives "Tab_Bell_", and the suffix adds one more "_". A leading "#", "&" and "!"
// are kept, so "#Hash&Amp!" gives "##Hash&Amp!". Non-Latin letters pass through unchanged.
TEST(AnimeChatRulesTest, ChannelNameHoldsNothingAServerRefusesOrThatSplitsTheJoin) {
    const struct {
        const char* title;
        const char* channel;
    } cases[] = {
        {"Show Name", "#ShowName_Sorvane"},
        {"Re:Zero", "#Re_Zero_Sorvane"},
        {"Yes, Minister", "#Yes_Minister_Sorvane"},
        {"Tab\tBell\x07", "#Tab_Bell__Sorvane"},
        {"Line\r\nBreak", "#Line__Break_Sorvane"},
        {"Wide\xE3\x80\x80Space\xC2\xA0"
         "Nbsp",
         "#Wide_Space_Nbsp_Sorvane"},
        {"\xE9\x80\xB2\xE6\x92\x83 2", "#\xE9\x80\xB2\xE6\x92\x83"
                                       "2_Sorvane"},
        {"#Hash&Amp!", "##Hash&Amp!_Sorvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(ChatChannelName(QString::fromUtf8(c.title)), QString::fromUtf8(c.channel));
    }
}

TEST(AnimeChatRulesTest, ALongChannelNameIsCutInItsTitleToWholeCharacters) {
    const QString suffix = QStringLiteral("_Sorvane");
    // Sixty 'a's give "#", 60 'a's and "_Sorvane": 69 bytes. At a limit of 50, the "#" and the
    // suffix take 9 bytes, leaving 41 for the title.
    const QString ascii = ChatChannelName(QString(60, QLatin1Char('a')));
    EXPECT_EQ(FitChannelName(ascii, 50), "#" + QString(41, QLatin1Char('a')) + suffix);
    EXPECT_EQ(FitChannelName(ascii, 200), ascii);
    // "#a_Sorvane" is exactly 10 bytes, so a limit equal to its length leaves it unchanged.
    EXPECT_EQ(FitChannelName(QStringLiteral("#a_Sorvane"), 10), QStringLiteral("#a_Sorvane"));

    // Three bytes a character: 41 bytes of room hold 13 characters (39 bytes), never a part of one.
    const QString kanji = ChatChannelName(QString(30, QChar(0x9032)));
    // Thirty three-byte characters make 90 bytes, far more than the 41 available. Thirteen fit in
    // 39 bytes; a fourteenth would need 42.
    const QString cutKanji = FitChannelName(kanji, 50);
    EXPECT_EQ(cutKanji, "#" + QString(13, QChar(0x9032)) + suffix);
    EXPECT_LE(cutKanji.toUtf8().size(), 50);
    // Four bytes a character (a surrogate pair in UTF-16): whole pairs only.
    QString emoji;
    for (int i = 0; i < 20; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each emoji is 4 UTF-8 bytes and 2 UTF-16 units. Ten fit in 41 bytes, giving 1 + 40 + 8 = 49.
    // Cutting inside a pair would break isValidUtf16.
    const QString cutEmoji = FitChannelName(ChatChannelName(emoji), 50);
    EXPECT_EQ(cutEmoji.toUtf8().size(), 1 + 40 + 8);
    EXPECT_TRUE(cutEmoji.isValidUtf16());
    EXPECT_TRUE(cutEmoji.endsWith(suffix));
}

TEST(AnimeChatRulesTest, PresenceBodyEncodesEveryText) {
    // Both texts are percent-encoded, including the space as %20 and the UTF-8 bytes of the check
    // mark. The "&id=9" hidden in the user name therefore stays inside the username value and
    // cannot add a field. user is always 0 here.
    const QByteArray body =
        ChatPresenceBody(42, QStringLiteral("us er&id=9"), QString::fromUtf8("A&B=C %+ \xE2\x9C\x93"));
    EXPECT_EQ(body,
              QByteArray("&id=42&user=0&username=us%20er%26id%3D9&anime=A%26B%3DC%20%25%2B%20%E2%9C%93"));
}

TEST(AnimeChatWindowTest, UserListFollowsNamesJoinsPartsAndQuits) {
    QPointer<TAnimeChatWindow> w = new TAnimeChatWindow();
    w->Chan = QStringLiteral("#Show_Sorvane");
    w->SorvIRC->nickName = QStringLiteral("[4]me_Sorvane");
    // The names reply is split on blanks and on commas, so "[5]a_Sorvane,b" gives two entries.
    // Order is kept, and operator prefixes are kept in the list.
    w->SorvIRC353(QStringLiteral("irc.test"), w->Chan,
                  QStringLiteral("@op @op2 [5]a_Sorvane,b [4]me_Sorvane"), {});
    EXPECT_EQ(w->userList(), QStringList({"@op", "@op2", "[5]a_Sorvane", "b", "[4]me_Sorvane"}));

    // A join appends at the end. A second join by a listed name adds no duplicate but still logs a
    // line, as the chat log checked below shows.
    w->SorvIRCJoinMsg({}, QStringLiteral("c"), w->Chan, {});
    w->SorvIRCJoinMsg({}, QStringLiteral("b"), w->Chan, {});                 // already listed
    // The part matches "op" against the listed "@op". The quit does not remove "@op2", which is
    // why that entry survives.
    w->SorvIRCPartMsg({}, QStringLiteral("op"), w->Chan, {});                // a parting operator goes
    w->SorvIRCQuitMsg({}, QStringLiteral("op2"), QStringLiteral("bye"), {}); // a quitting one stays
    w->SorvIRCQuitMsg({}, QStringLiteral("b"), QStringLiteral("bye"), {});
    w->SorvIRCPartMsg({}, QStringLiteral("[5]a_Sorvane"), w->Chan, {});
    EXPECT_EQ(w->userList(), QStringList({"@op2", "[4]me_Sorvane", "c"}));
    // One log line for each event, the repeated join included, each prefixed with the window's
    // channel.
    EXPECT_EQ(chatLines(*w), QStringList({
                                 "[#Show_Sorvane] c joins.",
                                 "[#Show_Sorvane] b joins.",
                                 "[#Show_Sorvane] op leaves.",
                                 "[#Show_Sorvane] op2 quits.",
                                 "[#Show_Sorvane] b quits.",
                                 "[#Show_Sorvane] [5]a_Sorvane leaves.",
                             }));
    delete w.data();
}

TEST(AnimeChatWindowTest, OthersTextIsShownAsPlainTextThroughTheFilter) {
    QPointer<TAnimeChatWindow> w = new TAnimeChatWindow();
    // Episode 4 is the user's episode for the filter. The checkboxes are read at each message, so
    // every change below applies from the next message only.
    w->Episode = 4;
    const QString html = QStringLiteral("<b>bold</b> &amp; <img src=x>");
    // Default mode shows the lower episode 3. After HideHigherEpisodes, episode 5 is censored.
    // After ShowNonSorv is cleared, "guest", which has no episode, is censored.
    w->SorvIRCMAINSEVERChannelMsg({}, QStringLiteral("[3]a_Sorvane"), {}, html, {});
    w->HideHigherEpisodes->setChecked(true);
    w->SorvIRCMAINSEVERChannelMsg({}, QStringLiteral("[5]b_Sorvane"), {}, QStringLiteral("spoiler"), {});
    w->ShowNonSorv->setChecked(false);
    w->SorvIRCMAINSEVERChannelMsg({}, QStringLiteral("guest"), {}, QStringLiteral("hello"), {});
    EXPECT_EQ(chatLines(*w),
              QStringList({"<[3]a_Sorvane> " + html, "<[5]b_Sorvane> --CENSORED--", "<guest> --CENSORED--"}));
    // Markup arrives as characters: no bold text, no picture in the document.
    const QTextBlock first = w->RichEdit1->document()->firstBlock();
    EXPECT_EQ(first.text(), "<[3]a_Sorvane> " + html);
    // Tags and entities appear literally in the text, and no fragment has image format or bold
    // weight, so nothing was parsed as HTML.
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
        EXPECT_LE(it.fragment().charFormat().fontWeight(), int(QFont::Normal));
    }
    delete w.data();
}

TEST(AnimeChatWindowTest, InputIsSentAndShownInRedButSlashCommandsDoNothing) {
    ChatOnServer c;
    ASSERT_TRUE(c.connectAndJoin());
    TAnimeChatWindow& w = *c.window;
    const int linesBefore = chatLines(w).size();

    // A line starting with "/" is neither sent, shown nor cleared from the input.
    w.Edit1->setText(QStringLiteral("/join #elsewhere"));
    w.Edit1KeyDown(Qt::Key_Return);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("/join #elsewhere"));
    EXPECT_EQ(chatLines(w).size(), linesBefore);

    w.Edit1->setText(QStringLiteral("hello <there>"));
    w.Edit1KeyDown(Qt::Key_Escape); // only Enter acts
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("hello <there>"));
    // Enter sends the text, clears the input and shows it as "[nick] text" in red. SelColor reads
    // black afterwards.
    w.Edit1KeyDown(Qt::Key_Return);
    EXPECT_TRUE(w.Edit1->text().isEmpty());
    EXPECT_EQ(chatLines(w).last(), QStringLiteral("[[4]me_Sorvane] hello <there>"));
    EXPECT_EQ(lastLineColour(w), QColor(255, 0, 0));
    EXPECT_EQ(w.SelColor, QColor(Qt::black));

    // Empty input sends nothing either; the first message the server sees is the typed one.
    w.Edit1KeyDown(Qt::Key_Enter);
    // Waiting for the typed line proves the connection carried it. Filtering every PRIVMSG then
    // shows that neither the slash command nor the empty Enter was sent before it.
    ASSERT_FALSE(c.server.waitForLine(QStringLiteral("PRIVMSG #ShowName_Sorvane :hello")).isEmpty());
    QStringList privmsgs = c.sent().filter(QStringLiteral("PRIVMSG"));
    EXPECT_EQ(privmsgs, QStringList({"PRIVMSG #ShowName_Sorvane :hello <there>"}));
}

// Whatever a sender puts in a line (a CR, a NUL, a line or paragraph separator, other controls,
// bidirectional overrides), the window shows it as one line of that sender's: nothing in it can
// start a line that reads as someone else's. IRC's formatting codes are dropped, their words kept.
TEST(AnimeChatWindowTest, NoReceivedLineStartsAnotherLine) {
    ChatOnServer c;
    ASSERT_TRUE(c.connectAndJoin());
    TAnimeChatWindow& w = *c.window;
    // U+FFFD is what each line-breaking or control character is shown as. RLO and PDF are dropped
    // outright. IRC formatting codes (\x02, \x0f, \x03 with its "4,1" colour digits, \x1f, \x16)
    // vanish, even inside nicks, as "evil" and "mal" show.
    const QString M(QChar(0xFFFD));
    const QString rlo(QChar(0x202E));
    const struct {
        QByteArray received;
        QString shown;
    } lines[] = {
        {":bob!b@h PRIVMSG #ShowName_Sorvane :one\rtwo", "<bob> one" + M + "two"},
        {":bob!b@h PRIVMSG #ShowName_Sorvane :one\r<alice> I quit", "<bob> one" + M + "<alice> I quit"},
        {":bob!b@h PRIVMSG #ShowName_Sorvane :a\xe2\x80\xa8<carol> b\xe2\x80\xa9" "c", "<bob> a" + M + "<carol> b" + M + "c"},
        {QByteArray(":bob!b@h PRIVMSG #ShowName_Sorvane :nul") + QByteArray(1, '\0') + "here\x1b[2J\x7f",
         "<bob> nul" + M + "here" + M + "[2J" + M},
        {":bob!b@h PRIVMSG #ShowName_Sorvane :\xe2\x80\xae" "ecila<\xe2\x80\xac \xc2\x85x", "<bob> ecila< " + M + "x"},
        {":bob!b@h PRIVMSG #ShowName_Sorvane :\x02" "bold\x0f \x03" "4,1red\x03 \x1funder\x1f", "<bob> bold red under"},
        {":ev\x02il!e@h JOIN #ShowName_Sorvane", "[#ShowName_Sorvane] evil joins."},
        {":mal\x16!m@h QUIT :gone", "[#ShowName_Sorvane] mal quits."},
    };
    // Blocks are counted before sending so that only the received lines are compared below.
    const int before = w.RichEdit1->document()->blockCount();
    for (const auto& l : lines)
        c.server.sendRaw(l.received + "\r\n");
    // Waiting for at least the expected count, pumping for 100 ms more, then requiring the exact
    // count catches a late extra block that a received character might have started.
    ASSERT_TRUE(waitUntil([&] { return w.RichEdit1->document()->blockCount() >= before + int(std::size(lines)); }));
    TestUtil::pumpEvents(100);
    EXPECT_EQ(w.RichEdit1->document()->blockCount(), before + int(std::size(lines)));
    QStringList shown = chatLines(w).mid(before);
    QStringList expected;
    for (const auto& l : lines)
        expected << l.shown;
    EXPECT_EQ(shown, expected);
    // No block holds a character that breaks or turns a line, and every line runs left to right.
    for (QTextBlock b = w.RichEdit1->document()->firstBlock(); b.isValid(); b = b.next()) {
        for (const QChar ch : b.text())
            EXPECT_FALSE(ch.category() == QChar::Other_Control || ch == QChar(0x2028) || ch == QChar(0x2029) || ch == rlo.at(0))
                << b.text().toStdString();
        EXPECT_EQ(b.blockFormat().layoutDirection(), Qt::LeftToRight) << b.text().toStdString();
    }
    // The JOIN's nick enters the user list with its formatting code removed.
    EXPECT_TRUE(w.userList().contains(QStringLiteral("evil")));

    // A name in the names list is one entry of one line, too.
    c.server.sendRaw(":irc.test 353 [4]me_Sorvane = #ShowName_Sorvane :dave\xe2\x80\xa8@op\r\n");
    // The separator inside the names reply becomes U+FFFD, and "dave" and "@op" stay one entry
    // instead of becoming two names.
    ASSERT_TRUE(waitUntil([&] { return w.userList().contains("dave" + M + "@op"); }));
}

TEST(AnimeChatWindowTest, OwnJoinAnnouncesTheAnimeWithTheUsersScore) {
    AnimeFixture::LoadedList list;
    // The score is read from the loaded list for AnimeID 101 when the own join arrives. The
    // episode in the message is the window's Episode, 4.
    list.entry(101).my_score = 8;
    ChatOnServer c;
    ASSERT_TRUE(c.connectAndJoin());
    TAnimeChatWindow& w = *c.window;
    EXPECT_EQ(c.server.waitForLine(QStringLiteral("JOIN ")), QStringLiteral("JOIN #ShowName_Sorvane"));

    // Only the server's echo of the client's own JOIN triggers the announcement; sending JOIN
    // alone does not.
    c.server.sendLine(QStringLiteral(":[4]me_Sorvane!~Sorvane@host JOIN :#ShowName_Sorvane"));
    EXPECT_EQ(c.server.waitForLine(QStringLiteral("PRIVMSG")),
              QStringLiteral("PRIVMSG #ShowName_Sorvane :Playing: Show Name # 4 | Score: 8"));
    ASSERT_TRUE(waitUntil([&] { return chatLines(w).size() >= 3; }));
    EXPECT_EQ(chatLines(w), QStringList({"Connecting... Service provided by Rizon (IRC)",
                                         "[#ShowName_Sorvane] [4]me_Sorvane joins.",
                                         "[[4]me_Sorvane] Playing: Show Name # 4 | Score: 8"}));
    EXPECT_EQ(lastLineColour(w), QColor(255, 0, 0));
    // The join of one's own nick is logged but not listed. Without a names reply the list stays
    // empty.
    EXPECT_TRUE(w.userList().isEmpty()); // the own nick comes with the names reply, not the join
}

TEST(AnimeChatWindowTest, ReportsPresenceOnceConnectedAndStopsWhenDisconnected) {
    // A global option is set and cleared at the end so that later tests see it empty. Its "&" is
    // decoded back by formValue, so the body encoding round-trips.
    Opt_System_UserBox = QStringLiteral("tester & co");
    ChatOnServer c;
    FakeMakerService& maker = c.maker;
    c.window->Anime = QStringLiteral("Show & Name");
    ASSERT_TRUE(c.connectAndJoin());
    const QString path = QStringLiteral("/apps/vodorovuzu2.php");
    // Exactly one POST after connecting. The timer then repeats reports every 60000 ms.
    ASSERT_TRUE(waitUntil([&] { return maker.http().requests("POST", path).size() == 1; }));
    const FakeHttpServer::Request r = maker.http().requests("POST", path).first();
    EXPECT_EQ(r.rawQuery, QStringLiteral("livechat"));
    EXPECT_EQ(r.formValue(QStringLiteral("id")), QStringLiteral("101"));
    EXPECT_EQ(r.formValue(QStringLiteral("user")), QStringLiteral("0"));
    EXPECT_EQ(r.formValue(QStringLiteral("username")), QStringLiteral("tester & co"));
    EXPECT_EQ(r.formValue(QStringLiteral("anime")), QStringLiteral("Show & Name"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(r.header("Referer"), (maker.http().baseUrl() + "/").toUtf8());
    EXPECT_TRUE(c.window->ChatTimer->isActive());
    EXPECT_EQ(c.window->ChatTimer->interval(), 60000);

    // The server ends the session: no more reports, no more keep-alives.
    c.server.dropClient();
    ASSERT_TRUE(waitUntil([&] { return chatLines(*c.window).last() == QStringLiteral("Disconnected"); }));
    EXPECT_FALSE(c.window->ChatTimer->isActive());
    EXPECT_FALSE(c.window->IrcTimer->isActive());
    Opt_System_UserBox.clear();
}

TEST(AnimeChatWindowTest, AReportThatCannotStartIsANetworkErrorAndIsRetriedNextTick) {
    FakeMakerService maker;
    ASSERT_TRUE(maker.start());
    const QString path = QStringLiteral("/apps/vodorovuzu2.php");
    // The three-second delay keeps the first report in flight while the second tick arrives.
    maker.http().route("POST", path, [](const FakeHttpServer::Request&) {
        FakeHttpServer::Response slow = FakeHttpServer::Response::text(200, "ok");
        slow.delayMs = 3000;
        return slow;
    });
    RecordingPlugins plugins{{PlugCheats}};
    plugins.load(PlugCheats);
    QPointer<TAnimeChatWindow> w = new TAnimeChatWindow();
    w->AnimeID = 7;
    // Ticks are called directly, with no IRC connection. Only AnimeID is set, which is enough for
    // a report to be posted.
    w->ChatTimerTimer();
    ASSERT_TRUE(waitUntil([&] { return maker.http().requests("POST", path).size() == 1; }));
    // The busy tick raises exactly one EvNetworkError with "Chat sync failed." and zero numbers,
    // and leaves the timer running so a later tick can try again.
    w->ChatTimerTimer(); // the first report still runs
    QList<RecordingPlugins::Call> errors;
    for (const auto& call : plugins.calls())
        if (call.kind == RecordingPlugins::Event && call.ev == EvNetworkError) errors << call;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].st2, QStringLiteral("Chat sync failed."));
    EXPECT_FALSE(errors[0].st1.isEmpty());
    EXPECT_EQ(errors[0].v1, 0);
    EXPECT_EQ(errors[0].v2, 0);
    EXPECT_TRUE(w->ChatTimer->isActive());
    delete w.data();
}

TEST(AnimeChatWindowTest, ClosingOrFreeingTheWindowPartsAndQuits) {
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "closed by the user" : "freed as the program ends");
        ChatOnServer c;
        ASSERT_TRUE(c.connectAndJoin());
        // close() leads to a deferred delete, so sending DeferredDelete events lets the QPointer
        // go null. In the freed case it is null already. In both paths, PART then QUIT are the
        // last lines the server received.
        if (byClose)
            c.window->close();
        else
            delete c.window.data();
        ASSERT_TRUE(c.server.waitForClientGone());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(c.window.isNull());
        const QStringList sent = c.sent();
        ASSERT_GE(sent.size(), 3);
        EXPECT_EQ(sent.mid(sent.size() - 2),
                  QStringList({"PART #ShowName_Sorvane", "QUIT :Sorvane IRC Client v0.1"}));
    }
}

TEST(AnimeChatWindowTest, TheChatRequestOpensAWindowOnlyForAnAnimeOfTheList) {
    // The chat server refuses: the window shows the failure and stays, disconnected.
    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    TestUtil::ScopedEnv host("SORVANE_CHAT_IRC_HOST", "127.0.0.1");
    TestUtil::ScopedEnv port("SORVANE_CHAT_IRC_PORT", QByteArray::number(refusing.port()));
    auto list = std::make_unique<AnimeFixture::LoadedList>();
    Opt_System_UserBox = QStringLiteral("me");
    auto chatWindows = [] {
        QList<TAnimeChatWindow*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chat = qobject_cast<TAnimeChatWindow*>(w)) found << chat;
        return found;
    };

    // An id missing from the list, and the code-only cancel event, both open nothing.
    SendEvent(EvIrcChatRequest, 999, 3, 0, {}, {}, {}, QStringLiteral("test")); // not in the list
    SendEventCode(EvIrcChatRequest, QStringLiteral("test"));                    // the IRC video cancel
    EXPECT_TRUE(chatWindows().isEmpty());

    // The window takes Episode 3 from the event. Its nick is "[3]" plus the user box "me" plus
    // "_Sorvane", and its channel comes from the title.
    SendEvent(EvIrcChatRequest, 101, 3, 0, {}, {}, {}, QStringLiteral("test"));
    ASSERT_EQ(chatWindows().size(), 1);
    QPointer<TAnimeChatWindow> w = chatWindows().first();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Show Name"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SorvChatWindowShowName_[0-9]{1,8}$"))
                    .match(w->objectName())
                    .hasMatch())
        << w->objectName().toStdString();
    EXPECT_EQ(w->AnimeID, 101);
    EXPECT_EQ(w->Episode, 3);
    EXPECT_EQ(w->Chan, QStringLiteral("#ShowName_Sorvane"));
    EXPECT_EQ(w->SorvIRC->nickName, QStringLiteral("[3]me_Sorvane"));
    EXPECT_TRUE(w->isVisible());
    // Three lines are expected: the room, the refusal naming host and port, then "Disconnected".
    // Both timers stay stopped.
    ASSERT_TRUE(waitUntil([&] { return chatLines(*w).size() == 3; }));
    ASSERT_EQ(chatLines(*w).size(), 3);
    EXPECT_EQ(chatLines(*w)[0], "Chatroom: #ShowName_Sorvane");
    // The failure names the server and the reason, in words and without another system's code.
    EXPECT_TRUE(QRegularExpression("^Error: 127\\.0\\.0\\.1:[0-9]+: Connection refused$")
                    .match(chatLines(*w)[1])
                    .hasMatch())
        << chatLines(*w)[1].toStdString();
    EXPECT_EQ(chatLines(*w)[2], "Disconnected");
    EXPECT_FALSE(w->IrcTimer->isActive());
    EXPECT_FALSE(w->ChatTimer->isActive());

    delete w.data();

    // Without the anime list nothing opens.
    list.reset();
    SendEvent(EvIrcChatRequest, 101, 3, 0, {}, {}, {}, QStringLiteral("test"));
    EXPECT_TRUE(chatWindows().isEmpty());
    Opt_System_UserBox.clear();
}
