/*
 * Polls the chosen music players on a five-second timer, shows the current song in the main
 * window's audio bar and sends a "listening to" line built from a template through the shared IRC
 * sending rules. PollSong is the centre. It builds one SongScan per poll, so the process list and
 * the window list are each read at most once. It takes the song from the MPRIS bus, the Last.fm
 * window or Spotify and stores it in ws. SongLine fills the user's template from ws and myplayer,
 * and SongInfoToMirc hands the result to IrcSendLine. SetupIrcAudioMenu builds the bar's menu,
 * whose actions call back through the global PlgIRCAudio pointer and so do nothing once the
 * plug-in is gone.
 */
#include "plugins/PluginIRCAudio.h"

#include <QMenu>
#include <QNetworkAccessManager>
#include <QUrl>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/MprisPlayers.h"
#include "platform/PlatformWindows.h"
#include "platform/SyncHttp.h"
#include "playback/ProcessInfo.h"
#include "playback/players.h"
#include "ui/Marquee.h"
#include "ui/main.h"

// The audio settings use the product text "- Sorvane 2"; IrcComposeLines appends it only when the
// line does not already contain it.
IrcSendRules IrcAudioRules() {
    IrcSendRules r;
    r.service = PlgOpt_IRCMusic_IRCDDE;
    r.customChannels = PlgOpt_IRCMusic_SendToCustomChannels;
    r.channels = PlgOpt_IRCMusic_IRCAudioChannels;
    r.product = QStringLiteral("- Sorvane 2");
    r.useMe = PlgOpt_IRCMusic_UseMe;
    r.multiServer = PlgOpt_IRCMusic_IRCMultiServer;
    r.serverCount = PlgOpt_IRCMusic_IRCMultiServerCount;
    return r;
}

// Each blank-separated word is encoded on its own and the words are joined with "+", so "AC/DC
// Back" gives "AC%2FDC+Back". Two blanks in a row leave an empty word, giving "++".
QByteArray MusicSearchQuery(const QString& song) {
    QByteArray out;
    const QStringList words = song.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0) out += '+';
        out += QUrl::toPercentEncoding(words.at(i));
    }
    return out;
}

// Three searches run in order: the cell marker, then the first "<a href=" after it, then the first
// double quote after that. The text up to the next quote is returned, so ...<a
// href="/music/A/_/B">... yields /music/A/_/B.
QString MusicTrackPath(const QString& page) {
    static const QString marker = QStringLiteral("<td class=\"subject track\">");
    int at = page.indexOf(marker);
    if (at < 0) return {};
    at = page.indexOf(QStringLiteral("<a href="), at + marker.size());
    if (at < 0) return {};
    at = page.indexOf(QLatin1Char('"'), at);
    if (at < 0) return {};
    const int end = page.indexOf(QLatin1Char('"'), at + 1);
    if (end < 0) return {};
    return page.mid(at + 1, end - at - 1);
}

QString LastFmTrackLink(const QString& song) {
    // No request is started while the program shuts down.
    if (ShuttingDown) return {};
    QNetworkAccessManager client;
    ApplyProxyToWebClient(client);
    QString base = ServiceAddresses::musicServiceUrl();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QNetworkRequest req(QUrl::fromEncoded(base.toUtf8() + "/search?m=all&q=" + MusicSearchQuery(song)));
    req.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
    req.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
    // SyncHttp::send hands back the finished result, so this function, and SongLine with it, waits
    // for the reply.
    const SyncHttp::Result r = SyncHttp::send(client, req, "GET");
    if (r.error != QNetworkReply::NoError) {
        SendEvent(EvNetworkError, 0, 0, 0, r.errorString, QStringLiteral("Error loading Last.fm data"), QString(),
                  QStringLiteral("Plug IRC Audio LastFM"));
        return {};
    }
    const QString path = MusicTrackPath(QString::fromUtf8(r.body));
    // The path is appended to the stripped base, so it is treated as site-relative. An empty
    // result makes SongLine fall back to the club page.
    return path.isEmpty() ? QString() : base + path;
}

QString IrcClubPageText() {
    const QUrl web(ServiceAddresses::malWebUrl());
    QString host = web.host();
    // QUrl::port() is -1 when the address names no port, so the port appears only when it is
    // explicit, as in "host:8080/clubs.php?cid=…".
    if (web.port() > 0) host += QStringLiteral(":%1").arg(web.port());
    return host + QStringLiteral("/clubs.php?cid=%1").arg(ServiceAddresses::MakerClubId);
}

namespace {

// One look at the processes and windows for a poll.
class SongScan {
public:
    // The process list is refreshed at most once per scan, on the first call. A ProcessListError
    // is swallowed, so later calls still ask IsProcessRunning against whatever info_ holds.
    bool running(const QString& exe) {
        if (!taken_) {
            try {
                info_.UpdateList();
            } catch (const ProcessListError&) {
            }
            taken_ = true;
        }
        return IsProcessRunning(exe, &info_, true);
    }
    // The text of the first taskbar window of the executable's processes.
    QString taskbarTitle(const QString& exe) {
        if (!running(exe)) return {};
        // The window list is read lazily, only once an executable has been found running, and then
        // shared by every later call in this scan.
        if (!windowsRead_) {
            windows_ = platformWindows().windows();
            windowsRead_ = true;
        }
        // The first process of the executable that owns a matching window wins; its first window's
        // title is returned.
        for (const TProcessItem* p : info_.RunningProcesses().ItemsOf(exe)) {
            const QList<WindowEntry> w = windowsOfProcess(windows_, p->ProcessID, true);
            if (!w.isEmpty()) return w.first().title;
        }
        return {};
    }

private:
    TProcessInfo info_;
    bool taken_ = false;
    QList<WindowEntry> windows_;
    bool windowsRead_ = false;
};

} // namespace

TPlgIRCAudio::TPlgIRCAudio() {
    PlgIRCAudio = this;
    // Polls every 5000 ms; the call after start fills the bar at once instead of waiting for the
    // first tick.
    WinampTimer.setInterval(5000);
    QObject::connect(&WinampTimer, &QTimer::timeout, [this] { PollSong(); });
    WinampTimer.start();
    PlgIRCAudioLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugIRCAudio);
    PollSong();
}

TPlgIRCAudio::~TPlgIRCAudio() {
    PlgIRCAudioLoaded = false;
    // The bar is hidden before the timer stops, so a half-shown song does not stay on screen after
    // unloading.
    HideSongBar();
    WinampTimer.stop();
    SendPluginSignal(SigPluginUnloaded, PlugIRCAudio);
    if (PlgIRCAudio == this) PlgIRCAudio = nullptr;
}

void TPlgIRCAudio::PluginSignal(int, Plugins) {}

void TPlgIRCAudio::PluginEvent(int ev, int, int, int, const QString& st1, const QString&, const QString&) {
    switch (ev) {
    case EvLoggedIn:
        // Logging in restarts the polling and logging off stops it; the bar keeps its last state
        // in between.
        WinampTimer.start();
        break;
    case EvLoggingOff:
        WinampTimer.stop();
        break;
    case EvIrcAudioSendRequest:
        // st1 carries the target channel; an empty one lets the sending rules choose the channels.
        SongInfoToMirc(false, st1);
        break;
    case EvIrcAudioCopyRequest:
        SongInfoToMirc(true, QString());
        break;
    case EvSettingsSaved:
        // A re-poll after saving applies changed player choices at once.
        PollSong();
        break;
    default:
        break;
    }
}

void TPlgIRCAudio::ShowSongBar() {
    if (!SorvMain) return;
    if (SorvMain->IRCAudioMarquee) {
        // The marquee text is the song with " - " in front.
        SorvMain->IRCAudioMarquee->SetScrollText(QStringLiteral(" - ") + ws);
        SorvMain->IRCAudioMarquee->SetActive(true);
    }
    if (SorvMain->BarIRCAudio) SorvMain->BarIRCAudio->setVisible(true);
}

void TPlgIRCAudio::HideSongBar() {
    if (!SorvMain) return;
    if (SorvMain->IRCAudioMarquee) SorvMain->IRCAudioMarquee->SetActive(false);
    if (SorvMain->BarIRCAudio) SorvMain->BarIRCAudio->setVisible(false);
}

static bool IsIdleMusicPlayerTitle(const QString& title) {
    // What the players show while no song plays: the Last.fm player its name, Spotify its name
    // with or without the kind of account.
    static const QStringList idle = {QStringLiteral("Last.fm"), QStringLiteral("Spotify"),
                                     QStringLiteral("Spotify Free"), QStringLiteral("Spotify Premium")};
    return idle.contains(title);
}

static QString MusicPlayerSong(const MprisPlayer& player) {
    // A player that is paused or stopped gives no song.
    if (!player.playing()) return {};
    // A browser plays web pages and their videos, never a song of the user's music player.
    if (player.isWebBrowser()) return {};
    const QUrl url(player.url);
    // A web page played without artists (a video site, a stream) is no song. Music services
    // give their tracks a web address too (Spotify's open.spotify.com/track/...), with artists.
    const bool web = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    bool artists = false;
    // Any artist that is not blank counts.
    for (const QString& a : player.artists) artists = artists || !a.trimmed().isEmpty();
    if (web && !artists) return {};
    // A video player showing an episode is not playing music.
    const QString file = url.fileName();
    // A file name for which CutAfterVideoExtension gives a non-empty result is treated as video,
    // not music.
    if (!file.isEmpty() && !CutAfterVideoExtension(file).isEmpty()) return {};
    return player.song();
}

// The user's music player: the first player on the session bus that plays a song.
static bool PlayingMusicPlayer(QString& song, QString& player) {
    // The first playing player with a song wins. On failure song is cleared, so the caller always
    // sees an empty text then.
    for (const QString& name : MprisPlayers::names()) {
        const MprisPlayer p = MprisPlayers::read(name);
        song = MusicPlayerSong(p);
        if (!song.isEmpty()) {
            player = p.identity;
            return true;
        }
    }
    song.clear();
    return false;
}

// Spotify's song: through its MPRIS name when it has one, else its window title without "Spotify - ".
static QString SpotifySong(SongScan& scan) {
    // When Spotify is on the bus, only its MPRIS entries are asked and the window title is not
    // used.
    if (MprisPlayers::runs(QStringLiteral("spotify"))) {
        for (const QString& name : MprisPlayers::names()) {
            // The bus name after the prefix, up to its first dot, must be "spotify" in any case,
            // so a name with an instance suffix still matches.
            if (name.mid(int(sizeof(MprisPlayers::BusPrefix)) - 1).section(QLatin1Char('.'), 0, 0)
                    .compare(QLatin1String("spotify"), Qt::CaseInsensitive) != 0)
                continue;
            if (const QString song = MusicPlayerSong(MprisPlayers::read(name)); !song.isEmpty()) return song;
        }
        return {};
    }
    QString title = scan.taskbarTitle(QStringLiteral("spotify.exe"));
    // Every occurrence is removed: "Spotify - Artist - Song" becomes "Artist - Song". A bare
    // "Spotify" title stays as it is and later counts as idle.
    title.remove(QStringLiteral("Spotify - "));
    return title;
}

void TPlgIRCAudio::PollSong() {
    SongScan scan;
    const bool music = PlgOpt_IRCMusic_IRCWinamp;
    const bool lastfm = PlgOpt_IRCMusic_IRCLastFM;
    const bool spotify = PlgOpt_IRCMusic_IRCSpotify;
    // Every chosen player that is a program must run. The music player choice ("Winamp") is any
    // player on the session bus, so it has no program to wait for.
    if ((lastfm && !scan.running(QStringLiteral("LastFM.exe")) && !scan.running(QStringLiteral("Last.FM.exe"))) ||
        (spotify && !scan.running(QStringLiteral("spotify.exe")) && !MprisPlayers::runs(QStringLiteral("spotify")))) {
        HideSongBar();
        return;
    }
    // The song is rebuilt from scratch on every poll.
    ws.clear();
    // Each chosen player must show a song; a later player's song takes the place of an earlier
    // one's, so the song of the poll is the last chosen player's.
    QString player;
    // The music-player choice needs a song on the bus; with none, the whole poll shows nothing.
    if (music && !PlayingMusicPlayer(ws, player)) {
        HideSongBar();
        return;
    }
    if (lastfm) {
        // The second executable name is tried only when the first gives no taskbar title.
        ws = scan.taskbarTitle(QStringLiteral("LastFM.exe"));
        if (ws.isEmpty()) ws = scan.taskbarTitle(QStringLiteral("Last.FM.exe"));
        player = QStringLiteral("Last.fm");
        if (ws.isEmpty() || IsIdleMusicPlayerTitle(ws)) {
            ws.clear();
            HideSongBar();
            return;
        }
    }
    if (spotify) {
        ws = SpotifySong(scan);
        player = QStringLiteral("Spotify");
        if (ws.isEmpty() || IsIdleMusicPlayerTitle(ws)) {
            ws.clear();
            HideSongBar();
            return;
        }
    }
    // Reached with an empty song only when no player is chosen, since each chosen player that
    // fails has already returned.
    if (ws.isEmpty()) {
        // No player chosen: no song.
        HideSongBar();
        return;
    }
    ShowSongBar();
    // Only a song that differs from the last announced one is announced; a song that stops and
    // resumes with nothing in between is shown but not sent again.
    if (ws == WinampLastString)
        return; // shown again, announced once
    WinampLastString = ws;
    myplayer = player;
    // The line is sent automatically only when the user's auto-send setting is on.
    if (PlgOpt_IRCMusic_IRCAutoSend) SongInfoToMirc(false, QString());
}

QString TPlgIRCAudio::SongLine() {
    // %CHAN% is left in the line for IrcComposeLines to fill per channel.
    QString line = QStringLiteral("/msg %CHAN% ") + PlgOpt_IRCMusic_IRCString;
    line.replace(QStringLiteral("%LISTENING%"), QStringLiteral("Listening to:"));
    line.replace(QStringLiteral("%SONG%"), ws);
    line.replace(QStringLiteral("%PLAYER%"), myplayer);
    // The network lookup runs only when the template asks for %URL%, and only with the Last.fm
    // choice; otherwise, or when the lookup finds nothing, the club page is used.
    if (line.contains(QStringLiteral("%URL%"))) {
        QString url;
        if (PlgOpt_IRCMusic_IRCLastFM) url = LastFmTrackLink(ws);
        if (url.isEmpty()) url = IrcClubPageText();
        line.replace(QStringLiteral("%URL%"), url);
    }
    // Because %SORV% becomes the rules' own product text, IrcComposeLines then finds it in the
    // line and does not append it a second time.
    line.replace(QStringLiteral("%SORV%"), QStringLiteral("- Sorvane 2"));
    return line;
}

void TPlgIRCAudio::SongInfoToMirc(bool ToClipboard, const QString& Channel) {
    const IrcComposed::Outcome o = IrcSendLine(SongLine(), IrcAudioRules(), ToClipboard, Channel);
    // The bar is hidden when the channel text was rejected (no "#") or no channel could be found.
    if (o == IrcComposed::Rejected || o == IrcComposed::NoChannel) HideSongBar();
}

void TPlgIRCAudio::IRCMenuCopyClipbClick() { SongInfoToMirc(true, QString()); }

void TPlgIRCAudio::IRCMenuSendAll() { SongInfoToMirc(false, QString()); }

void TPlgIRCAudio::IRCMenuSendAllmIRC() {
    // Nothing is sent when DdeSayChannelsUnlisted reports true. Otherwise each channel the client
    // lists gets its own line, one IrcSendLine call per channel.
    if (DdeSayChannelsUnlisted(PlgOpt_IRCMusic_IRCDDE)) return;
    QStringList channels;
    DdeGetChannels(channels, PlgOpt_IRCMusic_IRCDDE);
    for (const QString& c : channels) SongInfoToMirc(false, c);
}

void TPlgIRCAudio::SendSongToMenuChannel(const QString& caption) { SongInfoToMirc(false, caption); }

void TPlgIRCAudio::IRCRefreshChannelsClick() {
    if (!SorvMain || !SorvMain->IRCMenu_Audio) return;
    QStringList channels;
    DdeGetChannels(channels, PlgOpt_IRCMusic_IRCDDE);
    // An empty answer keeps the entries of the last refresh instead of clearing the menu.
    if (channels.isEmpty()) return;
    QMenu* menu = SorvMain->IRCMenu_Audio;
    const QList<QAction*> items = menu->actions();
    // Entries from index 4 on are channels from an earlier refresh; the first four are the fixed
    // entries from SetupIrcAudioMenu, which stay.
    for (int i = 4; i < items.size(); ++i) {
        menu->removeAction(items.at(i));
        // removeAction does not free the action, so each one is deleted here.
        delete items.at(i);
    }
    for (const QString& c : channels) {
        QAction* a = menu->addAction(c);
        a->setProperty("ircChannel", true);
        // The channel is captured by value, and the call goes through the global pointer, so an
        // action triggered after unloading does nothing.
        QObject::connect(a, &QAction::triggered, menu, [c] {
            if (PlgIRCAudio) PlgIRCAudio->SendSongToMenuChannel(c);
        });
    }
}

void SetupIrcAudioMenu(QMenu* menu) {
    // Runs only on an empty menu, so a second call cannot add the four fixed entries again, which
    // IRCRefreshChannelsClick counts on.
    if (!menu || !menu->actions().isEmpty()) return;
    QAction* copy = menu->addAction(QStringLiteral("Copy IRC info to Clipboard"));
    copy->setObjectName(QStringLiteral("IRCMenuCopyClipb"));
    QAction* heading = menu->addAction(QStringLiteral("   ----  Send Music Info to IRC  ----"));
    heading->setEnabled(false);
    QAction* all = menu->addAction(QStringLiteral("All Channels (from Settings list)"));
    all->setObjectName(QStringLiteral("IRCMenuSendAll"));
    QAction* gather = menu->addAction(QStringLiteral("All Channels (gather from IRC)"));
    gather->setObjectName(QStringLiteral("IRCMenuSendAllmIRC"));
    QObject::connect(copy, &QAction::triggered, menu, [] {
        if (PlgIRCAudio) PlgIRCAudio->IRCMenuCopyClipbClick();
    });
    QObject::connect(all, &QAction::triggered, menu, [] {
        if (PlgIRCAudio) PlgIRCAudio->IRCMenuSendAll();
    });
    QObject::connect(gather, &QAction::triggered, menu, [] {
        if (PlgIRCAudio) PlgIRCAudio->IRCMenuSendAllmIRC();
    });
    // The channel list is rebuilt each time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [] {
        if (PlgIRCAudio) PlgIRCAudio->IRCRefreshChannelsClick();
    });
}
