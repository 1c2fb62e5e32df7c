#pragma once
// The IRC audio plug-in: every five seconds looks at the chosen music players (the user's music
// player — the "Winamp" choice, read through MPRIS on the session bus —, the Last.fm player,
// Spotify), shows the song that plays in the marquee of the main window's audio bar and
// sends a "listening to" line to the IRC client's channels — on every new song when the user
// wants it, or on request from the bar's menu. The line follows the IRC video plug-in's sending
// rules; it may carry a link to the song's page on the music service.
#include <QString>
#include <QStringList>
#include <QTimer>

#include "core/PluginsEngine_definitions.h"
#include "plugins/PluginIRCVideo.h"

class QMenu;

class TPlgIRCAudio {
public:
    TPlgIRCAudio();
    ~TPlgIRCAudio();
    TPlgIRCAudio(const TPlgIRCAudio&) = delete;
    TPlgIRCAudio& operator=(const TPlgIRCAudio&) = delete;

    QString WinampLastString;
    QTimer WinampTimer;
    QString ws;
    QString myplayer;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);
    void PollSong();

    // The audio bar's menu.
    void IRCMenuCopyClipbClick();
    void IRCMenuSendAll();
    void IRCMenuSendAllmIRC();
    void IRCRefreshChannelsClick();
    void SendSongToMenuChannel(const QString& caption);

    // The line for the current song with every token replaced (before the sending rules).
    QString SongLine();
    void SongInfoToMirc(bool ToClipboard, const QString& Channel);

private:
    void ShowSongBar();
    void HideSongBar();
};

// The rules of the IRC audio plug-in's settings.
IrcSendRules IrcAudioRules();
// The search query for a song: blanks as "+", every other character outside A-Z, a-z, 0-9 and
// "-._~" percent-encoded (UTF-8).
QByteArray MusicSearchQuery(const QString& song);
// The track path of a music-service search page: after the track list's first cell marker, the
// first link's address; empty when the marker or the link is missing.
QString MusicTrackPath(const QString& page);
// The song's page on the music service; empty while the program shuts down, when the page names no
// track, or when the request fails (then EvNetworkError is sent).
QString LastFmTrackLink(const QString& song);
// The program's club page on the list service, without a scheme.
QString IrcClubPageText();
// Builds the four fixed entries of the audio bar's menu (once) and joins them to the plug-in.
void SetupIrcAudioMenu(QMenu* menu);
