#include "playback/players.h"

#include "core/AppCore.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/PlatformWindows.h"
#include "playback/PluginNetworkPlayer.h"
#include "playback/ProcessInfo.h"

#include <QFileInfo>

#include <cstring>
#include <memory>
#include <optional>

QString CurrentPlayerExe;
QString LastPlayerTitleSuffix;

namespace {

// One look at the processes and windows, shared by every player test of a poll so that a poll
// over the whole list takes one process snapshot and one window list.
class Scan {
public:
    TProcessInfo& processes() {
        if (!snapshotTaken_) {
            info_.UpdateList();
            snapshotTaken_ = true;
        }
        return info_;
    }

    const QList<WindowEntry>& windows() {
        if (!windows_)
            windows_ = platformWindows().windows();
        return *windows_;
    }

    bool running(const QString& exe) { return IsProcessRunning(exe, &processes(), true); }

    // The windows of every process of the executable, in snapshot order.
    QList<WindowEntry> windowsOf(const QString& exe, bool taskbarOnly) {
        QList<WindowEntry> result;
        for (const TProcessItem* p : processes().RunningProcesses().ItemsOf(exe))
            result += windowsOfProcess(windows(), p->ProcessID, taskbarOnly);
        return result;
    }

    // The text of the first taskbar window of the executable's process; empty when none.
    QString taskbarTitle(const QString& exe) {
        const QList<WindowEntry> list = windowsOf(exe, true);
        return list.isEmpty() ? QString() : list.first().title;
    }

    bool hasClassWindow(const QString& windowClass) { return findWindowByClass(windows(), windowClass) != nullptr; }

    // The text (at most 256 characters) of the first top-level window of the class.
    QString classTitle(const QString& windowClass) {
        const WindowEntry* w = findWindowByClass(windows(), windowClass);
        return w ? w->title.left(256) : QString();
    }

    // Under Wine a Windows player's window carries no Windows class: Wine names its X11 class
    // after the executable ("mpc-hc64.exe"). The text (at most 256 characters) of the first
    // taskbar window of that class; empty when none.
    QString wineTitle(const QString& exe) {
        for (const WindowEntry& w : windows())
            if (w.onTaskbar && (w.className.compare(exe, Qt::CaseInsensitive) == 0 ||
                                w.instanceName.compare(exe, Qt::CaseInsensitive) == 0))
                return w.title.left(256);
        return {};
    }

    QString videoFile(const QString& exe) { return GetPlayerVideoFile(exe, &processes()); }
    QString familyVideoFile(const QString& exe) { return GetPlayerFamilyVideoFile(exe, &processes()); }

private:
    TProcessInfo info_;
    bool snapshotTaken_ = false;
    std::optional<QList<WindowEntry>> windows_;
};

Scan* activeScan = nullptr;

// The scan of the running poll, or a fresh one for a call on its own.
class ScanScope {
public:
    ScanScope() : own_(activeScan ? nullptr : new Scan), outer_(activeScan) {
        if (own_)
            activeScan = own_.get();
    }
    ~ScanScope() { activeScan = outer_; }
    Scan& operator*() { return *activeScan; }
    Scan* operator->() { return activeScan; }

private:
    std::unique_ptr<Scan> own_;
    Scan* outer_;
};

// The text before the first occurrence of `sub`, found ignoring case.
QString textBefore(const QString& s, const QString& sub) {
    const qsizetype p = PosNoCase(sub, s);
    return p > 0 ? s.left(p - 1) : s;
}

// A media text that names an existing file keeps only the file name.
QString fileNameIfExists(const QString& media) {
    return FileExistsChecked(media) ? ExtractAfterLastBackslash(media) : media;
}

// "12. Show (…)" -> "Show (…)": deletes through the first "." and one character more.
void dropPlaylistNumber(QString& title) {
    const qsizetype dot = title.indexOf(u'.');
    if (dot >= 0)
        title.remove(0, dot + 2);
}

struct OpenFilePlayer {
    const char* code;
    const char* exe;
    const char* suffix;
};

// Players read by the video file their process holds open.
constexpr OpenFilePlayer OpenFilePlayers[] = {
    {"20#", "wmplayer.exe", " - Windows Media Player"},
    {"22#", "ehshell.exe", " - Windows Media Center"},
    {"23#", "Kodi.exe", " - Kodi"},
    {"11#", "vlc.exe", " - VLC media player"},
    {"14#", "DivX Plus Player.exe", " - DivX Player"},
    {"24#", "mpv.exe", " - mpv"},
};

const char* const MpcExecutables[] = {"mplayerc.exe",  "mpc-hc.exe",      "mplayerc64.exe",
                                      "mpc-hc64.exe",  "mpc-be.exe",      "mpc-be64.exe",
                                      "mpc-hc_nvo.exe", "mpc-hc_nvo64.exe", "mpc-hc64_nvo.exe"};

// Player codes read from a title of their taskbar window that must contain a mark.
struct TitlePlayer {
    const char* code;
    const char* exe;
    const char* mark;
    const char* suffix;
    bool keepFileName; // a title that names an existing file keeps only the file name
};

constexpr TitlePlayer TitlePlayers[] = {
    {"05#", "zplayer.exe", " - Zoom Player", " - Zoom Player", true},
    {"15#", "smplayer.exe", " - SMPlayer", " - SMPlayer", false},
    {"19#", "splayer.exe", " - SPlayer", " - SPlayer", false},
};

void setPlayer(QString& suffix, const char* s, const QString& exe) {
    suffix = QString::fromLatin1(s);
    CurrentPlayerExe = exe;
}

void detectMpc(Scan& scan, QString& suffix, QString& media) {
    QStringList running;
    for (const char* exe : MpcExecutables)
        if (scan.running(exe))
            running << QLatin1String(exe);
    if (running.isEmpty())
        return;
    setPlayer(suffix, " - Media Player Classic", "mplayerc.exe");
    QString title;
    if (scan.hasClassWindow("MediaPlayerClassicW"))
        title = scan.classTitle("MediaPlayerClassicW");
    else if (scan.hasClassWindow("MPC-BE"))
        title = scan.classTitle("MPC-BE");
    else // under Wine
        for (const QString& exe : running)
            if (title = scan.wineTitle(exe); !title.isEmpty())
                break;
    QString m = CutAfterVideoExtension(title);
    for (const char* mark : {" - Media Player Classic", " - Media Player Classic Homecinema", " - MPC-HC", " - MPC-BE"})
        if (const qsizetype at = m.indexOf(QLatin1String(mark)); at >= 0) {
            m.truncate(at);
            break;
        }
    media = fileNameIfExists(m.trimmed());
}

void detectByOpenFile(Scan& scan, const OpenFilePlayer& p, QString& suffix, QString& media) {
    if (!scan.running(p.exe))
        return;
    setPlayer(suffix, p.suffix, p.exe);
    const QString file = scan.videoFile(p.exe);
    if (!file.isEmpty())
        media = file + QLatin1String(p.suffix);
}

void detectByTitle(Scan& scan, const TitlePlayer& p, QString& suffix, QString& media) {
    if (!scan.running(p.exe))
        return;
    setPlayer(suffix, p.suffix, p.exe);
    // The title shows the media's own title tag where the file has one, not the release name:
    // the video file that the player, or the engine it plays through, holds open comes first.
    if (const QString file = scan.familyVideoFile(p.exe); !file.isEmpty()) {
        media = file + QLatin1String(p.suffix);
        return;
    }
    const QString title = scan.taskbarTitle(p.exe);
    if (!InStrNoCase(QString::fromLatin1(p.mark), title))
        return;
    media = p.keepFileName ? fileNameIfExists(title) : title;
}

void detectOther(Scan& scan, const QString& code, QString& suffix, QString& media) {
    if (code == "04#") {
        if (!scan.running("MPUI.exe"))
            return;
        setPlayer(suffix, " - MPlayer for Windows", "MPUI.exe");
        for (const WindowEntry& w : scan.windowsOf("MPUI.exe", false))
            if (InStrNoCase(u" - MPlayer for Windows", w.title)) {
                media = w.title;
                return;
            }
    } else if (code == "06#") {
        if (!scan.running("gom.exe"))
            return;
        setPlayer(suffix, " - GOM Player", "gom.exe");
        const QString title =
            scan.hasClassWindow("GomPlayer1.x") ? scan.classTitle("GomPlayer1.x") : scan.wineTitle("gom.exe");
        if (InStrNoCase(u" - GOM Player", title))
            media = fileNameIfExists(title);
    } else if (code == "07#") { // no alive test: the taskbar window is the test
        QString title = scan.taskbarTitle("realplay.exe");
        if (title.isEmpty())
            return;
        setPlayer(suffix, " - RealPlayer", "realplay.exe");
        if (InStrNoCase(u"RealPlayer: ", title))
            media = title.mid(12) + QLatin1String(" - RealPlayer");
    } else if (code == "08#") {
        // Winamp answers only to window messages, which no program can send it here: the alive
        // test may pass, but the message test never does.
        if (scan.running("winamp.exe"))
            setPlayer(suffix, " - Winamp", "winamp.exe");
    } else if (code == "09#") {
        if (!scan.running("wmplayer.exe"))
            return;
        setPlayer(suffix, " - Windows Media Player", "wmplayer.exe");
        if (InStrNoCase(u"Windows Media Player", scan.taskbarTitle("wmplayer.exe"))) {
            GetWmpRecentFile(media);
            media += QLatin1String(" - Windows Media Player");
        }
    } else if (code == "10#") {
        if (!scan.running("bsplayer.exe"))
            return;
        setPlayer(suffix, " - BSPlayer", "bsplayer.exe");
        if (!scan.taskbarTitle("bsplayer.exe").isEmpty()) {
            // A player that names no file shows no media: the suffix alone would hide every
            // player after this one behind a name that cannot be recognised.
            GetBSPlayerFile(media);
            if (!media.isEmpty())
                media += QLatin1String(" - BSPlayer");
        }
    } else if (code == "21#") {
        const bool lite = scan.running("SplashLite.exe");
        if (!lite && !scan.running("SplashPro.exe"))
            return;
        setPlayer(suffix, " - Splash Player", lite ? "SplashLite.exe" : "SplashPro.exe");
        QString file = scan.videoFile("SplashLite.exe");
        if (file.isEmpty())
            file = scan.videoFile("SplashPro.exe");
        if (!file.isEmpty())
            media = file + QLatin1String(" - Splash Player");
    } else if (code == "12#") {
        if (!scan.running("CorePlayer.exe"))
            return;
        setPlayer(suffix, " - Core Media Player", "CorePlayer.exe");
        QString title = scan.taskbarTitle("CorePlayer.exe");
        if (!title.contains(u'('))
            return;
        dropPlaylistNumber(title);
        const qsizetype paren = title.lastIndexOf(u'(');
        if (paren >= 0)
            title.truncate(paren);
        media = title.trimmed() + QLatin1String(".avi - Core Media Player");
    } else if (code == "13#") {
        if (!scan.running("KMPlayer.exe"))
            return;
        setPlayer(suffix, " - The KMPlayer", "KMPlayer.exe");
        QString title = scan.taskbarTitle("KMPlayer.exe");
        if (!InStrNoCase(u" - The KMPlayer", title))
            return;
        const qsizetype slash = title.indexOf(u'/');
        const qsizetype close = title.indexOf(u']');
        if (title.startsWith(u'[') && slash >= 0 && close > slash)
            title.remove(0, close + 1); // "[3/12] " is the playlist position
        while (title.startsWith(u' '))
            title.remove(0, 1);
        if (InStrNoCase(u" - The KMPlayer", title))
            media = title;
    } else if (code == "16#") { // no alive test: the taskbar window is the test
        const QString title = scan.taskbarTitle("JetAudio.exe");
        if (title.isEmpty())
            return;
        setPlayer(suffix, " - JetAudio", "JetAudio.exe");
        const qsizetype close = title.indexOf(QLatin1String("] "));
        if (title.contains(u'[') && close >= 0)
            media = title.mid(close + 2) + QLatin1String(" - JetAudio");
    } else if (code == "18#") {
        QString exe;
        for (const char* candidate : {"PotPlayerMini.exe", "PotPlayerMini64.exe"})
            if (scan.running(candidate)) {
                exe = candidate;
                break;
            }
        if (exe.isEmpty())
            return;
        setPlayer(suffix, " - Pot Player", exe);
        media = fileNameIfExists(scan.videoFile(exe));
    }
}

} // namespace

QString CutAfterVideoExtension(const QString& title) {
    for (const char* ext : {".avi", ".mpg", ".mp4", ".rmvb", ".mkv", ".mov", ".ogm", ".divx", ".vob", ".wmv",
                            ".flv", ".rm", ".3gp"})
        if (const qsizetype p = PosNoCase(QString::fromLatin1(ext), title); p > 0)
            return title.left(p - 1 + static_cast<qsizetype>(std::strlen(ext)));
    return {};
}

void DetectPlayerMedia(const QString& code, QString& suffix, QString& media) {
    media.clear();
    ScanScope scan;
    if (code == "01#") {
        detectMpc(*scan, suffix, media);
        return;
    }
    for (const OpenFilePlayer& p : OpenFilePlayers)
        if (code == QLatin1String(p.code)) {
            detectByOpenFile(*scan, p, suffix, media);
            return;
        }
    for (const TitlePlayer& p : TitlePlayers)
        if (code == QLatin1String(p.code)) {
            detectByTitle(*scan, p, suffix, media);
            return;
        }
    detectOther(*scan, code, suffix, media);
}

namespace {

struct Browser {
    const char* name;
    const char* exe;         // alternatives separated by "|": the first that runs
    const char* windowClass; // alternatives separated by "|": the first that has a window;
                             // empty: the taskbar title of the process
    const char* mark;        // the title must contain it; empty: none
    const char* appended;    // appended to the title before the tests
    const char* suffix;
};

// The browsers by the Windows programs' process names and window classes, then as the Linux
// programs they are (tried when the Windows form finds nothing): Firefox's X11 windows are of
// class "Navigator" (or "firefox") and end their titles with an em dash; Chrome's Linux title
// already ends in " - Google Chrome", Chromium's in " - Chromium", Opera's in " - Opera".
constexpr Browser Browsers[] = {
    {"Firefox", "firefox.exe", "MozillaUIWindowClass", " - Mozilla Firefox", "", " - Mozilla Firefox"},
    {"Firefox", "firefox|firefox-esr", "Navigator|firefox|firefox-esr", " \u2014 Mozilla Firefox", "",
     " \u2014 Mozilla Firefox"},
    {"Chrome", "chrome.exe", "", "", " - Google Chrome", " - Google Chrome"},
    {"Chrome", "chromium", "", " - Chromium", "", " - Chromium"},
    {"IE", "iexplore.exe", "IEFrame", " - Windows Internet Explorer", "", " - Windows Internet Explorer"},
    {"Opera", "opera.exe", "OpWindow", " - Opera", "", " - Opera"},
    {"Opera", "opera", "", " - Opera", "", " - Opera"},
    {"Safari", "safari.exe", "{1C03B488-D53B-4a81-97F8-754559640193}", "", " - Safari", " - Safari"},
    {"Luna", "luna.exe", "Lunascape5MainWnd", "Lunascape5 Alpha - ", "", "Lunascape5 Alpha - "},
};

QStringList alternatives(const char* list) { return QString::fromUtf8(list).split(u'|', Qt::SkipEmptyParts); }

// The browser's title by one row of the table; empty when it does not run or shows no such title.
QString browserTitle(Scan& scan, const Browser& b, const QString& pattern) {
    QString exe;
    for (const QString& candidate : alternatives(b.exe))
        if (scan.running(candidate)) {
            exe = candidate;
            break;
        }
    if (exe.isEmpty())
        return {};
    QString title;
    if (!*b.windowClass)
        title = scan.taskbarTitle(exe);
    for (const QString& windowClass : alternatives(b.windowClass))
        if (scan.hasClassWindow(windowClass)) {
            title = scan.classTitle(windowClass);
            break;
        }
    if (title.isEmpty())
        return {};
    title += QString::fromUtf8(b.appended);
    if ((*b.mark && !title.contains(QString::fromUtf8(b.mark))) || !title.contains(pattern))
        return {};
    return title;
}

} // namespace

void GetBrowserMedia(const QString& browser, const QString& pattern, QString& suffix, QString& media) {
    media.clear();
    ScanScope scan;
    for (const Browser& b : Browsers) {
        if (browser != QLatin1String(b.name))
            continue;
        const QString title = browserTitle(*scan, b, pattern);
        if (title.isEmpty())
            continue;
        media = title;
        suffix = QString::fromUtf8(b.suffix);
        return;
    }
}

QStringList StreamingSiteTitleMarks(int site) {
    switch (site) {
    case 0: // "Watch <Series> Episode <N> - <Episode title> - Crunchyroll" (the parser drops "Watch ")
        return {QStringLiteral(" - Watch on Crunchyroll"), QStringLiteral(" - Crunchyroll"),
                QStringLiteral(" | Crunchyroll")};
    case 2: // "<Video title> - YouTube"
        return {QStringLiteral(" - YouTube")};
    default: // Veoh and the fourth site no longer exist
        return {};
    }
}

void GetWmpRecentFile(QString& result) { result = QStringLiteral("abc.avi"); }

void GetBSPlayerFile(QString& result) { result.clear(); }

void GetPlayingMedia(QString& result) {
    if (Busy)
        return;
    result = QLatin1String(NoPlayersFound);
    QString suffix;
    QStringList marks; // the chosen site's tab-title marks
    {
    BusyGuard busy;
    ScanScope scan;
    if (PlgOpt_Recognition_UsePlayer) {
        for (const QString& line : PlgRecognitionPlayers) {
            if (line.size() < 3)
                continue;
            const QString code = line.left(3);
            QString media;
            if (code == "17#") {
                // What another copy of the program told us it plays, while we listen for it.
                if (PlgNetworkPlayerLoaded && PlgNetworkPlayer && PlgOpt_NetworkPlayer_TCPIPReceive)
                    media = PlgNetworkPlayer->NetworkFilename;
            } else {
                DetectPlayerMedia(code, suffix, media);
            }
            if (!media.isEmpty()) {
                result = media;
                break;
            }
        }
    }
    if (PlgOpt_Recognition_UseWeb) {
        static const char* const browsers[] = {"Firefox", "Chrome", "IE", "Opera", "Safari", "Luna"};
        const int b = PlgOpt_Recognition_WebBrowser;
        const QString browser = b >= 0 && b < 6 ? QString::fromLatin1(browsers[b]) : QString();
        marks = StreamingSiteTitleMarks(PlgOpt_Recognition_WebStreamingSite);
        for (const QString& mark : marks) {
            QString media;
            GetBrowserMedia(browser, mark, suffix, media);
            if (!media.isEmpty()) {
                result = media;
                break;
            }
        }
    }
    LastPlayerTitleSuffix = suffix;
    }

    if (result == QLatin1String(NoPlayersFound))
        return;
    // The player's or browser's own name goes; the cut is at the suffix whatever its letter case.
    if (PlgOpt_Recognition_UsePlayer && InStrNoCase(suffix, result))
        result = textBefore(result, suffix);
    if (PlgOpt_Recognition_UseWeb) {
        if (InStrNoCase(suffix, result)) {
            if (suffix == QLatin1String("Lunascape5 Alpha - ")) {
                result.remove(u'[');
                result.remove(u']');
                result.remove(suffix, Qt::CaseInsensitive);
            } else {
                result = textBefore(result, suffix);
            }
        }
        // The site's own name goes too, also when the player rule above already cut the suffix.
        for (const QString& mark : marks)
            if (InStrNoCase(mark, result))
                result.remove(mark, Qt::CaseInsensitive);
    }
}

quint32 GetCurrentPlayerWindow() {
    static const struct {
        const char* suffix;
        const char* exe;
    } map[] = {
        {" - Media Player Classic", "mplayerc.exe"}, {" - Media Player Classic Homecinema", "mplayerc.exe"},
        {" - MPlayer for Windows", "MPUI.exe"},       {" - Zoom Player", "zplayer.exe"},
        {" - GOM Player", "gom.exe"},                 {" - RealPlayer", "realplay.exe"},
        {" - Winamp", "winamp.exe"},                  {" - Windows Media Player", "wmplayer.exe"},
        {" - BSPlayer", "bsplayer.exe"},              {" - VLC media player", "vlc.exe"},
        {" - Core Media Player", "CorePlayer.exe"},   {" - The KMPlayer", "KMPlayer.exe"},
        {" - DivX Player", "DivX Plus Player.exe"},   {" - SMPlayer", "smplayer.exe"},
        {" - JetAudio", "JetAudio.exe"},              {" - SPlayer", "splayer.exe"},
    };
    for (const auto& m : map) {
        if (LastPlayerTitleSuffix != QLatin1String(m.suffix))
            continue;
        ScanScope scan;
        const QList<WindowEntry> list = scan->windowsOf(m.exe, true);
        const qsizetype index = QLatin1String(m.exe) == QLatin1String("JetAudio.exe") ? 1 : 0;
        return index < list.size() ? list[index].id : 0;
    }
    return 0;
}

void LocatePlayerOpenFile(const QString& fileName, QString& path) {
    path.clear();
    if (!PlgPlayNextLoaded || PlgPlayNextRootFolders.isEmpty() || fileName.isEmpty() || CurrentPlayerExe.isEmpty())
        return;
    // Each process of the player in turn: a launcher script may share the player's name.
    TProcessInfo info;
    for (const TProcessItem* item : info.RunningProcesses().ItemsOf(CurrentPlayerExe)) {
        QStringList files;
        GetPidOpenFiles(item->ProcessID, files, false);
        for (const QString& name : files)
            if (InStrNoCase(fileName, name)) {
                // Open files come as absolute paths already: no device prefix or drive letter to resolve.
                if (FileExistsChecked(name))
                    path = name;
                return;
            }
    }
}

namespace {

// Every executable the player detection watches (browsers are not players).
const char* const WatchedPlayers[] = {
    "mplayerc.exe", "mpc-hc.exe", "mplayerc64.exe", "mpc-hc64.exe", "mpc-be.exe", "mpc-be64.exe", "mpc-hc_nvo.exe",
    "mpc-hc_nvo64.exe", "mpc-hc64_nvo.exe", "wmplayer.exe", "ehshell.exe", "Kodi.exe", "vlc.exe", "DivX Plus Player.exe",
    "mpv.exe", "zplayer.exe", "smplayer.exe", "splayer.exe", "MPUI.exe", "gom.exe", "realplay.exe", "winamp.exe",
    "bsplayer.exe", "SplashLite.exe", "SplashPro.exe", "CorePlayer.exe", "KMPlayer.exe", "JetAudio.exe",
    "PotPlayerMini.exe", "PotPlayerMini64.exe",
};

} // namespace

bool IsFileOpenByPlayer(const QString& path) {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    QList<ProcessEntry> processes;
    try {
        processes = platformProcesses().processes();
    } catch (const ProcessListError&) {
        return false;
    }
    const auto holds = [&wanted](const QList<OpenFileEntry>& files) {
        for (const OpenFileEntry& f : files)
            if (!f.deleted && (f.path == wanted || QFileInfo(f.path).canonicalFilePath() == wanted))
                return true;
        return false;
    };
    for (const ProcessEntry& p : processes) {
        bool player = !CurrentPlayerExe.isEmpty() && processMatchesExe(p, CurrentPlayerExe);
        for (const char* exe : WatchedPlayers)
            player = player || processMatchesExe(p, QLatin1String(exe));
        if (player && (holds(platformProcesses().descriptorFiles(p.pid)) || holds(platformProcesses().mappedFiles(p.pid))))
            return true;
    }
    return false;
}

const QStringList& PlayerDisplayNames() {
    static const QStringList names = {
        QStringLiteral("01# MPC (all versions)"), QStringLiteral("04# MPlayer (MPUI)"),
        QStringLiteral("05# Zoom Player"),        QStringLiteral("06# GOM Player"),
        QStringLiteral("07# Real Player"),        QStringLiteral("08# Winamp"),
        QStringLiteral("09# WMP 11"),             QStringLiteral("20# WMP 12 (Windows7)"),
        QStringLiteral("10# BSPlayer"),           QStringLiteral("11# VLC (all versions)"),
        QStringLiteral("12# The Core Media Player"), QStringLiteral("13# KMPlayer"),
        QStringLiteral("14# DivX Player"),        QStringLiteral("15# SMPlayer"),
        QStringLiteral("16# JetAudio"),           QStringLiteral("18# PotPlayer (Korean)"),
        QStringLiteral("19# SPlayer"),            QStringLiteral("17# < Network Player >"),
        QStringLiteral("21# Splash Lite/Pro"),    QStringLiteral("22# Windows Media Center"),
        QStringLiteral("23# Kodi"),               QStringLiteral("24# MPV"),
    };
    return names;
}
