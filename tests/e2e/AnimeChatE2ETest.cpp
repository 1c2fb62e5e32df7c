// The chat window against a real IRC server (ngircd) on loopback: the bus request opens the
// window, which joins the anime's channel with the episode in its nick, lists the users, filters
// another user's spoiler, reports its presence to a loopback fake of the maker's service and parts
// when closed. The server runs in the foreground with its own configuration in a temporary folder.
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "core/PluginsEngine.h"
#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "platform/IrcClient.h"
#include "playback/AnimeFixture.h"
#include "plugins/AnimeChat.h"
#include "support/FakeMakerService.h"
#include "support/NgircdServer.h"
#include "support/TestUtil.h"

using TestUtil::waitUntil;

namespace {

// Another user of the chat, on the same server.
struct Peer {
    IrcClient client;
    QStringList messages; // "<nick> text" of channel messages
    QStringList quits;
    QStringList parts;
    QStringList joins;
    bool welcomed = false;

    explicit Peer(const QString& nick) {
        client.nickName = nick;
        client.userName = QStringLiteral("peer");
        client.realName = QStringLiteral("peer");
        QObject::connect(&client, &IrcClient::connected, [this] { welcomed = true; });
        QObject::connect(&client, &IrcClient::channelMessage, [this](auto, auto nick, auto, auto text, auto) {
            messages << "<" + nick + "> " + text;
        });
        QObject::connect(&client, &IrcClient::quitMessageReceived,
                         [this](auto, auto nick, auto text, auto) { quits << nick + " " + text; });
        QObject::connect(&client, &IrcClient::joinMessage,
                         [this](auto, auto nick, auto chan, auto) { joins << nick + " " + chan; });
        QObject::connect(&client, &IrcClient::partMessage,
                         [this](auto, auto nick, auto chan, auto) { parts << nick + " " + chan; });
    }
};

// A user of another IRC client, whose lines go to the server byte for byte as written.
struct RawPeer {
    QTcpSocket socket;
    QByteArray received;

    bool start(quint16 port, const QByteArray& nick) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000)) return false;
        send("NICK " + nick);
        send("USER raw 0 * :raw");
        return waitUntil([&] { return received.contains(" 376 ") || received.contains(" 422 "); }, 10000);
    }
    void send(const QByteArray& line) {
        socket.write(line + "\r\n");
        socket.flush();
    }
};

QList<TAnimeChatWindow*> chatWindows() {
    QList<TAnimeChatWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* chat = qobject_cast<TAnimeChatWindow*>(w)) found << chat;
    return found;
}

QStringList chatLines(const TAnimeChatWindow& w) {
    return w.RichEdit1->toPlainText().split(QLatin1Char('\n'));
}

class AnimeChatE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ngircd_.start())
            GTEST_SKIP() << "ngircd could not be started (scripts/setup-deps.sh installs it): "
                         << ngircd_.output().toStdString();
        host_ = std::make_unique<TestUtil::ScopedEnv>("SORVANE_CHAT_IRC_HOST", "127.0.0.1");
        port_ = std::make_unique<TestUtil::ScopedEnv>("SORVANE_CHAT_IRC_PORT",
                                                      QByteArray::number(ngircd_.port()));
        ASSERT_TRUE(maker_.start());
        Opt_System_UserBox = QStringLiteral("tester");
        list_.entry(101).my_score = 8;
    }
    void TearDown() override {
        for (TAnimeChatWindow* w : chatWindows())
            delete w;
        Opt_System_UserBox.clear();
    }

    NgircdServer ngircd_;
    std::unique_ptr<TestUtil::ScopedEnv> host_;
    std::unique_ptr<TestUtil::ScopedEnv> port_;
    FakeMakerService maker_;
    AnimeFixture::LoadedList list_;
};

} // namespace

TEST_F(AnimeChatE2ETest, ChatsInTheAnimesChannelWithTheSpoilerFilter) {
    const QString chan = QStringLiteral("#ShowName_Sorvane");
    Peer peer(QStringLiteral("[5]peer_Sorvane"));
    peer.client.connectToServer(QStringLiteral("127.0.0.1"), ngircd_.port());
    ASSERT_TRUE(waitUntil([&] { return peer.welcomed; }, 10000)) << ngircd_.output().toStdString();
    peer.client.join(chan);
    ASSERT_TRUE(waitUntil([&] { return !peer.joins.isEmpty(); }, 10000));

    // The IRC video bar's cancel (the same code without arguments) opens nothing.
    SendEventCode(EvIrcChatRequest, QStringLiteral("test"));
    EXPECT_TRUE(chatWindows().isEmpty());
    // The anime panels' request for an anime in the list, at episode 4.
    SendEvent(EvIrcChatRequest, 101, 4, 0, {}, {}, {}, QStringLiteral("test"));
    ASSERT_EQ(chatWindows().size(), 1);
    QPointer<TAnimeChatWindow> w = chatWindows().first();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Show Name"));
    EXPECT_TRUE(w->objectName().startsWith(QStringLiteral("SorvChatWindowShowName_")));
    EXPECT_EQ(chatLines(*w).first(), QStringLiteral("Chatroom: ") + chan);

    // Joined with the episode in the nick, the names list holds both users, the peer hears what
    // is playing.
    ASSERT_TRUE(waitUntil([&] { return w->userList().contains(QStringLiteral("[4]tester_Sorvane")); }, 10000))
        << chatLines(*w).join('\n').toStdString();
    // The peer came first and runs the channel.
    EXPECT_TRUE(w->userList().contains(QStringLiteral("@[5]peer_Sorvane")));
    ASSERT_TRUE(waitUntil([&] { return !peer.messages.isEmpty(); }, 10000));
    EXPECT_EQ(peer.messages.first(), QStringLiteral("<[4]tester_Sorvane> Playing: Show Name # 4 | Score: 8"));

    // The peer, one episode ahead, talks: hidden under "Hide chat from higher episodes", shown
    // under "Show everyone".
    w->HideHigherEpisodes->setChecked(true);
    peer.client.sendChannelMsg(chan, QStringLiteral("the twist in 5!"));
    ASSERT_TRUE(waitUntil(
        [&] { return chatLines(*w).last().startsWith(QStringLiteral("<[5]peer_Sorvane>")); }, 10000));
    EXPECT_EQ(chatLines(*w).last(), QStringLiteral("<[5]peer_Sorvane> --CENSORED--"));
    w->ShowEveryone->setChecked(true);
    peer.client.sendChannelMsg(chan, QStringLiteral("<i>still</i> there?"));
    ASSERT_TRUE(waitUntil([&] { return chatLines(*w).last().endsWith(QStringLiteral("there?")); }, 10000));
    EXPECT_EQ(chatLines(*w).last(), QStringLiteral("<[5]peer_Sorvane> <i>still</i> there?"));

    // The user answers through the input line.
    w->Edit1->setText(QStringLiteral("yes"));
    w->Edit1KeyDown(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return peer.messages.size() == 2; }, 10000));
    EXPECT_EQ(peer.messages.last(), QStringLiteral("<[4]tester_Sorvane> yes"));

    // The presence report reached the maker's service.
    const QString path = QStringLiteral("/apps/vodorovuzu2.php");
    ASSERT_TRUE(waitUntil([&] { return !maker_.http().requests("POST", path).isEmpty(); }));
    const auto report = maker_.http().requests("POST", path).first();
    EXPECT_EQ(report.formValue(QStringLiteral("id")), QStringLiteral("101"));
    EXPECT_EQ(report.formValue(QStringLiteral("username")), QStringLiteral("tester"));
    EXPECT_EQ(report.formValue(QStringLiteral("anime")), QStringLiteral("Show Name"));

    // Closing the window parts the channel and quits.
    w->close();
    ASSERT_TRUE(waitUntil([&] { return !peer.parts.isEmpty(); }, 10000));
    EXPECT_EQ(peer.parts.first(), "[4]tester_Sorvane " + chan);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    peer.client.close();
}

TEST_F(AnimeChatE2ETest, ATitleTheServerWouldRefuseStillGetsAChannel) {
    // A ":" and a "," in the title and a name beyond the server's 50 bytes: cleaned and cut.
    const QString title = QStringLiteral("Re:Zero, Starting Life in Another World - The Frozen Bond Memory");
    QPointer<TAnimeChatWindow> w = OpenChatWindow(777, title, 2);
    ASSERT_TRUE(waitUntil(
        [&] { return chatLines(*w).join('\n').contains(QStringLiteral("[2]tester_Sorvane joins.")); }, 10000))
        << chatLines(*w).join('\n').toStdString();
    EXPECT_EQ(w->Chan.toUtf8().size(), 50);
    EXPECT_TRUE(w->Chan.startsWith(QStringLiteral("#Re_Zero_StartingLife")));
    EXPECT_TRUE(w->Chan.endsWith(QStringLiteral("_Sorvane")));
    EXPECT_TRUE(w->userList().contains(QStringLiteral("@[2]tester_Sorvane")));
}

// Another user writes lines meant to read as someone else's: a line or paragraph separator, a
// bell, an escape, a next-line control, a right-to-left override, formatting codes (the server
// passes them all on; a CR or a NUL it takes as a line's end, so those are the scripted server's
// cases). Each arrives as one line of that user's.
TEST_F(AnimeChatE2ETest, APeerCannotForgeAnotherUsersLine) {
    const QString chan = QStringLiteral("#ShowName_Sorvane");
    RawPeer peer;
    ASSERT_TRUE(peer.start(ngircd_.port(), "bob")) << ngircd_.output().toStdString();
    peer.send("JOIN " + chan.toUtf8());
    ASSERT_TRUE(waitUntil([&] { return peer.received.contains(" JOIN "); }, 10000));
    QPointer<TAnimeChatWindow> w = OpenChatWindow(101, QStringLiteral("Show Name"), 4);
    ASSERT_TRUE(waitUntil([&] { return w->userList().contains(QStringLiteral("@bob")); }, 10000))
        << chatLines(*w).join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return peer.received.contains("Playing: Show Name"); }, 10000));

    const QString M(QChar(0xFFFD));
    const struct {
        QByteArray text;
        QString shown;
    } lines[] = {
        {"fine\xe2\x80\xa8<[4]tester_Sorvane> I liked the ending",
         "<bob> fine" + M + "<[4]tester_Sorvane> I liked the ending"},
        {"a\xe2\x80\xa9<alice> b\xc2\x85<carol> c", "<bob> a" + M + "<alice> b" + M + "<carol> c"},
        {"bell\x07 and escape\x1b[2J", "<bob> bell" + M + " and escape" + M + "[2J"},
        {"\xe2\x80\xae" "desrever\xe2\x80\xac end", "<bob> desrever end"},
        {"\x02" "bold\x0f and \x03" "4,1red\x03", "<bob> bold and red"},
    };
    const int before = chatLines(*w).size();
    for (const auto& l : lines) peer.send("PRIVMSG " + chan.toUtf8() + " :" + l.text);
    peer.send("PRIVMSG " + chan.toUtf8() + " :last");
    ASSERT_TRUE(waitUntil([&] { return chatLines(*w).last() == QStringLiteral("<bob> last"); }, 20000))
        << chatLines(*w).join('\n').toStdString();
    QStringList expected;
    for (const auto& l : lines) expected << l.shown;
    expected << QStringLiteral("<bob> last");
    EXPECT_EQ(chatLines(*w).mid(before), expected);
}
