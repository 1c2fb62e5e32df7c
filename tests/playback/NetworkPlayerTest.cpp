// The network player on real loopback UDP: what a datagram carries, which senders count, what the
// receiving copy shows as the "17#" player, and exactly which datagrams the sending copy sends.
// Every socket is on an ephemeral port (the receive port setting "0" lets the system choose).
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>

#include "core/PluginsEngine.h"
#include "core/Scramblers.h"
#include "core/Settings.h"
#include "playback/PluginNetworkPlayer.h"
#include "playback/PluginNowPlaying.h"
#include "playback/players.h"
#include "support/FakePlatformProcesses.h"
#include "support/FakePlatformWindows.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// Tests the network player plug-in over loopback UDP. Free tests cover which source addresses
// count, how NetworkMediaFromDatagram reads a scrambled or plain datagram, and how
// CleanNetworkName cleans and cuts a name. The fixture binds a peer socket as the send target. The
// tests load TPlgNetworkPlayer, send engine events or deliver datagrams, and compare
// NetworkFilename, what GetPlayingMedia reports for the "17#" player and the texts the peer got.
// kSuffix follows every media name the receiving side shows.
const QString kSuffix = " - Sorvane Network Player";

// Builds the datagram a sending copy emits around the info prefix, name and kSuffix; the key and
// the values derived from it vary per call, and the receiver must decode it without being told
// them.
QByteArray scrambled(const QString& name, quint8 key = 0x5A) {
    QByteArray out;
    ScrambleNetPayload(out, key, quint8(key + 1), quint8(key * 3), 0xFF, "SorvaneNetworkInfo:" + name + kSuffix);
    return out;
}

// Inverse of scrambled() for the peer's checks: returns the whole text, prefix and suffix
// included.
QString unscrambled(const QByteArray& datagram) {
    QString text;
    UnscrambleNetPayload(datagram, text);
    return text;
}

TEST(NetworkPlayerSource, OnlyThisMachineAndTheLocalNetworkCount) {
    // Loopback, 10/8, 172.16/12, 192.168/16, 169.254/16, fe80::/10 and fc00::/7 are accepted, and
    // an IPv4-mapped address is judged by its IPv4 part. Public, 100.64, unspecified and broadcast
    // addresses are refused.
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"127.0.0.1", true},        {"127.255.0.9", true},      {"10.1.2.3", true},
        {"172.16.0.1", true},       {"172.31.255.254", true},   {"172.15.0.1", false},
        {"172.32.0.1", false},      {"192.168.1.20", true},     {"192.169.1.20", false},
        {"169.254.10.1", true},     {"8.8.8.8", false},         {"100.64.0.1", false},
        {"0.0.0.0", false},         {"255.255.255.255", false}, {"::1", true},
        {"fe80::1", true},          {"febf::1", true},          {"fec0::1", false},
        {"fc00::1", true},          {"fd12:3456::1", true},     {"2001:db8::1", false},
        {"::ffff:192.168.0.4", true}, {"::ffff:8.8.4.4", false}, {"::", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QHostAddress a(QString::fromLatin1(c.address));
        ASSERT_FALSE(a.isNull());
        EXPECT_EQ(IsLocalNetworkSource(a), c.accepted);
    }
    // A null address is refused.
    EXPECT_FALSE(IsLocalNetworkSource(QHostAddress()));
}

TEST(NetworkPlayerDatagram, ReadsNamesAndNeverAFolder) {
    // Longer than the cap, to check below that the cut keeps the start of the name.
    const QString longName = QString(400, 'a') + ".mkv";
    // Only the last path part survives, with either slash, and control characters go. "%STOP%"
    // anywhere or an empty name gives nothing, as does any datagram that is neither scrambled info
    // nor starts with the plain marker.
    const struct {
        const char* name;
        QByteArray datagram;
        QString media;
    } cases[] = {
        {"scrambled name", scrambled("Show - 01.mkv"), "Show - 01.mkv" + kSuffix},
        {"other keys", scrambled("Show - 01.mkv", 0), "Show - 01.mkv" + kSuffix},
        {"slash path", scrambled("/x/y/Show - 01.mkv"), "Show - 01.mkv" + kSuffix},
        {"backslash path", scrambled("C:\\Anime\\Show - 02.mkv"), "Show - 02.mkv" + kSuffix},
        {"control characters", scrambled(QString("Sh\x01ow\n - 03\x7f.mkv\t")), "Show - 03.mkv" + kSuffix},
        {"stop", scrambled("%STOP%"), ""},
        {"stop inside a name", scrambled("a%STOP%b.mkv"), ""},
        {"no name", scrambled(""), ""},
        {"only a folder", scrambled("/x/y/"), ""},
        {"five bytes", "\x01\x02\x03\x04\x05", ""},
        {"foreign text", "hello there, not for you", ""},
        {"plain path", "SORV#VPLAYER#http://host/dir/Show - 04.mkv", "Show - 04.mkv" + kSuffix},
        {"plain name", "SORV#VPLAYER#Show - 05.mkv", "Show - 05.mkv" + kSuffix},
        {"plain backslashes", "SORV#VPLAYER#D:\\x\\Show - 06.mkv", "Show - 06.mkv" + kSuffix},
        {"plain marker only", "SORV#VPLAYER#", ""},
        {"plain stop", "SORV#VPLAYER#%STOP%", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkMediaFromDatagram(c.datagram), c.media);
    }
    const QString capped = NetworkMediaFromDatagram(scrambled("/far/away/" + longName));
    // The result is exactly MaxNetworkNameLength long, suffix included.
    EXPECT_EQ(capped.size(), MaxNetworkNameLength);
    EXPECT_TRUE(capped.startsWith("aaaa"));

    // The cut never leaves half of a character beyond U+FFFF; a lone half is dropped.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QChar high = smile[0];
    // The cut falls after 300 units. With 299 'a's the pair would straddle it, so the whole
    // character goes; with 298 it fits and 'b' is cut. A high half before a letter and a trailing
    // low half are both dropped.
    const struct {
        QString name;
        QString cleaned;
    } cuts[] = {
        {QString(299, 'a') + smile, QString(299, 'a')},
        {QString(298, 'a') + smile + "b", QString(298, 'a') + smile},
        {"x" + smile + "y", "x" + smile + "y"},
        {QString("x") + high + "y" + smile[1], "xy"},
    };
    for (const auto& c : cuts) {
        const QString out = CleanNetworkName(c.name);
        EXPECT_EQ(out, c.cleaned) << c.name.size();
        EXPECT_LE(out.size(), MaxNetworkNameLength);
        // A lone half turns into U+FFFD when converted to UTF-8, so its absence shows none was
        // kept.
        EXPECT_FALSE(out.toUtf8().contains("\xEF\xBF\xBD")) << "no half pair survives";
    }
}

class NetworkPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        recorder.load(PlugLogging);
        nowPlaying = std::make_unique<TPlgNowPlaying>();
        // The peer takes an ephemeral loopback port, written into the send port setting so the
        // plug-in's datagrams reach it.
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
        PlgOpt_NetworkPlayer_TCPSendHost = "127.0.0.1";
        PlgOpt_NetworkPlayer_TCPSendPort = QString::number(peer.localPort());
        // "0" lets the system choose; tests read the port back from SocketReceive.
        PlgOpt_NetworkPlayer_TCPReceivePort = "0";
    }
    void TearDown() override {
        plugin.reset();
        nowPlaying.reset();
        // The options the tests changed are reset, so they don't reach later tests.
        SetDefaults();
    }

    // The texts of the datagrams the peer received, waiting until `count` arrived, then a little
    // longer for any that should not come.
    QStringList peerTexts(int count) {
        QStringList texts;
        auto drain = [&] {
            while (peer.hasPendingDatagrams()) texts << unscrambled(peer.receiveDatagram().data());
        };
        // The wait's result is ignored, so a timeout just returns fewer texts. The later pump and
        // second drain make an extra datagram show up as a wrong count.
        TestUtil::waitUntil([&] {
            drain();
            return texts.size() >= count;
        });
        TestUtil::pumpEvents(100);
        drain();
        return texts;
    }
    // Sends a datagram from loopback to the plug-in's receiving socket and waits until it was read.
    void deliver(const QByteArray& datagram) {
        QUdpSocket sender;
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, plugin->SocketReceive->localPort()),
                  datagram.size());
        // Waits until the socket has nothing left and NetworkFilename equals the decoded name. A
        // datagram decoding to the name already shown passes at once.
        ASSERT_TRUE(TestUtil::waitUntil([&] {
            return plugin->SocketReceive->bytesAvailable() == 0 && !plugin->SocketReceive->hasPendingDatagrams() &&
                   delivered(datagram);
        }));
    }
    bool delivered(const QByteArray& datagram) const {
        return plugin->NetworkFilename == NetworkMediaFromDatagram(datagram);
    }

    RecordingPlugins recorder{{PlugLogging}};
    std::unique_ptr<TPlgNowPlaying> nowPlaying;
    std::unique_ptr<TPlgNetworkPlayer> plugin;
    QUdpSocket peer;
};

TEST_F(NetworkPlayer, RoundTripShowsTheNameAsThe17PlayerAndStopClearsIt) {
    PlgOpt_NetworkPlayer_TCPIPReceive = true;
    PlgOpt_NetworkPlayer_TCPIPSend = true;
    plugin = std::make_unique<TPlgNetworkPlayer>();
    EXPECT_TRUE(PlgNetworkPlayerLoaded);
    ASSERT_EQ(plugin->SocketReceive->state(), QAbstractSocket::BoundState);
    // The copy talks to itself: its own receiving socket is the send target.
    PlgOpt_NetworkPlayer_TCPSendPort = QString::number(plugin->SocketReceive->localPort());

    // The third string is the file name; with sending on, the copy sends it and receives it again.
    SendEvent(EvMediaDetected, 0, 0, 0, "Show", "01", "Show - 01.mkv");
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !plugin->NetworkFilename.isEmpty(); }));
    EXPECT_EQ(plugin->NetworkFilename, "Show - 01.mkv" + kSuffix);

    FakePlatformProcesses procs;
    FakePlatformWindows wins;
    PlgOpt_Recognition_UsePlayer = true;
    // The player list holds only the network entry, so the media can only come from
    // NetworkFilename.
    PlgRecognitionPlayers = {"17# < Network Player >"};
    QString media;
    GetPlayingMedia(media);
    EXPECT_EQ(media, "Show - 01.mkv" + kSuffix);

    // EvNoMedia sends the stop text, which clears NetworkFilename on receipt, and GetPlayingMedia
    // then reports NoPlayersFound.
    SendEventCode(EvNoMedia);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return plugin->NetworkFilename.isEmpty(); }));
    GetPlayingMedia(media);
    EXPECT_EQ(media, QLatin1String(NoPlayersFound));
}

TEST_F(NetworkPlayer, AReceivedPathNeverNamesALocalFolder) {
    // The sender's folder exists here too: the received path must still not lead to it.
    TestUtil::TempDir dir;
    const QString path = dir.write("x/y/Show - 01.mkv", "");
    PlgOpt_NetworkPlayer_TCPIPReceive = true;
    plugin = std::make_unique<TPlgNetworkPlayer>();
    FakePlatformProcesses procs;
    FakePlatformWindows wins;
    PlgOpt_Recognition_UsePlayer = true;
    PlgRecognitionPlayers = {"17# < Network Player >"};
    // Both the scrambled form and the plain marker form carry a full path that exists here, and
    // only the file name may come through.
    for (const QByteArray& datagram : {scrambled(path), ("SORV#VPLAYER#" + path).toLatin1()}) {
        deliver(datagram);
        QString media;
        GetPlayingMedia(media);
        EXPECT_EQ(media, "Show - 01.mkv" + kSuffix);
        // A stop after each, so the next delivery waits for a real change of name.
        deliver(scrambled("%STOP%"));
    }
}

TEST_F(NetworkPlayer, ReceivingOffChangesNothing) {
    PlgOpt_NetworkPlayer_TCPIPReceive = true;
    plugin = std::make_unique<TPlgNetworkPlayer>();
    deliver(scrambled("Show - 07.mkv"));
    EXPECT_EQ(plugin->NetworkFilename, "Show - 07.mkv" + kSuffix);

    PlgOpt_NetworkPlayer_TCPIPReceive = false;
    QUdpSocket sender;
    sender.writeDatagram(scrambled("%STOP%"), QHostAddress::LocalHost, plugin->SocketReceive->localPort());
    // With receiving off the datagram is still read from the socket, but the stop is not applied.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !plugin->SocketReceive->hasPendingDatagrams(); }));
    TestUtil::pumpEvents(50);
    EXPECT_EQ(plugin->NetworkFilename, "Show - 07.mkv" + kSuffix);

    // Player detection ignores the name while receiving is off.
    FakePlatformProcesses procs;
    FakePlatformWindows wins;
    PlgOpt_Recognition_UsePlayer = true;
    PlgRecognitionPlayers = {"17# < Network Player >"};
    QString media;
    GetPlayingMedia(media);
    EXPECT_EQ(media, QLatin1String(NoPlayersFound));
}

TEST_F(NetworkPlayer, SavedSettingsStartAndStopListening) {
    plugin = std::make_unique<TPlgNetworkPlayer>();
    // Receiving is off by default; the state check right after EvSettingsSaved shows the socket is
    // bound within that call.
    EXPECT_EQ(plugin->SocketReceive->state(), QAbstractSocket::UnconnectedState);
    PlgOpt_NetworkPlayer_TCPIPReceive = true;
    SendEvent(EvSettingsSaved, 0, 0, 0, "1", {}, {});
    ASSERT_EQ(plugin->SocketReceive->state(), QAbstractSocket::BoundState);
    deliver(scrambled("Show - 08.mkv"));
    EXPECT_EQ(plugin->NetworkFilename, "Show - 08.mkv" + kSuffix);
    PlgOpt_NetworkPlayer_TCPIPReceive = false;
    SendEvent(EvSettingsSaved, 0, 0, 0, "1", {}, {});
    EXPECT_EQ(plugin->SocketReceive->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(NetworkPlayer, SendsOneDatagramPerMediaEvent) {
    nowPlaying->NowPlaySet.PlayingFile = "Show - 09.mkv";
    PlgOpt_NetworkPlayer_TCPIPSend = true;
    plugin = std::make_unique<TPlgNetworkPlayer>(); // a playing file is announced at once
    SendEventCode(EvNoMedia);
    SendEvent(EvMediaNotRecognised, 0, 0, 0, "Unknown.mkv", {}, {});
    SendEventCode(EvMediaClosed);
    SendEvent(EvMediaNotInList, 10, 0, 0, "Show", {}, "Show - 10.mkv");
    SendEventCode(EvNoMedia);
    const auto info = [](const QString& t) { return "SorvaneNetworkInfo:" + t + kSuffix; };
    const QString stop = info("%STOP%");
    // The name announced at load comes first. EvNoMedia, EvMediaNotRecognised and EvMediaClosed
    // each send stop, and EvMediaNotInList sends its third string, the file name.
    EXPECT_EQ(peerTexts(6), (QStringList{info("Show - 09.mkv"), stop, stop, stop, info("Show - 10.mkv"), stop}));

    // Sending off: media events send nothing, but leaving with a playing file still says stop.
    PlgOpt_NetworkPlayer_TCPIPSend = false;
    SendEventCode(EvNoMedia);
    // This only gives now playing a file, so with sending off the one stop at unloading is all the
    // peer receives.
    SendEvent(EvMediaDetected, 0, 0, 0, "Show", "11", "Show - 11.mkv");
    ASSERT_FALSE(nowPlaying->NowPlaySet.PlayingFile.isEmpty());
    plugin.reset();
    EXPECT_FALSE(PlgNetworkPlayerLoaded);
    EXPECT_EQ(peerTexts(1), QStringList{stop});
}

TEST_F(NetworkPlayer, NothingPlayingMeansNothingSentAtStartOrEnd) {
    PlgOpt_NetworkPlayer_TCPIPSend = true;
    plugin = std::make_unique<TPlgNetworkPlayer>();
    plugin.reset();
    // With a count of 0 the wait ends at once, and the short pump after it still catches anything
    // late.
    EXPECT_TRUE(peerTexts(0).isEmpty());
}

TEST_F(NetworkPlayer, TheEngineSwitchesItOnAndOffWithItsSignals) {
    recorder.clear();
    // Loading this way sends SigPluginLoaded to the recorder, naming this plug-in.
    TogglePlugin(PlugNetworkPlayer);
    ASSERT_TRUE(PlgNetworkPlayerLoaded);
    ASSERT_NE(PlgNetworkPlayer, nullptr);
    ASSERT_EQ(recorder.receivers(SigPluginLoaded, RecordingPlugins::Signal).size(), 1);
    EXPECT_EQ(recorder.calls().last().plug, PlugNetworkPlayer);
    TogglePlugin(PlugNetworkPlayer);
    // The second toggle retires the plug-in; the global pointer is checked after
    // FreeRetiredPlugins frees it.
    FreeRetiredPlugins();
    EXPECT_FALSE(PlgNetworkPlayerLoaded);
    EXPECT_EQ(PlgNetworkPlayer, nullptr);
    EXPECT_EQ(recorder.receivers(SigPluginUnloaded, RecordingPlugins::Signal).size(), 1);
}

} // namespace
