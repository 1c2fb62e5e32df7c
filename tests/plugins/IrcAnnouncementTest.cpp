// The IRC announcements against a recording IRC client link: the sending rules (channel text,
// channel lists, use-me, multi-server, deleted characters, the product text, the clipboard copy),
// the nick filter and nick change, the line's tokens and the re-watching rule, the count-down,
// the song poll over scripted processes and windows and over music players on a private session
// bus, the audio line and its music-service lookup
// against a loopback fake, and the DDE helpers.
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/PluginTable.h"
#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/WholeText.h"
#include "platform/IrcClientLink.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginIRCAudio.h"
#include "plugins/PluginIRCVideo.h"
#include "plugins/PluginCheats.h"
#include "plugins/PluginSysInfo.h"
#include "ui/AnimeDataWindow_unit.h"
#include "ui/main.h"
#include "support/CoreHarness.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/FakePlatformProcesses.h"
#include "support/FakePlatformWindows.h"
#include "support/RecordingIrcLink.h"
#include "support/TestUtil.h"

namespace {

using RecordingLink = RecordingIrcLink;

IrcSendRules rules() {
    IrcSendRules r;
    r.service = QStringLiteral("Rec");
    r.customChannels = true;
    r.channels = QStringLiteral("myanimelist");
    r.product = QStringLiteral("Sorvane 2");
    r.serverCount = 2;
    return r;
}

const QString Line = QStringLiteral("/msg %CHAN% Watching: Show 3/12 Sorvane 2");

} // namespace

TEST(IrcSendingRules, ChannelsUseMeMultiServerAndDeletedCharacters) {
    struct Case {
        const char* name;
        QString line;
        QString channel;
        std::function<void(IrcSendRules&)> tweak;
        QStringList expected;
    };
    const Case cases[] = {
        {"menu caption with hot-key ampersand", Line, "&#anime", nullptr, {"/msg #anime Watching: Show 3/12 Sorvane 2"}},
        {"channel text without #", Line, "anime", nullptr, {}},
        {"a lone #", Line, "#", nullptr, {}},
        {"double-# channel stays whole", Line, "##anime", nullptr, {"/msg ##anime Watching: Show 3/12 Sorvane 2"}},
        {"custom list trimmed, empty pieces dropped, # added", Line, "",
         [](IrcSendRules& r) { r.channels = QStringLiteral(" a ;;#b; "); },
         {"/msg #a Watching: Show 3/12 Sorvane 2", "/msg #b Watching: Show 3/12 Sorvane 2"}},
        {"use-me", Line, "#x", [](IrcSendRules& r) { r.useMe = true; }, {"/describe #x Watching: Show 3/12 Sorvane 2"}},
        {"multi-server, servers outer and channels inner", Line, "",
         [](IrcSendRules& r) {
             r.multiServer = true;
             r.channels = QStringLiteral("a;b");
         },
         {"/scon 1 /msg #a Watching: Show 3/12 Sorvane 2", "/scon 1 /msg #b Watching: Show 3/12 Sorvane 2",
          "/scon 2 /msg #a Watching: Show 3/12 Sorvane 2", "/scon 2 /msg #b Watching: Show 3/12 Sorvane 2"}},
        {"multi-server count 0 sends nothing", Line, "#a",
         [](IrcSendRules& r) {
             r.multiServer = true;
             r.serverCount = 0;
         },
         {}},
        {"| and \\ deleted, template's own included", "/msg %CHAN% A|B\\C | Sorvane 2", "#a", nullptr,
         {"/msg #a ABC  Sorvane 2"}},
        {"product text appended when missing", "/msg %CHAN% plain", "#a", nullptr,
         {QStringLiteral("/msg #a plain \u00032\u0002Sorvane 2")}},
        {"empty custom list sends nothing", Line, "", [](IrcSendRules& r) { r.channels = QStringLiteral(" ; "); }, {}},
    };
    for (const Case& c : cases) {
        RecordingLink link;
        IrcSendRules r = rules();
        if (c.tweak) c.tweak(r);
        IrcSendLine(c.line, r, false, c.channel);
        EXPECT_EQ(link.commands, c.expected) << c.name;
    }
}

TEST(IrcSendingRules, ClientChannelsAreAskedOnlyWithoutACustomList) {
    RecordingLink link;
    link.channelAnswer = {"#one", "two"};
    IrcSendRules r = rules();
    r.customChannels = false;
    IrcSendLine(Line, r, false, QString());
    EXPECT_EQ(link.commands, QStringList({"/msg #one Watching: Show 3/12 Sorvane 2", "/msg #two Watching: Show 3/12 Sorvane 2"}));

    // A client that names no channel gets nothing.
    link.commands.clear();
    link.channelAnswer.clear();
    EXPECT_EQ(IrcSendLine(Line, r, false, QString()), IrcComposed::NoChannel);
    EXPECT_TRUE(link.commands.isEmpty());
}

// A client that cannot name its channels but can send to all of them (WeeChat) gets one command
// per server instead of none; one that names them gets one per channel.
TEST(IrcSendingRules, EveryJoinedChannelThroughAClientThatCannotNameThem) {
    const struct {
        const char* name;
        std::function<void(IrcSendRules&)> tweak;
        QStringList expected;
    } cases[] = {
        {"message", nullptr, {"/amsg Watching: Show 3/12 Sorvane 2"}},
        {"use-me", [](IrcSendRules& r) { r.useMe = true; }, {"/ame Watching: Show 3/12 Sorvane 2"}},
        {"multi-server", [](IrcSendRules& r) { r.multiServer = true; },
         {"/scon 1 /amsg Watching: Show 3/12 Sorvane 2", "/scon 2 /amsg Watching: Show 3/12 Sorvane 2"}},
    };
    for (const auto& c : cases) {
        RecordingLink link;
        link.everyChannel = true;
        IrcSendRules r = rules();
        r.customChannels = false;
        if (c.tweak) c.tweak(r);
        EXPECT_EQ(IrcSendLine(Line, r, false, QString()), IrcComposed::Send) << c.name;
        EXPECT_EQ(link.commands, c.expected) << c.name;
    }
    RecordingLink link;
    link.everyChannel = true;
    link.channelAnswer = {"#named"};
    IrcSendRules r = rules();
    r.customChannels = false;
    IrcSendLine(Line, r, false, QString());
    EXPECT_EQ(link.commands, QStringList{"/msg #named Watching: Show 3/12 Sorvane 2"});
}

TEST(IrcSendingRules, CopyHoldsNoCommandAndSendsNothing) {
    RecordingLink link;
    IrcSendRules r = rules();
    r.useMe = true;
    r.customChannels = false; // no channel at all: a copy still goes on
    EXPECT_EQ(IrcSendLine("/msg %CHAN% Watching: A|B Sorvane 2", r, true, QString()), IrcComposed::Copy);
    EXPECT_TRUE(link.commands.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Watching: AB Sorvane 2");
}

TEST(IrcNick, CleanNickKeepsTheNickSetAndReplacesEverythingElse) {
    const struct {
        QString in, out;
    } cases[] = {
        {"me[5_Show Name.S2]", "me[5_Show_Name_S2]"},
        {"a\\b`c-d^e{f|g}", "a\\b`c-d^e{f|g}"},
        {QStringLiteral("Café 🎬!"), "Caf____"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QString n = c.in;
        CleanNick(n);
        EXPECT_EQ(n, c.out) << c.in.toStdString();
    }
}

TEST(IrcClientLinkRules, LineBreaksAndNicksAreCleanedBeforeTheClientSeesThem) {
    RecordingLink link;
    DdePokeText("Rec", "COMMAND", QString::fromUtf8("/msg #a one\r\ntwo\0three", 24));
    DdeSetNick(QStringLiteral("bad nick\n/quit"), "Rec");
    DdePokeText("Rec", "OTHER", "/msg #a not a command topic");
    EXPECT_EQ(link.commands, QStringList({"/msg #a onetwothree", "/nick badnickquit"}));
}

TEST(IrcClientLinkRules, DdeHelpersAnswerAndFailSilently) {
    RecordingLink link;
    link.nickAnswer = "someone";
    link.channelAnswer = {" #a ", "", "#b"};
    QStringList channels{"stale"};
    DdeGetChannels(channels, "Rec");
    EXPECT_EQ(channels, QStringList({"#a", "#b"}));
    EXPECT_EQ(TestDdeConnection("Rec"), "DDE Connection Succesful");
    link.nickAnswer.clear();
    EXPECT_TRUE(TestDdeConnection("Rec").startsWith("DDE Connection FAILED!"));

    // The default service name has no client here: nothing is sent and nothing answers.
    DdePokeText("mIRC", "COMMAND", "/msg #a x");
    DdeGetChannels(channels, "mIRC");
    EXPECT_TRUE(channels.isEmpty());
    EXPECT_EQ(DdeGetNickname("mIRC"), "");
    EXPECT_EQ(link.commands.size(), 0);
}

// ---- the IRC video plug-in --------------------------------------------------------------------

namespace {

class IrcVideo : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        PlgOpt_IRCVideo_IRCDDE = "Rec";
        PlgOpt_IRCVideo_IRCString4 = "%WATCHING% %ANIME% %EP%/%EPTOTAL% %SCORE% %VIEWERS% %URL% %SORV%";
        plugin = std::make_unique<TPlgIRCVideo>();
        nowPlaying = std::make_unique<TPlgNowPlaying>();
    }
    void TearDown() override {
        plugin.reset();
        nowPlaying.reset();
    }
    void play(int id, int ep, int totalPlays = 0) {
        nowPlaying->NowPlaySet.MyAnimeDB = id;
        nowPlaying->NowPlaySet.Ep = ep;
        nowPlaying->NowPlaySet.TotalPlays = totalPlays;
        nowPlaying->NowPlaySet.Viewers = 7;
    }
    void event(int ev, int v1, int v2, int v3 = 0, const QString& st1 = {}, const QString& st2 = {}) {
        plugin->PluginEvent(ev, v1, v2, v3, st1, st2, QString());
    }
    void tick(int n) {
        for (int i = 0; i < n; ++i) plugin->TimerIRCVTimer();
    }

    RecordingLink link;
    AnimeFixture::LoadedList list;
    std::unique_ptr<TPlgNowPlaying> nowPlaying;
    std::unique_ptr<TPlgIRCVideo> plugin;
};

} // namespace

TEST_F(IrcVideo, LineTokensAndTheReWatchingRule) {
    list.entry(101).my_score = 8;
    play(101, 6, 40);
    event(EvIrcSendRequest, 101, 6, 1, "#a");
    ASSERT_EQ(link.commands.size(), 1);
    EXPECT_EQ(link.commands[0], "/msg #a Watching: Show Name 6/12 8 7 " + IrcAnimePageText(101) + " Sorvane 2");

    // Completed entries are announced as re-watching, except the one just set to completed.
    link.commands.clear();
    event(EvIrcSendRequest, 102, 3, 1, "#a"); // Kanon, status 2, not playing
    event(EvStatusUpdated, 102, 2);
    event(EvIrcSendRequest, 102, 3, 1, "#a");
    ASSERT_EQ(link.commands.size(), 2);
    EXPECT_TRUE(link.commands[0].startsWith("/msg #a Re-Watching Kanon 3/24 ? ? ")) << link.commands[0].toStdString();
    EXPECT_TRUE(link.commands[1].startsWith("/msg #a Watching: Kanon")) << link.commands[1].toStdString();

    // The name override and the unknown length; an anime outside the list gives no line.
    link.commands.clear();
    plugin->SetNameCheat(105, "Other Name");
    event(EvIrcSendRequest, 105, 41, 1, "#a");
    event(EvIrcSendRequest, 999, 1, 1, "#a");
    ASSERT_EQ(link.commands.size(), 1);
    EXPECT_TRUE(link.commands[0].startsWith("/msg #a Watching: Other Name 41/? ")) << link.commands[0].toStdString();
}

TEST_F(IrcVideo, CountDownSendsAtZeroOnlyForTheAnimeStillPlaying) {
    PlgOpt_IRCVideo_IRCVideoChannels = "a";
    PlgOpt_IRCVideo_IRCVBroadcastDelay = 15;
    play(101, 6);
    event(EvIrcSendRequest, 101, 6, 0);
    EXPECT_TRUE(plugin->TimerIRCV.isActive());
    tick(14);
    EXPECT_TRUE(link.commands.isEmpty());
    tick(1);
    EXPECT_EQ(link.commands.size(), 1);
    EXPECT_FALSE(plugin->TimerIRCV.isActive());

    // Another anime plays by the end: nothing goes out.
    link.commands.clear();
    event(EvIrcSendRequest, 101, 6, 0);
    play(102, 1);
    tick(15);
    EXPECT_TRUE(link.commands.isEmpty());
    EXPECT_FALSE(plugin->TimerIRCV.isActive());

    // The cancel (8032) stops a running count-down.
    play(101, 6);
    event(EvIrcSendRequest, 101, 6, 0);
    event(EvIrcChatRequest, 0, 0);
    EXPECT_FALSE(plugin->TimerIRCV.isActive());
}

TEST_F(IrcVideo, CountDownDelayBelowOneIsReadAsOne) {
    PlgOpt_IRCVideo_IRCVideoChannels = "a";
    play(101, 6);
    for (int delay : {0, -5}) {
        link.commands.clear();
        PlgOpt_IRCVideo_IRCVBroadcastDelay = delay;
        event(EvIrcSendRequest, 101, 6, 0);
        tick(1);
        EXPECT_EQ(link.commands.size(), 1) << delay;
        EXPECT_FALSE(plugin->TimerIRCV.isActive()) << delay;
    }
    // A delay the settings window does not offer still sends only when the count reaches 0.
    link.commands.clear();
    PlgOpt_IRCVideo_IRCVBroadcastDelay = 150;
    event(EvIrcSendRequest, 101, 6, 0);
    tick(149);
    EXPECT_TRUE(link.commands.isEmpty());
    tick(1);
    EXPECT_EQ(link.commands.size(), 1);
}

TEST_F(IrcVideo, AutomaticScheduleFollowsTheEpisodeRules) {
    PlgOpt_IRCVideo_IRCOpt = true;
    PlgOpt_NowPlaying_DisableExtendedInfo = false;
    const struct {
        int ep;
        bool raw;
        QString genres;
        bool scheduled;
    } cases[] = {
        {6, false, "", true},            // watched 5: the next episode
        {5, false, "", false},           // already watched
        {8, false, "", false},           // skips episodes
        {6, true, "", false},            // raw release
        {6, false, "Action, Hentai", false},
    };
    for (const auto& c : cases) {
        plugin->TimerIRCV.stop();
        play(101, c.ep);
        nowPlaying->NowPlaySet.IsRaw = c.raw;
        nowPlaying->NowPlayLiveInfo.Genres = c.genres;
        event(EvFullMediaLoaded, 0, 101);
        EXPECT_EQ(plugin->TimerIRCV.isActive(), c.scheduled) << c.ep << c.raw << c.genres.toStdString();
    }
    // The other trigger belongs to the other setting.
    plugin->TimerIRCV.stop();
    play(101, 6);
    nowPlaying->NowPlaySet.IsRaw = false;
    nowPlaying->NowPlayLiveInfo.Genres.clear();
    event(EvLivePlayGathered, 0, 0, 0, "0", "101");
    EXPECT_FALSE(plugin->TimerIRCV.isActive());
}

TEST_F(IrcVideo, NickChangesWhilePlayingAndIsPutBack) {
    PlgOpt_IRCVideo_IRCChangeNick = true;
    link.nickAnswer = "me";
    event(EvMatchFound, 5, 0, 0, "Show Name.S2");
    link.nickAnswer = "me[5_Show_Name_S2]";
    event(EvMatchFound, 6, 0, 0, "Show Name.S2");
    event(EvMediaClosed, 0, 0);
    event(EvMediaClosed, 0, 0);
    EXPECT_EQ(link.commands, QStringList({"/nick me[5_Show_Name_S2]", "/nick me[6_Show_Name_S2]", "/nick me"}));
    EXPECT_TRUE(plugin->OriginalMircNick.isEmpty());
}

// A client that cannot tell the nick (the WeeChat link answers no nick) keeps its nick: a changed
// nick could never be put back.
TEST_F(IrcVideo, NickIsChangedOnlyWhereItCanBePutBack) {
    PlgOpt_IRCVideo_IRCChangeNick = true;
    const struct {
        const char* template_;
    } cases[] = {{"%NICK%[%EP%_%ANIME%]"}, {"[%EP%_%ANIME%]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.template_);
        link.commands.clear();
        link.nickAnswer.clear();
        PlgOpt_IRCVideo_IRCChangeNickEp = c.template_;
        event(EvMatchFound, 5, 0, 0, "Title");
        event(EvMediaClosed, 0, 0);
        EXPECT_TRUE(link.commands.isEmpty()) << link.commands.join(" | ").toStdString();
        EXPECT_TRUE(plugin->OriginalMircNick.isEmpty());
    }
    // The real WeeChat link answers no nick either.
    EXPECT_TRUE(WeeChatFifoLink().nick().isEmpty());
}

// ---- the IRC audio line -----------------------------------------------------------------------

TEST(IrcAudio, SongLookupEncodesTheQueryAndFallsBackToTheClubPage) {
    FakeHttpServer music;
    ASSERT_TRUE(music.listen());
    music.route("GET", "/search", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(200,
            "<table><td class=\"subject\"><a href=\"/wrong\"></a><td class=\"subject track\">"
            "<a href=\"/music/Artist/_/Song\">Song</a>");
    });
    TestUtil::ScopedEnv env("SORVANE_MUSIC_URL", music.baseUrl().toUtf8());
    EXPECT_EQ(LastFmTrackLink("Artist - Song & Co/2"), music.baseUrl() + "/music/Artist/_/Song");
    ASSERT_FALSE(music.requests().isEmpty());
    EXPECT_EQ(music.requests().last().path, "/search");
    EXPECT_EQ(music.requests().last().rawQuery, "m=all&q=Artist+-+Song+%26+Co%2F2");

    EXPECT_EQ(MusicTrackPath("<td class=\"subject\"><a href=\"/x\">"), "");
    EXPECT_EQ(IrcClubPageText().endsWith("/clubs.php?cid=13021"), true);
}

TEST(IrcAudio, RejectedChannelHidesTheBarAndNothingIsSent) {
    RecordingLink link;
    SetDefaults();
    PlgOpt_IRCMusic_IRCWinamp = false; // no player chosen: the poll finds nothing
    PlgOpt_IRCMusic_IRCDDE = "Rec";
    PlgOpt_IRCMusic_IRCString = "%LISTENING% %SONG% [%PLAYER%] %SORV%";
    TPlgIRCAudio audio;
    audio.ws = "Artist - Song";
    audio.myplayer = "Spotify";
    audio.SongInfoToMirc(false, "nochannel");
    EXPECT_TRUE(link.commands.isEmpty());
    audio.SongInfoToMirc(false, "#music");
    EXPECT_EQ(link.commands, QStringList({"/msg #music Listening to: Artist - Song [Spotify] - Sorvane 2"}));
}

// Audio announcements sent automatically to #music through the recording link, in the line
// "%SONG% [%PLAYER%] %SORV%".
static void autoSendToMusic() {
    SetDefaults();
    PlgOpt_IRCMusic_IRCDDE = "Rec";
    PlgOpt_IRCMusic_IRCAudioChannels = "music";
    PlgOpt_IRCMusic_IRCString = "%SONG% [%PLAYER%] %SORV%";
    PlgOpt_IRCMusic_IRCAutoSend = true;
}

TEST(IrcAudio, SongPollShowsAndAnnouncesEachSongOnce) {
    RecordingLink link;
    FakePlatformProcesses processes;
    FakePlatformWindows windows;
    autoSendToMusic();

    // The music player and Spotify chosen, Spotify not running: nothing is shown or sent.
    PlgOpt_IRCMusic_IRCWinamp = true;
    PlgOpt_IRCMusic_IRCSpotify = true;
    windows.add(processes.add("winamp"), "Winamp v1.x", "1. Artist - Song - Winamp");
    TPlgIRCAudio audio;
    EXPECT_TRUE(audio.ws.isEmpty());
    EXPECT_TRUE(link.commands.isEmpty());

    // Spotify alone: the title without its "Spotify - ", announced on the first poll only.
    PlgOpt_IRCMusic_IRCWinamp = false;
    const quint32 spotify = processes.add("spotify");
    windows.add(spotify, "Spotify", "Spotify - Artist - Song");
    audio.PollSong();
    audio.PollSong();
    EXPECT_EQ(audio.ws, "Artist - Song");
    EXPECT_EQ(link.commands, QStringList({"/msg #music Artist - Song [Spotify] - Sorvane 2"}));

    // The Last.fm player's idle title hides the bar and sends nothing.
    PlgOpt_IRCMusic_IRCSpotify = false;
    PlgOpt_IRCMusic_IRCLastFM = true;
    windows.add(processes.add("LastFM"), "QWidget", "Last.fm");
    audio.PollSong();
    EXPECT_EQ(link.commands.size(), 1);
}

// The music player choice ("Winamp", on by default) reads the first player on the session bus that
// plays a song; Spotify is read through its own bus name when it has one, without its program.
TEST(IrcAudio, MusicPlayersAreReadFromTheSessionBus) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "no dbus-daemon for a private session bus";
    RecordingLink link;
    FakePlatformProcesses processes;
    FakePlatformWindows windows;
    autoSendToMusic();
    ASSERT_TRUE(PlgOpt_IRCMusic_IRCWinamp);
    TPlgIRCAudio audio; // no player on the bus: nothing
    EXPECT_TRUE(audio.ws.isEmpty());

    // Before the music player in bus-name order: a video player showing an episode and a
    // stopped player; neither is music.
    FakeMprisPlayer video("aaa.instance7", "VLC media player");
    FakeMprisPlayer stopped("bbb");
    FakeMprisPlayer music("rhythmbox", "Rhythmbox");
    ASSERT_TRUE(video.start() && stopped.start() && music.start());
    video.play({}, "Show - 01", "file:///videos/%5BGroup%5D%20Show%20-%2001.mkv");
    stopped.play({"Band"}, "Old");
    stopped.setStatus("Stopped");
    audio.PollSong();
    EXPECT_TRUE(audio.ws.isEmpty());

    music.play({"Band", "Guest"}, "Song", "file:///music/song.flac");
    audio.PollSong();
    audio.PollSong();
    EXPECT_EQ(audio.ws, "Band, Guest - Song");
    EXPECT_EQ(link.commands, QStringList({"/msg #music Band, Guest - Song [Rhythmbox] - Sorvane 2"}));

    // Paused: no song; the same song again is shown but not announced again; a song without
    // artists is its title.
    music.setStatus("Paused");
    audio.PollSong();
    EXPECT_TRUE(audio.ws.isEmpty());
    music.setStatus("Playing");
    audio.PollSong();
    EXPECT_EQ(audio.ws, "Band, Guest - Song");
    music.play({}, "Untagged");
    audio.PollSong();
    EXPECT_EQ(link.commands.size(), 2);
    EXPECT_EQ(link.commands.value(1), "/msg #music Untagged [Rhythmbox] - Sorvane 2");

    // Spotify alone, with no program of that name running: its bus name gives the song.
    PlgOpt_IRCMusic_IRCWinamp = false;
    PlgOpt_IRCMusic_IRCSpotify = true;
    audio.PollSong(); // Spotify neither runs nor is on the bus
    EXPECT_EQ(link.commands.size(), 2);
    FakeMprisPlayer spotify("spotify", "Spotify");
    ASSERT_TRUE(spotify.start());
    spotify.play({"Artist"}, "Track");
    audio.PollSong();
    EXPECT_EQ(audio.ws, "Artist - Track");
    EXPECT_EQ(link.commands.value(2), "/msg #music Artist - Track [Spotify] - Sorvane 2");
}

// What plays on the bus is announced as a song only when it is one: browsers (known by their bus
// name, identity, desktop entry or the WebBrowser category of their desktop file) and web pages
// or videos played without artists are not songs.
TEST(IrcAudio, BrowsersWebPagesAndVideosAreNotAnnouncedAsSongs) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "no dbus-daemon for a private session bus";
    TestUtil::TempDir data;
    TestUtil::ScopedEnv dataHome("XDG_DATA_HOME", data.path().toUtf8());
    data.write("applications/zbrowse.desktop",
               "[Desktop Entry]\nType=Application\nName=ZBrowse\nCategories=Network;WebBrowser;\n");
    data.write("applications/tunebox.desktop",
               "[Desktop Entry]\nType=Application\nName=Tunebox\nCategories=AudioVideo;Audio;Player;\n"
                       "[Desktop Action Web]\nCategories=WebBrowser;\n");
    struct Case {
        const char* busName;
        const char* identity;
        const char* desktopEntry;
        QStringList artists;
        const char* title;
        const char* url;
        const char* announced; // empty: nothing
    };
    const Case cases[] = {
        {"firefox.instance_1_84", "Mozilla Firefox", "firefox", {}, "Watch Kuro Hana Episode 3 - Crunchyroll",
         "https://www.crunchyroll.com/watch/G1/kuro-hana-episode-3", ""},
        {"chromium.instance4242", "", "", {"Some Channel"}, "Band - Song (Official Video)", "", ""},
        {"plasma-browser-integration", "Google Chrome", "google-chrome", {"Band"}, "Song", "", ""},
        {"firefox-esr", "Firefox ESR", "", {"Band"}, "Song", "", ""},
        {"kweb", "KWeb", "org.example.Epiphany", {"Band"}, "Song", "", ""},
        {"webview", "ZBrowse", "zbrowse", {"Band"}, "Song", "", ""},
        {"streamer", "Streamer", "", {}, "Kuro Hana Episode 3", "https://video.example/watch?v=3", ""},
        {"vlc.instance7", "VLC media player", "vlc", {"Group"}, "Show - 01", "file:///videos/Show%20-%2001.mkv", ""},
        {"tunebox", "Tunebox", "tunebox", {"Band"}, "Song", "file:///music/song.flac", "Band - Song [Tunebox]"},
        {"musicservice", "Music Service", "", {"Band", "Guest"}, "Song", "https://open.example/track/1",
         "Band, Guest - Song [Music Service]"},
        {"radio", "Radio", "", {}, "Station Tune", "", "Station Tune [Radio]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busName);
        RecordingLink link;
        autoSendToMusic();
        TPlgIRCAudio audio;
        FakeMprisPlayer player(c.busName, c.identity);
        player.setDesktopEntry(c.desktopEntry);
        ASSERT_TRUE(player.start());
        player.play(c.artists, c.title, c.url);
        audio.PollSong();
        const QStringList expected =
            *c.announced ? QStringList{"/msg #music " + QString(c.announced) + " - Sorvane 2"} : QStringList{};
        EXPECT_EQ(link.commands, expected);
    }
}

// Automatic announcements: one line per song change, only for a song that plays. Each case polls
// once per entry of `polls` (the players' window titles at that poll; empty: no window).
TEST(IrcAudio, AutoSendAnnouncesEachNewPlayingSongOnce) {
    struct Poll {
        const char* lastfm;
        const char* spotify;
    };
    struct Case {
        const char* name;
        bool lastfm;
        bool spotify;
        QList<Poll> polls;
        QStringList sent;
    };
    const Case cases[] = {
        {"no player chosen", false, false, {{"", ""}, {"", ""}, {"", ""}}, {}},
        {"two players with different songs: the later player's song, once", true, true,
         {{"Band - Alpha", "Spotify - Band - Beta"}, {"Band - Alpha", "Spotify - Band - Beta"},
          {"Band - Alpha", "Spotify - Band - Beta"}},
         {"Band - Beta [Spotify]"}},
        {"idle player titles", true, true,
         {{"Last.fm", "Band - Beta"}, {"Band - Alpha", "Spotify Premium"}, {"Band - Alpha", "Spotify Free"},
          {"Band - Alpha", "Spotify"}},
         {}},
        {"each change once, a song back again is a change", false, true,
         {{"", "Band - Alpha"}, {"", "Band - Alpha"}, {"", "Band - Beta"}, {"", "Spotify Premium"}, {"", "Band - Beta"},
          {"", "Band - Alpha"}},
         {"Band - Alpha [Spotify]", "Band - Beta [Spotify]", "Band - Alpha [Spotify]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLink link;
        FakePlatformProcesses processes;
        FakePlatformWindows windows;
        autoSendToMusic();
        PlgOpt_IRCMusic_IRCWinamp = false;
        PlgOpt_IRCMusic_IRCLastFM = c.lastfm;
        PlgOpt_IRCMusic_IRCSpotify = c.spotify;
        const quint32 lastfm = processes.add("LastFM");
        const quint32 spotify = processes.add("spotify");
        TPlgIRCAudio audio;
        for (const Poll& p : c.polls) {
            windows.list.clear();
            if (*p.lastfm) windows.add(lastfm, "QWidget", p.lastfm);
            if (*p.spotify) windows.add(spotify, "Spotify", p.spotify);
            audio.PollSong();
        }
        QStringList expected;
        for (const QString& song : c.sent) expected << "/msg #music " + song + " - Sorvane 2";
        EXPECT_EQ(link.commands.join(" | ").toStdString(), expected.join(" | ").toStdString());
    }
}

// "Gather from IRC" of the audio menu, the system-information menu's channel list and an anime's data
// window: a client that
// cannot name its channels (WeeChat, through its FIFO) says so on the status line; a client that
// names them is sent to, or silently has none.
TEST(IrcGather, AClientThatCannotListItsChannelsSaysSoInOneLine) {
    CoreHarness core;
    RegisterApplicationHooks();
    struct Case {
        const char* name;
        const char* service; // "Rec": the recording link; others: the real link
        QStringList channels;
        QStringList sent;
        const char* status; // nullptr: the status line is left as it was
    };
    const Case cases[] = {
        {"WeeChat's FIFO", "WeeChat", {}, {}, "Status: WeeChat cannot list its channels, so none were gathered."},
        {"a client in no channel", "Rec", {}, {}, nullptr},
        {"a client in one channel", "Rec", {"#a"}, {"/msg #a Band - Song - Sorvane 2"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaults();
        std::optional<RecordingLink> link;
        if (QString(c.service) == "Rec") {
            link.emplace();
            link->channelAnswer = c.channels;
        }
        PlgOpt_IRCMusic_IRCDDE = c.service;
        PlgOpt_IRCMusic_IRCWinamp = false;
        PlgOpt_IRCMusic_IRCString = "%SONG% %SORV%";
        PlgOpt_SysInfo_IRCDDE = c.service;
        PlgOpt_IRCVideo_IRCDDE = c.service;
        const struct {
            const char* menu;
            std::function<void()> gather;
        } menus[] = {
            {"audio", [] {
                 TPlgIRCAudio audio;
                 audio.ws = "Band - Song";
                 audio.IRCMenuSendAllmIRC();
             }},
            {"system information", [&core] {
                 TPlgSysInfo sysinfo;
                 emit core.window->IRCMenu_SysInfo->aboutToShow();
             }},
            {"an anime's data window", [] {
                 TAnimeDataObject object(101, false);
                 object.IRCMenuSendAllmIRC();
             }},
        };
        for (const auto& m : menus) {
            SCOPED_TRACE(m.menu);
            SetStatusBarText("before");
            m.gather();
            EXPECT_EQ(WholeTextOf(core.window->StatusLab), c.status ? QString(c.status) : "Status: before");
            if (link && QString(m.menu) == "audio") {
                EXPECT_EQ(link->commands, c.sent);
            }
        }
    }
}

TEST(IrcWiring, SystemInformationAndTypedOverridesReachTheLinkAndTheVideoPlugin) {
    // As start-up joins them (the test programs register before these globals are made).
    RegisterApplicationHooks();
    RecordingLink link;
    link.channelAnswer = {"#a"};
    ASSERT_TRUE(SysInfoIrc.channels && SysInfoIrc.command);
    EXPECT_EQ(SysInfoIrc.channels("Rec"), QStringList({"#a"}));
    SysInfoIrc.command("Rec", "/msg #a up\nx");
    EXPECT_EQ(link.commands, QStringList({"/msg #a upx"}));

    SetDefaults();
    TPlgIRCVideo video;
    IRCVideoCheats.SetNameCheat(101, "Other");
    IRCVideoCheats.SetScoreCheat(101, "10");
    EXPECT_EQ(video.CheatID, 101);
    EXPECT_EQ(video.CheatName, "Other");
    EXPECT_EQ(video.CheatScore, "10");
}
