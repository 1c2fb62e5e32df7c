// The IRC line client against a scripted server on loopback: registration and welcome, the
// automatic answers, the events it reports, what it sends and how it ends.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/IrcClient.h"
#include "support/FakeIrcServer.h"
#include "support/TestUtil.h"

using TestUtil::waitUntil;

namespace {

// The square brackets and underscore appear verbatim in the expected NICK line and the numerics
// sent to the client.
const QString Nick = QStringLiteral("[4]me_Sorvane");

// Members are built in declaration order, so the client exists before the spies that watch it, and
// they are destroyed in reverse order.
struct Connected {
    FakeIrcServer server;
    IrcClient client;
    QSignalSpy connectedSpy{&client, &IrcClient::connected};
    QSignalSpy disconnectedSpy{&client, &IrcClient::disconnected};
    QSignalSpy errorSpy{&client, &IrcClient::error};

    // Connects and answers the registration with `isupport` in the welcome.
    bool start(const QString& isupport = QStringLiteral("CHANNELLEN=50")) {
        // These fields are set before connectToServer, because registration sends them.
        // versionReply is the answer to a CTCP VERSION question, and quitMessage goes with QUIT on
        // close.
        client.nickName = Nick;
        client.userName = QStringLiteral("Sorvane");
        client.realName = QStringLiteral("Sorvane");
        client.quitMessage = QStringLiteral("bye now");
        client.versionReply = QStringLiteral("https://example.invalid/club");
        if (!server.listen()) return false;
        client.connectToServer(QStringLiteral("127.0.0.1"), server.port());
        // The USER line is the last line of the client's registration. An empty result means it
        // never arrived.
        if (server.waitForLine(QStringLiteral("USER ")).isEmpty()) return false;
        server.welcome(Nick, isupport);
        // True only when exactly one connected signal follows the welcome.
        return waitUntil([&] { return connectedSpy.count() == 1; });
    }
};

} // namespace

// Does not use start(), so it can check what is sent before the welcome and the state between the
// numerics.
TEST(IrcClientTest, RegistersAndReportsConnectedOnlyAfterTheWelcome) {
    Connected c;
    c.client.nickName = Nick;
    c.client.userName = QStringLiteral("Sorvane");
    c.client.realName = QStringLiteral("Sorvane Real");
    ASSERT_TRUE(c.server.listen());
    c.client.connectToServer(QStringLiteral("127.0.0.1"), c.server.port());
    ASSERT_FALSE(c.server.waitForLine(QStringLiteral("USER ")).isEmpty());
    // Before the welcome the client sends exactly NICK, then USER in the form "USER <user> 0 *
    // :<real name>".
    EXPECT_EQ(c.server.lines(), QStringList({QStringLiteral("NICK [4]me_Sorvane"),
                                             QStringLiteral("USER Sorvane 0 * :Sorvane Real")}));

    // The announcements arrive between 001 and the end of the message of the day.
    c.server.sendLine(QStringLiteral(":irc.test 001 %1 :Welcome").arg(Nick));
    // The 005 values take effect at once: channelLength is 20 here, although connected has not yet
    // fired.
    c.server.sendLine(QStringLiteral(":irc.test 005 %1 NICKLEN=31 CHANNELLEN=20 :are supported").arg(Nick));
    TestUtil::pumpEvents(100);
    EXPECT_EQ(c.connectedSpy.count(), 0);
    EXPECT_EQ(c.client.channelLength(), 20);
    // 422 (no MOTD) ends the welcome just as 376 (end of MOTD) does, and only then does connected
    // fire.
    c.server.sendLine(QStringLiteral(":irc.test 422 %1 :MOTD File is missing").arg(Nick));
    ASSERT_TRUE(waitUntil([&] { return c.connectedSpy.count() == 1; }));
    // A second end of the welcome (a MOTD asked for later) is no new connection.
    c.server.sendLine(QStringLiteral(":irc.test 376 %1 :End of MOTD command").arg(Nick));
    // Gives a wrongly repeated connected signal time to arrive before the count is checked.
    TestUtil::pumpEvents(100);
    EXPECT_EQ(c.connectedSpy.count(), 1);
}

TEST(IrcClientTest, AnswersPingsAndVersionQuestionsByItself) {
    Connected c;
    ASSERT_TRUE(c.start());
    QSignalSpy messages(&c.client, &IrcClient::channelMessage);

    c.server.sendLine(QStringLiteral("PING :irc.test"));
    // The PONG carries the PING's own argument back.
    EXPECT_EQ(c.server.waitForLine(QStringLiteral("PONG")), QStringLiteral("PONG :irc.test"));

    c.server.sendLine(QStringLiteral(":asker!u@h PRIVMSG #chan :\x01VERSION\x01"));
    // The answer goes as a NOTICE to the asker's nick, taken from the prefix before "!", wrapped
    // in \x01 and carrying versionReply.
    EXPECT_EQ(c.server.waitForLine(QStringLiteral("NOTICE")),
              QStringLiteral("NOTICE asker :\x01VERSION https://example.invalid/club\x01"));
    // The question is answered, not shown as a channel message.
    c.server.sendLine(QStringLiteral(":asker!u@h PRIVMSG #chan :after"));
    // Lines are handled in order, so when "after" arrives as the only channel message, the VERSION
    // question produced none. Argument 3 is the text.
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 1; }));
    EXPECT_EQ(messages.at(0).at(3).toString(), QStringLiteral("after"));
}

TEST(IrcClientTest, ReportsChannelEventsWithTheirSenderAndArguments) {
    Connected c;
    ASSERT_TRUE(c.start());
    QStringList seen;
    // Each event becomes one string: its kind, then its arguments joined by "|". The last argument
    // of every signal is ignored except for the names reply.
    auto record = [&](const QString& kind, const QStringList& args) { seen << kind + "|" + args.join("|"); };
    QObject::connect(&c.client, &IrcClient::joinMessage, [&](auto from, auto nick, auto chan, auto) {
        record("join", {from, nick, chan});
    });
    QObject::connect(&c.client, &IrcClient::partMessage, [&](auto from, auto nick, auto chan, auto) {
        record("part", {from, nick, chan});
    });
    QObject::connect(&c.client, &IrcClient::quitMessageReceived, [&](auto from, auto nick, auto msg, auto) {
        record("quit", {from, nick, msg});
    });
    QObject::connect(&c.client, &IrcClient::namesReply, [&](auto from, auto chan, auto names, auto raw) {
        record("names", {from, chan, names, raw});
    });
    QObject::connect(&c.client, &IrcClient::channelMessage,
                     [&](auto from, auto nick, auto chan, auto text, auto) {
                         record("msg", {from, nick, chan, text});
                     });

    // One write holding several lines, a line split over two writes, bare LF endings, UTF-8.
    c.server.sendRaw(":[5]a_Sorvane!~u@host JOIN #Show_Sorvane\r\n"
                     ":b!~u@host JOIN :#Show_Sorvane\r\n"
                     ":irc.test 353 [4]me_Sorvane = #Show_Sorvane :@op [5]a_Sorvane b\r\n"
                     ":b!~u@host PRIV");
    // Lets the first chunk be read on its own, so the split line really arrives in two reads.
    TestUtil::pumpEvents(50);
    // The first line ends with a bare LF. The message to the client's own nick is no channel
    // message, so it adds nothing to `seen`. "caf\xE9" is not valid UTF-8, and it is expected back
    // as "café", read as Latin-1.
    c.server.sendRaw("MSG #Show_Sorvane :h\xC3\xA9llo: a b\n"
                     ":b!~u@host PRIVMSG [4]me_Sorvane :a private word\r\n"
                     ":latin!~u@host PRIVMSG #Show_Sorvane :caf\xE9\r\n"
                     ":b!~u@host PART #Show_Sorvane :gone\r\n"
                     ":op!~u@host QUIT :Quit: tired\r\n");
    // Seven entries: two joins, the names reply, two channel messages, the part and the quit. The
    // names reply's sender is the bare server name, and its last argument is the whole line
    // without CR LF.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 7; }));
    EXPECT_EQ(seen, QStringList({
                        "join|[5]a_Sorvane!~u@host|[5]a_Sorvane|#Show_Sorvane",
                        "join|b!~u@host|b|#Show_Sorvane",
                        "names|irc.test|#Show_Sorvane|@op [5]a_Sorvane b|"
                        ":irc.test 353 [4]me_Sorvane = #Show_Sorvane :@op [5]a_Sorvane b",
                        QString::fromUtf8("msg|b!~u@host|b|#Show_Sorvane|h\xC3\xA9llo: a b"),
                        QString::fromUtf8("msg|latin!~u@host|latin|#Show_Sorvane|caf\xC3\xA9"),
                        "part|b!~u@host|b|#Show_Sorvane",
                        "quit|op!~u@host|op|Quit: tired",
                    }));
}

TEST(IrcClientTest, NothingSentCanCarryASecondCommand) {
    Connected c;
    ASSERT_TRUE(c.start());
    // Line breaks are dropped, not turned into new lines: "hi\r\nQUIT :owned\nJOIN #x\r" goes out
    // as the single PRIVMSG "hiQUIT :ownedJOIN #x".
    c.client.sendChannelMsg(QStringLiteral("#chan"), QStringLiteral("hi\r\nQUIT :owned\nJOIN #x\r"));
    c.client.sendRawMsg(QStringLiteral("/ping nickserv\r\nPRIVMSG x :y"));
    c.client.sendChannelMsg(QStringLiteral("#chan"), QString::fromUtf8("\xE2\x9C\x93 ok"));
    c.client.join(QStringLiteral("#a\r\nQUIT"));
    // JOIN is the last line sent. mid(2) skips the NICK and USER lines of registration.
    ASSERT_FALSE(c.server.waitForLine(QStringLiteral("JOIN")).isEmpty());
    EXPECT_EQ(c.server.lines().mid(2), QStringList({
                                           "PRIVMSG #chan :hiQUIT :owned" + QStringLiteral("JOIN #x"),
                                           "/ping nickservPRIVMSG x :y",
                                           QString::fromUtf8("PRIVMSG #chan :\xE2\x9C\x93 ok"),
                                           "JOIN #aQUIT",
                                       }));
    // wireLine drops NUL as well and ends the line with CR LF: "a\0b" becomes "ab\r\n".
    EXPECT_EQ(IrcClient::wireLine(QString::fromLatin1("a\0b", 3)), QByteArray("ab\r\n"));
}

// 433 (nick in use) and 432 (erroneous nick) each end the session. The client sends no second
// NICK, reports the numeric as the error code, and never reports connected.
TEST(IrcClientTest, ARefusedNickIsReportedAndEndsTheSessionWithoutAnotherTry) {
    for (const char* numeric : {"433", "432"}) {
        SCOPED_TRACE(numeric);
        Connected c;
        c.client.nickName = Nick;
        ASSERT_TRUE(c.server.listen());
        c.client.connectToServer(QStringLiteral("127.0.0.1"), c.server.port());
        ASSERT_FALSE(c.server.waitForLine(QStringLiteral("USER ")).isEmpty());
        // The target is "*" because the client has no accepted nick yet.
        c.server.sendLine(QStringLiteral(":irc.test %1 * %2 :Nickname refused").arg(numeric, Nick));
        ASSERT_TRUE(c.server.waitForClientGone());
        ASSERT_TRUE(waitUntil([&] { return c.disconnectedSpy.count() == 1; }));
        ASSERT_EQ(c.errorSpy.count(), 1);
        EXPECT_EQ(c.errorSpy.at(0).at(0).toInt(), QString::fromLatin1(numeric).toInt());
        EXPECT_EQ(c.connectedSpy.count(), 0);
        int nicks = 0;
        for (const QString& l : c.server.lines())
            nicks += l.startsWith(QStringLiteral("NICK ")) ? 1 : 0;
        EXPECT_EQ(nicks, 1);
    }
}

TEST(IrcClientTest, EndsWithQuitOnCloseAndReportsTheServersEndAndRefusals) {
    {
        Connected c;
        ASSERT_TRUE(c.start());
        // close sends QUIT with quitMessage as the last line, then disconnects with no error.
        c.client.close();
        ASSERT_TRUE(c.server.waitForClientGone());
        EXPECT_EQ(c.server.lines().last(), QStringLiteral("QUIT :bye now"));
        ASSERT_TRUE(waitUntil([&] { return c.disconnectedSpy.count() == 1; }));
        EXPECT_EQ(c.errorSpy.count(), 0);
    }
    {
        // The server ending the session is no error.
        Connected c;
        ASSERT_TRUE(c.start());
        // An ERROR line followed by the server closing the connection counts as an ordinary end:
        // disconnected, with no error.
        c.server.sendLine(QStringLiteral("ERROR :Closing connection"));
        c.server.dropClient();
        ASSERT_TRUE(waitUntil([&] { return c.disconnectedSpy.count() == 1; }));
        EXPECT_EQ(c.errorSpy.count(), 0);
    }
    {
        RefusingPort refusing;
        // A port of 0 would mean no refusing port could be set up.
        ASSERT_NE(refusing.port(), 0);
        IrcClient client;
        QSignalSpy errors(&client, &IrcClient::error);
        QSignalSpy ended(&client, &IrcClient::disconnected);
        client.connectToServer(QStringLiteral("127.0.0.1"), refusing.port());
        // disconnected is reported even though connected never was, after exactly one error.
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toInt(), 10061);
    }
}
