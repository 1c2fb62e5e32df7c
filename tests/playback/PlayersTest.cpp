// Player detection over the fake process and window layers.
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "playback/players.h"
#include "support/FakePlatformProcesses.h"
#include "support/FakePlatformWindows.h"
#include "support/TestUtil.h"

namespace {

// Fixture for the player-detection tests. SetUp saves every recognition global it touches and
// TearDown puts them back, so a test can change the settings freely without affecting the next
// one. It also owns a temporary folder and the fake process and window lists that the detection
// code reads in place of the real system.
class Players : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before any default is written, so TearDown restores the suite's
        // starting values. The braced list fills saved_ in field order, so it must stay in step
        // with the struct below.
        saved_ = {PlgOpt_Recognition_UsePlayer, PlgOpt_Recognition_UseWeb, PlgOpt_Recognition_WebStreamingSite,
                  PlgOpt_Recognition_WebBrowser, PlgOpt_NetworkPlayer_TCPIPReceive, PlgRecognitionPlayers,
                  PlgPlayNextRootFolders, PlgPlayNextLoaded};
        // Defaults for every test: player recognition on, web recognition off, browser and site
        // index 0 and network receiving off.
        PlgOpt_Recognition_UsePlayer = true;
        PlgOpt_Recognition_UseWeb = false;
        PlgOpt_Recognition_WebStreamingSite = 0;
        PlgOpt_Recognition_WebBrowser = 0;
        PlgOpt_NetworkPlayer_TCPIPReceive = false;
        // Both globals are written by detection. Clearing them lets a test check exactly what one
        // poll recorded.
        CurrentPlayerExe.clear();
        LastPlayerTitleSuffix.clear();
    }
    void TearDown() override {
        PlgOpt_Recognition_UsePlayer = saved_.usePlayer;
        PlgOpt_Recognition_UseWeb = saved_.useWeb;
        PlgOpt_Recognition_WebStreamingSite = saved_.site;
        PlgOpt_Recognition_WebBrowser = saved_.browser;
        PlgOpt_NetworkPlayer_TCPIPReceive = saved_.receive;
        PlgRecognitionPlayers = saved_.players;
        PlgPlayNextRootFolders = saved_.roots;
        PlgPlayNextLoaded = saved_.playNext;
        // These two are cleared rather than restored, because they hold only what detection wrote
        // during the test.
        CurrentPlayerExe.clear();
        LastPlayerTitleSuffix.clear();
    }

    // The result starts as the marker "untouched", so a test can tell whether GetPlayingMedia
    // wrote to it at all. The busy test depends on this.
    QString poll() {
        QString result = "untouched";
        GetPlayingMedia(result);
        return result;
    }

    TestUtil::TempDir dir;
    FakePlatformProcesses procs;
    FakePlatformWindows wins;

private:
    // One field per saved global. decltype keeps each field's type equal to its global's. The {}
    // initialiser zeroes the fields before SetUp fills them.
    struct {
        bool usePlayer, useWeb;
        decltype(PlgOpt_Recognition_WebStreamingSite) site;
        decltype(PlgOpt_Recognition_WebBrowser) browser;
        bool receive;
        decltype(PlgRecognitionPlayers) players;
        decltype(PlgPlayNextRootFolders) roots;
        bool playNext;
    } saved_{};
};

// Both players run, so the order of PlgRecognitionPlayers alone decides which one the poll
// reports.
TEST_F(Players, PollTakesTheFirstPlayerOfTheListThatShowsMedia) {
    const QString vlcFile = dir.write("[Grp] Show - 03.mkv", "v");
    procs.add("vlc", {{dir.write("lib.so", ""), false}, {vlcFile, false}});
    const quint32 mpc = procs.add("mpc-hc");
    wins.add(mpc, "MediaPlayerClassicW", "[Grp] Other - 07.avi - MPC-HC");

    // With "11#" first, the walk stops at the process holding a video open, and the answer is that
    // file's full path. The globals record the player's exe name "vlc.exe", not the process name
    // "vlc".
    PlgRecognitionPlayers = {"11# VLC (all versions)", "01# MPC (all versions)"};
    EXPECT_EQ(poll(), vlcFile);
    EXPECT_EQ(CurrentPlayerExe, "vlc.exe");
    EXPECT_EQ(LastPlayerTitleSuffix, " - VLC media player");

    // The "" and "0" lines are passed over. The MPC window is then matched by its class, its title
    // loses the " - MPC-HC" tail, and "mplayerc.exe" is recorded although the process is "mpc-hc".
    PlgRecognitionPlayers = {"", "0", "01# MPC (all versions)", "11# VLC (all versions)"};
    EXPECT_EQ(poll(), "[Grp] Other - 07.avi");
    EXPECT_EQ(CurrentPlayerExe, "mplayerc.exe");
    EXPECT_EQ(LastPlayerTitleSuffix, " - Media Player Classic");
}

// When no listed player shows media, the answer is the fixed "No players/media found" text and the
// suffix is emptied. CurrentPlayerExe keeps the value set before the poll.
TEST_F(Players, PollWithoutMediaReportsNoneAndKeepsTheLastPlayer) {
    CurrentPlayerExe = "vlc.exe";
    procs.add("bash");
    PlgRecognitionPlayers = {"11# VLC", "24# MPV", "15# SMPlayer"};
    EXPECT_EQ(poll(), "No players/media found");
    EXPECT_EQ(CurrentPlayerExe, "vlc.exe");
    EXPECT_EQ(LastPlayerTitleSuffix, "");

    // With player recognition off, even a running player holding a video open gives nothing.
    PlgOpt_Recognition_UsePlayer = false;
    procs.add("vlc", {{dir.write("a.mkv", ""), false}});
    EXPECT_EQ(poll(), "No players/media found");
}

// While Busy is set, GetPlayingMedia returns at once: the result is not written and no process
// list is taken. After BusyOff a poll works normally and leaves Busy clear.
TEST_F(Players, PollWhileBusyLeavesTheResultAlone) {
    procs.add("mpv", {{dir.write("Show - 01.mkv", ""), false}});
    PlgRecognitionPlayers = {"24# MPV"};
    BusyOn();
    const QString result = poll();
    BusyOff();
    EXPECT_EQ(result, "untouched");
    EXPECT_EQ(procs.listCalls, 0);
    EXPECT_FALSE(Busy);
    EXPECT_EQ(poll(), dir.file("Show - 01.mkv"));
    EXPECT_FALSE(Busy);
}

// Twenty-two codes are polled against a single process snapshot, so listCalls must be exactly 1.
// The window list may be read at most once.
TEST_F(Players, PollTakesOneSnapshotAndEndsNotBusyWhenTheListFails) {
    procs.add("bash");
    PlgRecognitionPlayers = {"01# MPC", "04# MPUI", "05# Zoom", "06# GOM", "07# Real", "08# Winamp", "09# WMP",
                             "20# WMP12", "10# BS", "11# VLC", "12# Core", "13# KM", "14# DivX", "15# SMP",
                             "16# Jet", "17# Net", "18# Pot", "19# SP", "21# Splash", "22# WMC", "23# Kodi", "24# MPV"};
    EXPECT_EQ(poll(), "No players/media found");
    EXPECT_EQ(procs.listCalls, 1);
    EXPECT_LE(wins.listCalls, 1);

    // failList makes the fake throw on its next listing. The exception leaves GetPlayingMedia, yet
    // Busy must already be reset on that path.
    procs.failList = true;
    QString result;
    EXPECT_THROW(GetPlayingMedia(result), ProcessListError);
    EXPECT_FALSE(Busy);
}

// A player that runs but names no file (BSPlayer answers only window messages, which reach no
// program here) gives no media, so the players after it in the list are still asked.
TEST_F(Players, APlayerThatNamesNoFileLeavesTheWalkToTheNextPlayer) {
    // The window gets the pid returned by procs.add, so it belongs to a running bsplayer process.
    wins.add(procs.add("bsplayer"), "BSPlayer", "BS.Player");
    procs.add("mpv", {{dir.write("Show - 04.mkv", ""), false}});
    PlgRecognitionPlayers = {"10# BSPlayer", "24# MPV"};
    EXPECT_EQ(poll(), dir.file("Show - 04.mkv"));
    EXPECT_EQ(LastPlayerTitleSuffix, " - mpv");

    // With only "10#" listed, the running BSPlayer alone gives no media.
    PlgRecognitionPlayers = {"10# BSPlayer"};
    EXPECT_EQ(poll(), "No players/media found");
}

// Line "17#" is the network player. While TCPIPReceive is false it is skipped, and the walk
// reaches "24#".
TEST_F(Players, NetworkPlayerLineIsSkippedWhileReceivingIsOff) {
    procs.add("mpv", {{dir.write("Show - 02.mkv", ""), false}});
    PlgRecognitionPlayers = {"17# < Network Player >", "24# MPV"};
    EXPECT_EQ(poll(), dir.file("Show - 02.mkv"));
    EXPECT_EQ(LastPlayerTitleSuffix, " - mpv");
}

// The title ends in lower-case "smplayer" while the player's suffix is " - SMPlayer", yet the tail
// is still cut.
TEST_F(Players, SuffixIsCutWhateverItsLetterCase) {
    const quint32 smp = procs.add("smplayer");
    wins.add(smp, "smplayer", "Show - 05.mkv - smplayer");
    PlgRecognitionPlayers = {"15# SMPlayer"};
    EXPECT_EQ(poll(), "Show - 05.mkv");
}

// One table row: the player code, the process name, the window class and title, and the media,
// suffix and CurrentPlayerExe expected after DetectPlayerMedia.
struct PlayerCase {
    const char* code;
    const char* process;   // empty: none runs
    const char* windowClass;
    const char* title;
    const char* media;
    const char* suffix;
    const char* exe;
};

// DetectPlayerMedia keeps the player's tail on the media, or rebuilds it as "name - suffix". For
// example, "RealPlayer: Show 05" becomes "Show 05 - RealPlayer". When the process runs but the
// title names no file, media is "" while suffix and exe are still set. When no process runs, or
// the code is unknown ("99#"), all three stay empty.
TEST_F(Players, TitlePlayersReadTheirWindows) {
    const PlayerCase cases[] = {
        {"01#", "mpc-be64", "MPC-BE", "Show - 01.MKV - MPC-BE", "Show - 01.MKV", " - Media Player Classic", "mplayerc.exe"},
        {"01#", "mplayerc", "MediaPlayerClassicW", "Show - 01 - Media Player Classic", "", " - Media Player Classic", "mplayerc.exe"},
        // Under Wine the window's X11 class is the executable's name.
        {"01#", "mpc-hc64.exe", "mpc-hc64.exe", "Show - 01.mkv - MPC-HC", "Show - 01.mkv", " - Media Player Classic", "mplayerc.exe"},
        {"06#", "gom.exe", "gom.exe", "Show 04.avi - GOM Player", "Show 04.avi - GOM Player", " - GOM Player", "gom.exe"},
        {"06#", "gom.exe", "explorer.exe", "Show 04.avi - GOM Player", "", " - GOM Player", "gom.exe"},
        {"04#", "MPUI", "MPlayer", "Show 02 - MPlayer for Windows", "Show 02 - MPlayer for Windows", " - MPlayer for Windows", "MPUI.exe"},
        {"05#", "zplayer", "Zoom", "Show 03 - Zoom Player", "Show 03 - Zoom Player", " - Zoom Player", "zplayer.exe"},
        {"05#", "zplayer", "Zoom", "Show 03", "", " - Zoom Player", "zplayer.exe"},
        {"06#", "gom", "GomPlayer1.x", "Show 04.avi - GOM Player", "Show 04.avi - GOM Player", " - GOM Player", "gom.exe"},
        {"07#", "realplay", "Real", "RealPlayer: Show 05", "Show 05 - RealPlayer", " - RealPlayer", "realplay.exe"},
        {"08#", "winamp", "Winamp v1.x", "12. Show - 05 - Winamp", "", " - Winamp", "winamp.exe"},
        {"09#", "wmplayer", "WMP", "Windows Media Player", "abc.avi - Windows Media Player", " - Windows Media Player", "wmplayer.exe"},
        {"10#", "bsplayer", "BSPlayer", "BS.Player", "", " - BSPlayer", "bsplayer.exe"}, // it names no file here
        {"12#", "CorePlayer", "Core", "12. Show - 06 (Playing)", "Show - 06.avi - Core Media Player", " - Core Media Player", "CorePlayer.exe"},
        {"12#", "CorePlayer", "Core", "Show - 06", "", " - Core Media Player", "CorePlayer.exe"},
        {"13#", "KMPlayer", "KMP", "[3/12] Show - 07.mkv - The KMPlayer", "Show - 07.mkv - The KMPlayer", " - The KMPlayer", "KMPlayer.exe"},
        {"15#", "smplayer", "smplayer", "Show - 08.mkv - SMPlayer", "Show - 08.mkv - SMPlayer", " - SMPlayer", "smplayer.exe"},
        {"16#", "JetAudio", "Jet", "[Playing] Show 09", "Show 09 - JetAudio", " - JetAudio", "JetAudio.exe"},
        {"16#", "JetAudio", "Jet", "Show 09", "", " - JetAudio", "JetAudio.exe"},
        {"19#", "splayer", "SPlayer", "Show 10 - SPlayer", "Show 10 - SPlayer", " - SPlayer", "splayer.exe"},
        {"24#", "mpv", "mpv", "Show 11 - mpv", "", " - mpv", "mpv.exe"}, // mpv is read by its open file
        {"15#", "", "smplayer", "Show - 08.mkv - SMPlayer", "", "", ""},  // a window without its process
        {"99#", "mpv", "mpv", "Show 11 - mpv", "", "", ""},
    };
    // Each row starts from empty process and window lists and an empty CurrentPlayerExe, so no row
    // sees the previous one.
    for (const PlayerCase& c : cases) {
        procs.clear();
        wins.list.clear();
        CurrentPlayerExe.clear();
        // 99999 matches no added process, so in that row the window has no owning process.
        const quint32 pid = *c.process ? procs.add(c.process) : 99999;
        // A second window with another class, an empty title and false as its last argument is
        // added first for the same pid. Detection therefore cannot simply take the process's first
        // window.
        wins.add(pid, "Tooltip", "", false);
        wins.add(pid, c.windowClass, c.title);
        QString suffix;
        // Starting from "stale" proves that rows expecting "" really clear the output.
        QString media = "stale";
        DetectPlayerMedia(c.code, suffix, media);
        EXPECT_EQ(media, c.media) << c.code << " " << c.title;
        EXPECT_EQ(suffix, c.suffix) << c.code << " " << c.title;
        EXPECT_EQ(CurrentPlayerExe, c.exe) << c.code << " " << c.title;
    }
}

// These players are read only by the video they hold open. The expected media is the full path
// plus the player's suffix, except for "18#", which gives only the file name.
TEST_F(Players, OpenFilePlayersReadTheirVideoFile) {
    const QString video = dir.write("Show - 12.mkv", "");
    const struct {
        const char* code;
        const char* process;
        const char* media; // "%1" is the video's path
        const char* exe;
    } cases[] = {
        {"11#", "vlc", "%1 - VLC media player", "vlc.exe"},
        {"20#", "wmplayer", "%1 - Windows Media Player", "wmplayer.exe"},
        {"22#", "ehshell", "%1 - Windows Media Center", "ehshell.exe"},
        {"23#", "kodi.bin", "%1 - Kodi", "Kodi.exe"},
        {"14#", "DivX Plus Player.exe", "%1 - DivX Player", "DivX Plus Player.exe"},
        {"21#", "SplashPro.exe", "%1 - Splash Player", "SplashPro.exe"},
        {"24#", "mpv", "%1 - mpv", "mpv.exe"},
        {"18#", "PotPlayerMini64.exe", "Show - 12.mkv", "PotPlayerMini64.exe"}, // only the file name
    };
    for (const auto& c : cases) {
        procs.clear();
        // cover.jpg is opened before the video, so non-video descriptors must be passed over.
        procs.add(c.process, {{dir.write("cover.jpg", ""), false}, {video, false}});
        QString suffix;
        QString media;
        DetectPlayerMedia(c.code, suffix, media);
        EXPECT_EQ(media, QString(c.media).replace("%1", video)) << c.code;
        EXPECT_EQ(CurrentPlayerExe, c.exe) << c.code;
    }
    // running without a video open: no media, but the player is remembered
    procs.clear();
    // With only a non-video file open, media is "" but the suffix is still set, because the player
    // itself was found.
    procs.add("vlc", {{dir.write("cover.jpg", ""), false}});
    QString suffix;
    QString media;
    DetectPlayerMedia("11#", suffix, media);
    EXPECT_EQ(media, "");
    EXPECT_EQ(suffix, " - VLC media player");
}

// A title player shows the media's title tag, not the release name: the video file that it or a
// process it started (the engine it plays through) holds open is read first, the title second.
TEST_F(Players, TitlePlayersReadTheVideoFileOfTheirFamilyFirst) {
    const QString video = dir.write("[Grp] Show - 12.mkv", "");
    // This local poll shadows the fixture's. It calls DetectPlayerMedia for "15#" directly, so the
    // result keeps the " - SMPlayer" tail.
    const auto poll = [] {
        QString suffix, media;
        DetectPlayerMedia("15#", suffix, media);
        return media;
    };
    // the engine, a child of the front end, holds the file
    procs.clear();
    wins.list.clear();
    const quint32 front = procs.add("smplayer");
    ProcessEntry engine;
    // parentPid set to the front end's pid makes the engine its child. comm, exeName and argv0Name
    // are all "mpv".
    engine.pid = front + 1;
    engine.parentPid = front;
    engine.comm = engine.exeName = engine.argv0Name = "mpv";
    procs.add(engine, {{dir.write("cover.jpg", ""), false}, {video, false}});
    // A copy of the engine whose parent is pid 1, so it is outside SMPlayer's family. The video it
    // holds open must be ignored.
    ProcessEntry unrelated = engine;
    unrelated.pid = front + 2;
    unrelated.parentPid = 1;
    procs.add(unrelated, {{dir.write("Other - 01.mkv", ""), false}});
    wins.add(front, "smplayer", "Episode Title Tag - SMPlayer");
    // The child's open file wins over the window's title tag, and the front end's suffix is
    // appended.
    EXPECT_EQ(poll(), video + " - SMPlayer");
    // the front end's own file
    procs.clear();
    const quint32 own = procs.add("smplayer", {{video, false}});
    wins.list.clear();
    wins.add(own, "smplayer", "Episode Title Tag - SMPlayer");
    EXPECT_EQ(poll(), video + " - SMPlayer");
    // no file open anywhere in the family: the title
    procs.clear();
    // No file is open in the family, so the window title is the answer, tail included.
    const quint32 bare = procs.add("smplayer");
    wins.list.clear();
    wins.add(bare, "smplayer", "Show - 08.mkv - SMPlayer");
    EXPECT_EQ(poll(), "Show - 08.mkv - SMPlayer");
}

// With web on, browser 1 and site 0, a matching tab wins over the playing mpv. The site tail " -
// Crunchyroll" is cut, and the suffix recorded is the browser's, not mpv's.
TEST_F(Players, BrowserTitleOnTheChosenSiteWinsOverThePlayer) {
    procs.add("mpv", {{dir.write("Show - 02.mkv", ""), false}});
    const quint32 chrome = procs.add("chrome");
    wins.add(chrome, "Chrome", "Watch Show Episode 5 - Crunchyroll");
    PlgRecognitionPlayers = {"24# MPV"};
    PlgOpt_Recognition_UseWeb = true;
    PlgOpt_Recognition_WebBrowser = 1;
    PlgOpt_Recognition_WebStreamingSite = 0;
    EXPECT_EQ(poll(), "Watch Show Episode 5");
    EXPECT_EQ(LastPlayerTitleSuffix, " - Google Chrome");

    // Site 2 does not match this tab, so the poll falls back to mpv's open file.
    PlgOpt_Recognition_WebStreamingSite = 2; // another site: the player stays
    EXPECT_EQ(poll(), dir.file("Show - 02.mkv"));
}

// GetBrowserMedia checks the browser's process, window class and title, comparing
// case-sensitively, against the prefix "Crunchyroll - ". Some browsers get their name appended:
// the Safari row gains " - Safari", and the Chrome row gains " - Google Chrome" even though the
// title already ends that way.
TEST_F(Players, BrowserTestsAreCaseSensitive) {
    const struct {
        const char* browser;
        const char* process;
        const char* windowClass;
        const char* title;
        const char* media;
    } cases[] = {
        {"Firefox", "firefox", "MozillaUIWindowClass", "Crunchyroll - Show 1 - Mozilla Firefox", "Crunchyroll - Show 1 - Mozilla Firefox"},
        {"Firefox", "firefox", "MozillaUIWindowClass", "crunchyroll - Show 1 - Mozilla Firefox", ""},
        {"Firefox", "firefox", "Navigator", "Crunchyroll - Show 1 - Mozilla Firefox", ""},
        {"Safari", "safari", "{1C03B488-D53B-4a81-97F8-754559640193}", "Crunchyroll - Show 2", "Crunchyroll - Show 2 - Safari"},
        {"Luna", "luna", "Lunascape5MainWnd", "Lunascape5 Alpha - Crunchyroll - Show 3", "Lunascape5 Alpha - Crunchyroll - Show 3"},
        {"Opera", "", "OpWindow", "Crunchyroll - Show 4 - Opera", ""},
        // The Linux programs: their process names, X11 classes and title forms.
        {"Firefox", "firefox-esr", "Navigator", "Crunchyroll - Show 1 \u2014 Mozilla Firefox",
         "Crunchyroll - Show 1 \u2014 Mozilla Firefox"},
        {"Firefox", "firefox", "firefox", "Crunchyroll - Show 1 \u2014 Mozilla Firefox",
         "Crunchyroll - Show 1 \u2014 Mozilla Firefox"},
        {"Firefox", "firefox", "Navigator", "Crunchyroll - Show 1", ""},
        {"Chrome", "chrome", "Google-chrome", "Crunchyroll - Show 5 - Google Chrome",
         "Crunchyroll - Show 5 - Google Chrome - Google Chrome"},
        {"Chrome", "chromium", "Chromium", "Crunchyroll - Show 5 - Chromium", "Crunchyroll - Show 5 - Chromium"},
        {"Chrome", "chromium", "Chromium", "Crunchyroll - Show 5", ""},
        {"Opera", "opera", "Opera", "Crunchyroll - Show 4 - Opera", "Crunchyroll - Show 4 - Opera"},
    };
    for (const auto& c : cases) {
        procs.clear();
        wins.list.clear();
        // 99999 matches no added process, so the Opera row with an empty process name has a window
        // without an owner and finds nothing.
        const quint32 pid = *c.process ? procs.add(c.process) : 99999;
        wins.add(pid, c.windowClass, c.title);
        QString suffix;
        QString media;
        GetBrowserMedia(c.browser, "Crunchyroll - ", suffix, media);
        // fromUtf8 is needed because the Linux rows carry an em dash before the browser name.
        EXPECT_EQ(media, QString::fromUtf8(c.media)) << c.browser << " " << c.title;
    }
}

// Through the full poll with web only, each Linux browser tail, whether em-dash or hyphen, and the
// " - Crunchyroll" tail are both removed, leaving "Show 7".
TEST_F(Players, LinuxBrowserTitlesAreRecognisedWithoutTheirBrowsersName) {
    PlgOpt_Recognition_UsePlayer = false;
    PlgOpt_Recognition_UseWeb = true;
    PlgOpt_Recognition_WebStreamingSite = 0;
    const struct {
        int browser;
        const char* process;
        const char* windowClass;
        const char* title;
    } cases[] = {
        {0, "firefox-esr", "Navigator", "Show 7 - Crunchyroll \u2014 Mozilla Firefox"},
        {1, "chromium", "Chromium", "Show 7 - Crunchyroll - Chromium"},
        {1, "chrome", "Google-chrome", "Show 7 - Crunchyroll - Google Chrome"},
        {3, "opera", "Opera", "Show 7 - Crunchyroll - Opera"},
    };
    for (const auto& c : cases) {
        procs.clear();
        wins.list.clear();
        wins.add(procs.add(c.process), c.windowClass, QString::fromUtf8(c.title));
        // The browser index is set per row: 0 for the firefox-esr row, 1 for chromium and chrome,
        // 3 for opera.
        PlgOpt_Recognition_WebBrowser = c.browser;
        EXPECT_EQ(poll(), "Show 7") << c.process;
    }
}

// The streaming sites by their tab titles of today: Crunchyroll's episode and series pages and
// YouTube's videos. The sites' old title forms, and the choices whose sites are gone, find nothing.
TEST_F(Players, StreamingSitesAreKnownByTodaysTabTitles) {
    // Player recognition is off, so only browser tabs can answer.
    PlgOpt_Recognition_UsePlayer = false;
    PlgOpt_Recognition_UseWeb = true;
    const struct {
        int site;
        const char* title; // in Firefox on Linux
        const char* media; // what the poll answers
    } cases[] = {
        {0, "Watch Frieren Episode 5 - Phantoms of the Dead - Crunchyroll", "Watch Frieren Episode 5 - Phantoms of the Dead"},
        {0, "Frieren Episode 5 - Watch on Crunchyroll", "Frieren Episode 5"},
        {0, "Watch Frieren Episode 5 | Crunchyroll", "Watch Frieren Episode 5"},
        {0, "Crunchyroll - Frieren Episode 5", NoPlayersFound},
        {0, "Frieren Episode 5 - YouTube", NoPlayersFound},
        {2, "(3) Frieren Episode 5 - YouTube", "(3) Frieren Episode 5"},
        {2, "YouTube - Frieren Episode 5", NoPlayersFound},
        {2, "Watch Frieren Episode 5 - Crunchyroll", NoPlayersFound},
        {1, "Frieren Episode 5 | Veoh Video Network", NoPlayersFound},
        {3, "Frieren Episode 5 | Watch Anime Online - Anime Series, Anime Episodes", NoPlayersFound},
        {3, "Frieren Episode 5", NoPlayersFound},
    };
    // Every row is a Firefox window on Linux with the em-dash tail. Site 0 accepts three title
    // forms and site 2 accepts one; sites 1 and 3 never match.
    for (const auto& c : cases) {
        procs.clear();
        wins.list.clear();
        wins.add(procs.add("firefox"), "Navigator", QString::fromUtf8(c.title) + " \u2014 Mozilla Firefox");
        PlgOpt_Recognition_WebStreamingSite = c.site;
        // Example: "Frieren Episode 5 - Watch on Crunchyroll — Mozilla Firefox" with site 0 loses
        // both tails and becomes "Frieren Episode 5". The prefix form "Crunchyroll - …" gives the
        // no-media text.
        EXPECT_EQ(poll(), QString::fromUtf8(c.media)) << c.site << " " << c.title;
    }
}

TEST_F(Players, LunascapeTitleLosesItsBracketsAndPrefix) {
    const quint32 luna = procs.add("luna");
    wins.add(luna, "Lunascape5MainWnd", "Lunascape5 Alpha - [Show 6 - Crunchyroll]");
    PlgOpt_Recognition_UsePlayer = false;
    PlgOpt_Recognition_UseWeb = true;
    // Browser index 5 selects the Lunascape row's browser, with process "luna" and class
    // "Lunascape5MainWnd".
    PlgOpt_Recognition_WebBrowser = 5;
    PlgOpt_Recognition_WebStreamingSite = 0;
    // the brackets go first, so the title still holds the site pattern
    EXPECT_EQ(poll(), "Show 6");
}

// GetCurrentPlayerWindow finds the player by LastPlayerTitleSuffix and returns one of its windows.
// The hidden VLC window is skipped, and of JetAudio's two shown windows the later-added one is
// expected. The answer is 0 when the suffix is empty or that player has no process or window here.
TEST_F(Players, CurrentPlayerWindowIsTheTaskbarWindowOfTheLastPlayer) {
    const quint32 vlc = procs.add("vlc");
    wins.add(vlc, "vlc", "hidden", false);
    const quint32 main = wins.add(vlc, "vlc", "VLC media player");
    const quint32 jet = procs.add("JetAudio");
    wins.add(jet, "Jet", "first");
    const quint32 second = wins.add(jet, "Jet", "second");
    const struct {
        const char* suffix;
        quint32 window;
    } cases[] = {{" - VLC media player", main}, {" - JetAudio", second}, {" - mpv", 0}, {"", 0}, {" - GOM Player", 0}};
    for (const auto& c : cases) {
        LastPlayerTitleSuffix = c.suffix;
        EXPECT_EQ(GetCurrentPlayerWindow(), c.window) << c.suffix;
    }
}

// CutAfterVideoExtension keeps the text up to the end of a video extension and returns "" when
// none is found. Matching ignores case: ".Rmvb" mid-title cuts "Show.Rmvb - 02.rm" down to
// "Show.Rmvb".
TEST(PlayersHelpers, CutAfterVideoExtension) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Show - 01.mkv - MPC-HC", "Show - 01.mkv"},
        {"Show - 01.MKV.avi", "Show - 01.MKV.avi"}, // ".avi" is tested first
        {"Show.Rmvb - 02.rm", "Show.Rmvb"},
        {"Show - 03", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutAfterVideoExtension(c.in), c.out) << c.in;
}

// LocatePlayerOpenFile finds the video that the process behind CurrentPlayerExe holds open,
// provided its name equals the given one ignoring case. The video sits in a subfolder of the root
// folder.
TEST_F(Players, LocatePlayerOpenFileNeedsPlayNextAndARootFolder) {
    const QString video = dir.write("sub/Show - 04.mkv", "");
    procs.add("mpv", {{dir.write("x.log", ""), false}, {video, false}});
    CurrentPlayerExe = "mpv.exe";
    PlgPlayNextRootFolders = {dir.path()};
    PlgPlayNextLoaded = true;
    QString path = "stale";
    // "show - 04.MKV" differs from the file's name only in case and still matches.
    LocatePlayerOpenFile("show - 04.MKV", path);
    EXPECT_EQ(path, video);
    // A name the player does not hold open clears path instead of leaving the old value.
    LocatePlayerOpenFile("Other.mkv", path);
    EXPECT_EQ(path, "");

    // Either PlgPlayNextLoaded false or an empty root-folder list makes the lookup return "".
    PlgPlayNextLoaded = false;
    LocatePlayerOpenFile("Show - 04.mkv", path);
    EXPECT_EQ(path, "");
    PlgPlayNextLoaded = true;
    PlgPlayNextRootFolders.clear();
    LocatePlayerOpenFile("Show - 04.mkv", path);
    EXPECT_EQ(path, "");
}

// Processes listed in procs.elsewhere belong to another display. Both open-file players and title
// players skip them, even when they are the only match.
TEST_F(Players, APlayerOfAnotherDisplayIsPassedOver) {
    const QString theirs = dir.write("Other Show - 09.mkv", "");
    const QString ours = dir.write("Show - 05.mkv", "");
    PlgRecognitionPlayers = {"24# MPV"};
    procs.elsewhere << procs.add("mpv", {{theirs, false}});
    EXPECT_EQ(poll(), "No players/media found");
    // A second mpv on this display is then found, and its video is reported.
    procs.add("mpv", {{ours, false}});
    EXPECT_EQ(poll(), ours);
    // Title players: the windows of another display's process are not looked at either.
    procs.clear();
    PlgRecognitionPlayers = {"15# SMPlayer"};
    const quint32 other = procs.add("smplayer");
    procs.elsewhere << other;
    wins.add(other, "smplayer", "Other Show - 09.mkv - SMPlayer");
    EXPECT_EQ(poll(), "No players/media found");
}

// When several processes match a player, each one is tried in turn until one holds a video. An
// idle process, or one holding only a non-video script, does not end the walk; "kodi" and
// "kodi.bin" both count for "23#".
TEST_F(Players, EachProcessSharingThePlayersNameIsTriedInTurn) {
    const QString video = dir.write("Show - 07.mkv", "");
    const QString script = dir.write("kodi", "#!/bin/sh\n");
    const struct {
        const char* label;
        QStringList players;
        QList<std::pair<QString, QString>> processes; // name, file it holds open
        QString media;
    } cases[] = {
        {"an idle player before a playing one", {"24# MPV"}, {{"mpv", ""}, {"mpv", video}}, video},
        {"a launcher script before its player", {"23# Kodi"}, {{"kodi", script}, {"kodi.bin", video}}, video},
        {"several idle players", {"24# MPV"}, {{"mpv", ""}, {"mpv", script}}, "No players/media found"},
    };
    for (const auto& c : cases) {
        procs.clear();
        // An empty file name gives the process no open-file entries at all.
        for (const auto& [name, file] : c.processes)
            procs.add(name, file.isEmpty() ? QList<OpenFileEntry>{} : QList<OpenFileEntry>{{file, false}});
        PlgRecognitionPlayers = c.players;
        EXPECT_EQ(poll(), c.media) << c.label;
    }

    // The open-file lookup of file processing also looks past the launcher.
    procs.clear();
    // The script-holding "kodi" is listed first, so the lookup must pass it and take kodi.bin's
    // video.
    procs.add("kodi", {{script, false}});
    procs.add("kodi.bin", {{video, false}});
    CurrentPlayerExe = "Kodi.exe";
    PlgPlayNextRootFolders = {dir.path()};
    PlgPlayNextLoaded = true;
    QString path;
    LocatePlayerOpenFile("Show - 07.mkv", path);
    EXPECT_EQ(path, video);
}

} // namespace
