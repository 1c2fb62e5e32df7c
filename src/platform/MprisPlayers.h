#pragma once
// The music players of the desktop session as they show themselves on the session bus (MPRIS 2:
// the names org.mpris.MediaPlayer2.*, the object /org/mpris/MediaPlayer2): which players run,
// whether each is playing, and the artists and title of its current track.
#include <QString>
#include <QStringList>
#include <QList>

struct MprisPlayer {
    QString busName;        // "org.mpris.MediaPlayer2.rhythmbox", "org.mpris.MediaPlayer2.vlc.instance42"
    QString identity;       // the player's own name ("Rhythmbox"); the bus name's last part when none is given
    QString desktopEntry;   // the base name of the player's desktop file ("rhythmbox"); empty when not given
    QString playbackStatus; // "Playing", "Paused", "Stopped"; empty when the player did not answer
    QStringList artists;    // xesam:artist
    QString title;          // xesam:title
    QString url;            // xesam:url

    bool playing() const { return playbackStatus == QLatin1String("Playing"); }
    // "Artist - Title" (artists joined by ", "); the title alone without artists; empty without a title.
    QString song() const;
    // The player is a web browser: its bus name, desktop entry or identity names a browser, or its
    // desktop file is filed under the WebBrowser category.
    bool isWebBrowser() const;
};

namespace MprisPlayers {

inline constexpr char BusPrefix[] = "org.mpris.MediaPlayer2.";

// The bus names of the players on the session bus, sorted; empty when there is no session bus.
QStringList names();
// Whether a player with this short name ("spotify": org.mpris.MediaPlayer2.spotify, or one of its
// ".instance…" names) is on the bus.
bool runs(const QString& shortName);
// One player's state, read with a short time-out (a player that hangs does not hold the caller).
MprisPlayer read(const QString& busName);
// Every player on the bus, in the order of `names()`.
QList<MprisPlayer> players();

// The calls above go to the session bus; tests name another connection here (an empty name
// restores the session bus). Returns the name installed before.
QString setConnectionName(const QString& name);

} // namespace MprisPlayers
