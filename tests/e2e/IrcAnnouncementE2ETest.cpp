// The IRC video announcement through a real IRC client: ngircd on loopback, a headless WeeChat
// connected to it with its FIFO plug-in (its folders inside the test's temporary home), and an
// observer on the same channel; and the same through HexChat over the session bus where HexChat
// can run (not as root). The send request reaches the channel as a message, the use-me
// option as an action, and a title with an embedded line break as one line without a second
// command.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "core/AppCore.h"
#include "platform/IrcClient.h"
#include "platform/IrcClientLink.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginIRCVideo.h"
#include "support/NgircdServer.h"
#include "support/TestUtil.h"

using TestUtil::waitUntil;

namespace {

// weechat-headless with its configuration, FIFO and data under the test's XDG folders; the server
// "loop" (the test's ngircd) is written into its irc.conf, where the IRC client link reads it too.
class HeadlessWeeChat {
public:
    // The destructor stops WeeChat, so the process never outlives the test, even when an ASSERT
    // leaves the test body early; stop() returns at once if nothing was started.
    ~HeadlessWeeChat() { stop(); }

    // Returns false, so the test skips instead of failing, when weechat-headless is not on the
    // PATH or irc.conf cannot be written. irc.conf is written before the process starts, so
    // WeeChat reads the "loop" server at launch and connects and joins without further commands.
    bool start(quint16 port) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("weechat-headless"));
        if (program.isEmpty()) return false;
        // The folder comes from XDG_CONFIG_HOME, so the harness must point that variable at the
        // test's temporary home before start() runs.
        const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/weechat");
        QDir().mkpath(conf);
        QFile irc(conf + QStringLiteral("/irc.conf"));
        if (!irc.open(QIODevice::WriteOnly)) return false;
        // With autojoin of both #anime and #other, the later send-to-all step has two channels to
        // reach; the address uses WeeChat's "host/port" form.
        irc.write(QStringLiteral("[server]\n"
                                 "loop.addresses = \"127.0.0.1/%1\"\n"
                                 "loop.nicks = \"weeuser\"\n"
                                 "loop.username = \"wee\"\n"
                                 "loop.autojoin = \"#anime,#other\"\n"
                                 "loop.autoconnect = on\n")
                      .arg(port)
                      .toUtf8());
        irc.close();
        // Merging stderr into stdout lets output() return everything WeeChat printed, for the
        // assertion messages.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // "--stdout" sends WeeChat's log to the pipe read by output(). The "-r" command turns the
        // FIFO plug-in on at start, and fifoReady() waits for that.
        process_.start(program, {QStringLiteral("--stdout"), QStringLiteral("-r"),
                                 QStringLiteral("/set fifo.file.enabled on")});
        // This only proves the process was launched, not that it connected; the test then waits
        // for its JOIN lines separately.
        return process_.waitForStarted(5000);
    }

    // The FIFO of this WeeChat exists.
    bool fifoReady() const {
        // The FIFO's name carries WeeChat's process id, so the path is built from processId()
        // under XDG_RUNTIME_DIR.
        return QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                 QStringLiteral("/weechat/weechat_fifo_%1").arg(process_.processId()));
    }

    // terminate() asks first, kill() follows only after 5 s without exit, and the second wait
    // reaps the process before the QProcess goes away.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // readAll() drains what has been buffered so far, so a later call returns only newer output.
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

private:
    QProcess process_;
};

// Another user of #anime.
struct Observer {
    IrcClient client;
    // Full raw lines, prefix included, so the test can check both the sender (":weeuser!...") and
    // the text at the end.
    QStringList raw;   // PRIVMSG lines as received
    // Filled for every JOIN the observer sees, its own included, e.g. "weeuser #anime".
    QStringList joins; // "nick channel"
    QStringList parts;
    bool welcomed = false;

    // The signals are connected in the constructor, before connectToServer, so no welcome, JOIN or
    // PRIVMSG can arrive unobserved.
    Observer() {
        client.nickName = QStringLiteral("observer");
        client.userName = QStringLiteral("observer");
        client.realName = QStringLiteral("observer");
        QObject::connect(&client, &IrcClient::connected, [this] { welcomed = true; });
        QObject::connect(&client, &IrcClient::channelMessage,
                         [this](auto, auto, auto, auto, const QString& line) { raw << line; });
        QObject::connect(&client, &IrcClient::joinMessage,
                         [this](auto, auto nick, auto chan, auto) { joins << nick + " " + chan; });
        QObject::connect(&client, &IrcClient::partMessage,
                         [this](auto, auto nick, auto chan, auto) { parts << nick + " " + chan; });
    }
};

} // namespace

TEST(IrcAnnouncementE2E, AnnouncesThroughWeeChatOnLoopback) {
    NgircdServer ngircd;
    // A missing ngircd skips the test rather than failing it.
    if (!ngircd.start()) GTEST_SKIP() << "ngircd could not be started (scripts/setup-deps.sh installs it)";
    Observer observer;
    observer.client.connectToServer(QStringLiteral("127.0.0.1"), ngircd.port());
    ASSERT_TRUE(waitUntil([&] { return observer.welcomed; }, 10000)) << ngircd.output().toStdString();
    observer.client.join(QStringLiteral("#anime"));
    observer.client.join(QStringLiteral("#other"));
    // Both JOINs go out in order on one connection, so seeing the second one means the server has
    // also handled #anime.
    ASSERT_TRUE(waitUntil([&] { return observer.joins.contains(QStringLiteral("observer #other")); }, 10000));

    HeadlessWeeChat wee;
    if (!wee.start(ngircd.port()))
        GTEST_SKIP() << "weechat-headless could not be started (scripts/setup-deps.sh installs it)";
    // WeeChat's autojoins show up as weeuser JOINs, which proves it connected with the irc.conf
    // written by start().
    ASSERT_TRUE(waitUntil([&] { return observer.joins.contains(QStringLiteral("weeuser #anime")) &&
                                       observer.joins.contains(QStringLiteral("weeuser #other")); },
                          30000))
        << wee.output().toStdString();
    // The first send request waits until WeeChat's FIFO exists.
    ASSERT_TRUE(waitUntil([&] { return wee.fifoReady(); }, 10000)) << wee.output().toStdString();

    // SetDefaults resets the global options, then the test picks WeeChat as the client, "anime"
    // (without '#') as the custom channel and a template of four placeholders.
    SetDefaults();
    PlgOpt_IRCVideo_IRCDDE = QStringLiteral("WeeChat");
    PlgOpt_IRCVideo_IRCVideoChannels = QStringLiteral("anime");
    PlgOpt_IRCVideo_IRCString4 = QStringLiteral("%WATCHING% %ANIME% %EP%/%EPTOTAL% %SORV%");
    // The fixture list supplies entry 101 ("Show Name", 12 episodes) and entry 102. The plug-in
    // objects live until the end of the test.
    AnimeFixture::LoadedList list;
    TPlgNowPlaying nowPlaying;
    TPlgIRCVideo video;

    // Line counts add up across steps, so each step asks for the running total (1, 2, 4, then 6).
    auto arrived = [&](int n) { return waitUntil([&] { return observer.raw.size() >= n; }, 30000); };
    // Episode 6 of entry 101 with an empty channel argument goes to the configured channel. The
    // template expands to "Watching:" + "Show Name" + "6/12" + "Sorvane 2".
    video.PluginEvent(EvIrcSendRequest, 101, 6, 1, QString(), QString(), QString());
    ASSERT_TRUE(arrived(1)) << wee.output().toStdString();
    EXPECT_TRUE(observer.raw[0].endsWith(QStringLiteral("PRIVMSG #anime :Watching: Show Name 6/12 Sorvane 2")))
        << observer.raw[0].toStdString();
    // The ":weeuser!" prefix shows the line came through WeeChat's connection, not from the
    // observer.
    EXPECT_TRUE(observer.raw[0].startsWith(QStringLiteral(":weeuser!")));

    PlgOpt_IRCVideo_IRCUseMe = true;
    // With use-me on, the same text arrives wrapped in \001ACTION ... \001, the CTCP form of an
    // action.
    video.PluginEvent(EvIrcSendRequest, 101, 6, 1, QStringLiteral("&#anime"), QString(), QString());
    ASSERT_TRUE(arrived(2));
    EXPECT_TRUE(observer.raw[1].endsWith(QStringLiteral("PRIVMSG #anime :\001ACTION Watching: Show Name 6/12 Sorvane 2\001")))
        << observer.raw[1].toStdString();

    // A title holding a line break and a command: one line, and the command never runs.
    PlgOpt_IRCVideo_IRCUseMe = false;
    // The title holds CR LF followed by a client command.
    list.entry(102).show_title = QStringLiteral("Kanon\r\n/part #anime");
    // The expected line shows the break removed and "/part #anime" left in as plain text. This
    // entry yields "Re-Watching" and 3/24.
    video.PluginEvent(EvIrcSendRequest, 102, 3, 1, QString(), QString(), QString());
    // A second send follows, so a split line would show up as an extra PRIVMSG or a PART before
    // the count is checked.
    video.PluginEvent(EvIrcSendRequest, 101, 7, 1, QString(), QString(), QString());
    ASSERT_TRUE(arrived(4));
    EXPECT_TRUE(observer.raw[2].endsWith(QStringLiteral("PRIVMSG #anime :Re-Watching Kanon/part #anime 3/24 Sorvane 2")))
        << observer.raw[2].toStdString();
    EXPECT_TRUE(observer.raw[3].endsWith(QStringLiteral(":Watching: Show Name 7/12 Sorvane 2")));
    EXPECT_TRUE(observer.parts.isEmpty());
    // Exactly four lines: the title's break produced no additional message.
    EXPECT_EQ(observer.raw.size(), 4);

    // "Send to every joined channel": WeeChat cannot name its channels, yet the line reaches
    // each of them, and WeeChat's variables in a title stay text.
    PlgOpt_IRCVideo_SendToCustomChannels = false;
    // With custom channels off and all channels on, the line must reach #anime and #other even
    // though WeeChat cannot list its channels.
    PlgOpt_IRCVideo_SendToAllChannels = true;
    // "$nick" and "${info:version}" must arrive literally, not be expanded by WeeChat.
    list.entry(101).show_title = QStringLiteral("Show $nick ${info:version}");
    video.PluginEvent(EvIrcSendRequest, 101, 8, 1, QString(), QString(), QString());
    ASSERT_TRUE(arrived(6)) << wee.output().toStdString();
    const QString line = QStringLiteral(":Watching: Show $nick ${info:version} 8/12 Sorvane 2");
    QStringList channels;
    // Only the lines after the first four belong to this step. section(' ', 2, 2) takes the third
    // field of ":prefix PRIVMSG #chan :text", which is the channel.
    for (const QString& raw : observer.raw.mid(4)) {
        EXPECT_TRUE(raw.endsWith(line)) << raw.toStdString();
        channels << raw.section(' ', 2, 2);
    }
    // The order between channels is not fixed, so the channels are sorted before comparing.
    channels.sort();
    EXPECT_EQ(channels, (QStringList{"#anime", "#other"}));
    observer.client.close();
}

TEST(IrcAnnouncementE2E, AnnouncesThroughHexChatOverDBus) {
    // HexChat will not start as root, so the test skips rather than fails.
    if (geteuid() == 0) GTEST_SKIP() << "HexChat refuses to run as root: run this test as an unprivileged user";
    const QString program = QStandardPaths::findExecutable(QStringLiteral("hexchat"));
    if (program.isEmpty()) GTEST_SKIP() << "hexchat is not installed";
    // The link talks to HexChat over the session bus, and HexChat needs an X display.
    if (!QDBusConnection::sessionBus().isConnected() || qEnvironmentVariable("DISPLAY").isEmpty())
        GTEST_SKIP() << "needs a session bus and an X display (the test harness provides both)";
    NgircdServer ngircd;
    if (!ngircd.start()) GTEST_SKIP() << "ngircd could not be started";
    Observer observer;
    observer.client.connectToServer(QStringLiteral("127.0.0.1"), ngircd.port());
    ASSERT_TRUE(waitUntil([&] { return observer.welcomed; }, 10000));
    observer.client.join(QStringLiteral("#anime"));
    // The observer must be in #anime before HexChat joins, or it would miss HexChat's JOIN and
    // messages.
    ASSERT_TRUE(waitUntil([&] { return observer.joins.contains(QStringLiteral("observer #anime")); }, 10000));

    // HexChat with a configuration of its own that skips the network list.
    TestUtil::TempDir cfg;
    // gui_slist_skip keeps HexChat from opening its network list, so it starts without user input.
    // The nicks give the expected "hexuser".
    cfg.write(QStringLiteral("hexchat.conf"),
              "gui_slist_skip = 1\nirc_nick1 = hexuser\nirc_nick2 = hexuser2\nirc_nick3 = hexuser3\n"
              "irc_user_name = hex\n");
    QProcess hex;
    hex.setProcessChannelMode(QProcess::MergedChannels);
    // "-d" points HexChat at the temporary configuration folder instead of the user's own.
    hex.start(program, {QStringLiteral("-a"), QStringLiteral("-d"), cfg.path()});
    ASSERT_TRUE(hex.waitForStarted(5000));
    // On scope exit, including an early ASSERT return, this guard terminates HexChat and kills it
    // after 5 s. It is declared after `hex`, so it runs before the QProcess is destroyed; the
    // comma expression kills, then waits.
    struct Stop {
        QProcess& p;
        ~Stop() {
            p.terminate();
            if (!p.waitForFinished(5000)) p.kill(), p.waitForFinished(5000);
        }
    } stop{hex};
    // The D-Bus service name appears once HexChat's interface is up; calls made before that have
    // no one to answer.
    ASSERT_TRUE(waitUntil(
        [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.hexchat.service")).value(); },
        30000));

    // The nickname is read from the configuration before any server connection.
    EXPECT_EQ(DdeGetNickname(QStringLiteral("HexChat")), QStringLiteral("hexuser"));
    ASSERT_TRUE(IrcClientLink::command(QStringLiteral("HexChat"), QStringLiteral("/server 127.0.0.1 %1").arg(ngircd.port())));
    // Joining only works once the server welcomed HexChat: ask until it is in.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each try checks for the JOIN first, then sends /join and waits 1.5 s. A /join sent
            // before the welcome is lost, so it is repeated for up to 40 s.
            if (observer.joins.contains(QStringLiteral("hexuser #anime"))) return true;
            IrcClientLink::command(QStringLiteral("HexChat"), QStringLiteral("/join #anime"));
            return waitUntil([&] { return observer.joins.contains(QStringLiteral("hexuser #anime")); }, 1500);
        },
        40000));
    QStringList channels;
    // HexChat reports its channels itself, unlike WeeChat, and here there is only #anime.
    DdeGetChannels(channels, QStringLiteral("HexChat"));
    EXPECT_EQ(channels, QStringList({QStringLiteral("#anime")}));

    SetDefaults();
    PlgOpt_IRCVideo_IRCDDE = QStringLiteral("HexChat");
    PlgOpt_IRCVideo_SendToCustomChannels = false; // the client's own channels
    PlgOpt_IRCVideo_IRCString4 = QStringLiteral("%WATCHING% %ANIME% %EP%/%EPTOTAL% %SORV%");
    AnimeFixture::LoadedList list;
    TPlgNowPlaying nowPlaying;
    TPlgIRCVideo video;
    // With custom channels off, the line goes to HexChat's joined channel, #anime.
    video.PluginEvent(EvIrcSendRequest, 101, 6, 1, QString(), QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return observer.raw.size() >= 1; }, 20000));
    EXPECT_TRUE(observer.raw[0].endsWith(QStringLiteral("PRIVMSG #anime :Watching: Show Name 6/12 Sorvane 2")))
        << observer.raw[0].toStdString();
    PlgOpt_IRCVideo_IRCUseMe = true;
    // The same send with use-me on must arrive as a CTCP ACTION.
    video.PluginEvent(EvIrcSendRequest, 101, 6, 1, QString(), QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return observer.raw.size() >= 2; }, 20000));
    EXPECT_TRUE(observer.raw[1].endsWith(QStringLiteral("PRIVMSG #anime :\001ACTION Watching: Show Name 6/12 Sorvane 2\001")))
        << observer.raw[1].toStdString();
    observer.client.close();
}
