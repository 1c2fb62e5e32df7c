// The IRC client link's back-ends: the WeeChat FIFO lines for the mIRC command forms, the server
// names of WeeChat's irc.conf, writing a real FIFO (only a live one owned by the user, never through
// a symbolic link), and the HexChat back-end against a fake of HexChat's D-Bus interface on the
// session bus; any other service name fails.
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IrcClientLink.h"
#include "support/FakeHexChat.h"
#include "support/TestUtil.h"

TEST(WeeChatFifoLink, MircFormsBecomeBufferCommands) {
    const QStringList servers{"net1", "net2"};
    const struct {
        QString command;
        QByteArray line;
    } cases[] = {
        {"/msg #a hi there", "irc.server.net1 */msg #a hi there"},
        {"/scon 2 /msg #a hi", "irc.server.net2 */msg #a hi"},
        {"/scon 3 /msg #a hi", ""},
        {"/scon 0 /msg #a hi", ""},
        {"/describe #a waves at you", "irc.net1.#a */me waves at you"},
        {"/scon 2 /describe ##b x", "irc.net2.##b */me x"},
        {"/nick me[5]", "irc.server.net1 */nick me[5]"},
        {"/msg #a one\r\ntwo\nthree", "irc.server.net1 */msg #a onetwothree"},
        // every channel of the server; the text's "$" never reaches WeeChat's evaluation
        {"/amsg Watching: A $channel ${sec.data.pw}", "irc.server.net1 */allchan -current /msg $channel Watching: A "
                                                      "${raw:$}channel ${raw:$}{sec.data.pw}"},
        {"/scon 2 /ame is watching", "irc.server.net2 */allchan -current /me is watching"},
        {"/amsg", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeeChatFifoLink::fifoLine(c.command, servers), c.line) << c.command.toStdString();
    EXPECT_EQ(WeeChatFifoLink::fifoLine("/msg #a hi", {}), QByteArray());
}

TEST(WeeChatFifoLink, ServerNamesComeFromTheServerSectionInFileOrder) {
    const QString conf = "[look]\nfoo.bar = on\n[server_default]\nnicks = \"x\"\n"
                         "[server]\nzeta.addresses = \"a/1\"\nzeta.nicks = \"n\"\n# comment\nalpha.addresses = \"b/2\"\n"
                         "[other]\nbeta.addresses = \"c\"\n";
    EXPECT_EQ(WeeChatFifoLink::serverNames(conf), QStringList({"zeta", "alpha"}));
}

namespace {

// A FIFO with a reader, as WeeChat's fifo plug-in keeps it.
struct ReadFifo {
    QByteArray path;
    int fd = -1;
    explicit ReadFifo(const QString& p) : path(QFile::encodeName(p)) {
        if (mkfifo(path.constData(), 0600) == 0) fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    }
    ~ReadFifo() {
        if (fd >= 0) ::close(fd);
    }
    QByteArray read() const {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
};

} // namespace

TEST(WeeChatFifoLink, WritesOneLineToTheLiveFifoOnly) {
    TestUtil::TempDir runtime, config, elsewhere;
    TestUtil::ScopedEnv r("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    TestUtil::ScopedEnv c("XDG_CONFIG_HOME", config.path().toUtf8());
    ASSERT_TRUE(QDir().mkpath(runtime.path() + "/weechat"));
    ASSERT_TRUE(QDir().mkpath(config.path() + "/weechat"));
    config.write("weechat/irc.conf", "[server]\nlocal.addresses = \"127.0.0.1/6667\"\n");

    // No FIFO at all: the command fails.
    EXPECT_FALSE(IrcClientLink::command("WeeChat", "/msg #a hi"));

    // A FIFO of a WeeChat that ended (no reader), and a link to another user's pipe.
    const QByteArray stale = QFile::encodeName(runtime.path() + "/weechat/weechat_fifo_1");
    ASSERT_EQ(mkfifo(stale.constData(), 0600), 0);
    ReadFifo foreign(elsewhere.path() + "/pipe");
    ASSERT_GE(foreign.fd, 0);
    ASSERT_EQ(symlink(foreign.path.constData(), QFile::encodeName(runtime.path() + "/weechat/weechat_fifo_2").constData()), 0);
    EXPECT_FALSE(IrcClientLink::command("WeeChat", "/msg #a hi"));
    EXPECT_EQ(foreign.read(), QByteArray());

    ReadFifo live(runtime.path() + "/weechat/weechat_fifo_3");
    ASSERT_GE(live.fd, 0);
    EXPECT_TRUE(IrcClientLink::command("WeeChat", "/msg #a Show\nName /quit"));
    EXPECT_EQ(live.read(), "irc.server.local */msg #a ShowName /quit\n");
    EXPECT_TRUE(IrcClientLink::command("WeeChat", "/describe #a waves"));
    EXPECT_EQ(live.read(), "irc.local.#a */me waves\n");
    EXPECT_EQ(foreign.read(), QByteArray());

    // Nick and channels cannot be asked through a FIFO.
    EXPECT_EQ(IrcClientLink::nick("WeeChat"), "");
    EXPECT_TRUE(IrcClientLink::channels("WeeChat").isEmpty());
}

TEST(IrcClientLinkChoice, OtherServiceNamesFail) {
    for (const char* name : {"mIRC", "", "xchat"}) {
        EXPECT_EQ(IrcClientLink::backendFor(name), nullptr) << name;
        EXPECT_FALSE(IrcClientLink::command(name, "/msg #a hi")) << name;
        EXPECT_EQ(IrcClientLink::nick(name), "") << name;
    }
}

TEST(HexChatLink, CommandsNickAndChannelsOverDBus) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    FakeHexChat hex;
    ASSERT_TRUE(hex.start());
    hex.tabs = {{1, "irc.one", ""},         {2, "irc.one", "#x"}, {1, "irc.off", "", false},
                {1, "irc.two", ""},         {2, "irc.two", "#y"}, {3, "irc.two", "bob"}};

    EXPECT_EQ(IrcClientLink::nick("HexChat"), "hexuser");
    EXPECT_EQ(IrcClientLink::channels("HexChat"), QStringList({"#x", "#y"}));

    hex.current = 2;
    EXPECT_TRUE(IrcClientLink::command("HexChat", "/msg #x hello\nthere"));
    // The second connected server is irc.two (irc.off is not connected).
    EXPECT_TRUE(IrcClientLink::command("HexChat", "/scon 2 /msg #y hi"));
    EXPECT_TRUE(IrcClientLink::command("HexChat", "/describe #y waves"));
    EXPECT_FALSE(IrcClientLink::command("HexChat", "/scon 3 /msg #y hi"));
    ASSERT_EQ(hex.ran.size(), 3);
    EXPECT_EQ(hex.ran[0].command, "msg #x hellothere");
    EXPECT_EQ(hex.ran[1].command, "msg #y hi");
    EXPECT_EQ(hex.ran[1].server, "irc.two");
    EXPECT_EQ(hex.ran[2].command, "me waves");
    EXPECT_EQ(hex.ran[2].channel, "#y");
    EXPECT_EQ(hex.connects, hex.disconnects);
}

// A channel or nick the client names that would not show as one line as it stands (a line break,
// a control or a bidirectional character in it) is left out: a menu never shows a forged line,
// nor one name while the command names another.
TEST(HexChatLink, NamesThatWouldNotShowAsTheyStandAreLeftOut) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    FakeHexChat hex;
    ASSERT_TRUE(hex.start());
    hex.tabs = {{1, "irc.one", ""},
                {2, "irc.one", "#ok"},
                {2, "irc.one", "#a\rb"},
                {2, "irc.one", QString("#anime") + QChar(0x202E) + "reversed"},
                {2, "irc.one", QString("#x") + QChar(0x2028) + "y"},
                {2, "irc.one", "#Ünïcode"}};
    EXPECT_EQ(IrcClientLink::channels("HexChat"), QStringList({"#ok", "#Ünïcode"}));
    hex.nick = QString("me") + QChar(0x2029) + "<op> hi";
    EXPECT_EQ(IrcClientLink::nick("HexChat"), "");
}
