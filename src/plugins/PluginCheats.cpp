/*
 * Keeps a rolling buffer of the keys last typed in the main window. When the buffer holds one of
 * two stored codes, it prompts for a text and hands it to the IRC video plug-in's override setters
 * through IRCVideoCheats. The constructor and destructor publish and withdraw the global PlgCheats
 * pointer and loaded flag and signal the plug-in engine. PluginEvent routes each main-window key
 * press into KeyTyped.
 */
#include "plugins/PluginCheats.h"

#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "listservice/PluginAnimeList.h"
#include "playback/PluginNowPlaying.h"

const QByteArray CheatCodeScore = QByteArrayLiteral("qazplmwsx");
const QByteArray CheatCodeName = QByteArrayLiteral("tbkdqhxcfjz");

CheatTargets IRCVideoCheats;

namespace {

// The playing anime's title and id, as the now-playing record holds them.
QString playingName() { return PlgNowPlaying ? PlgNowPlaying->NowPlaySet.Name : QString(); }
int playingId() { return PlgNowPlaying ? PlgNowPlaying->NowPlaySet.MyAnimeDB : 0; }

} // namespace

TPlgCheats::TPlgCheats() {
    PlgCheats = this;
    PlgCheatsLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugCheats);
}

TPlgCheats::~TPlgCheats() {
    PlgCheatsLoaded = false;
    // The global is cleared only while it still points at this instance.
    if (PlgCheats == this) PlgCheats = nullptr;
    SendPluginSignal(SigPluginUnloaded, PlugCheats);
}

void TPlgCheats::PluginSignal(int, Plugins) {}

void TPlgCheats::PluginEvent(int ev, int v1, int, int, const QString&, const QString&, const QString&) {
    if (ev == EvMainWindowKeyDown) KeyTyped(v1);
}

// The buffer is turned into a string, newest key first; untyped slots become NUL characters that
// equal no letter of a code.
bool TPlgCheats::BufferHasCode(const QByteArray& Code) const {
    QString typed;
    typed.reserve(int(Cheats.size()));
    for (const quint8 b : Cheats)
        typed += QChar(b);
    return InStrNoCase(QString::fromLatin1(Code), typed);
}

void TPlgCheats::KeyTyped(int Key) {
    // Only one-byte key codes are keys of a code; a wider one would alias a letter through its
    // low byte, so it leaves the buffer as it is.
    if (Key >= 0 && Key <= 0xFF) {
        // Moves every key one place toward the old end, dropping the one at index 19, so index 0
        // is free for the new key.
        for (size_t i = Cheats.size() - 1; i > 0; --i)
            Cheats[i] = Cheats[i - 1];
        Cheats[0] = quint8(Key);
    }
    // The buffer is still updated while the IRC video plug-in is missing; only the prompts wait
    // for it.
    if (!IsPluginLoaded(PlugIRCVideo)) return;

    QString entered;
    if (BufferHasCode(CheatCodeScore)) {
        // Zeroing the buffer before prompting keeps the same code from firing again on the next
        // key.
        Cheats.fill(0);
        if (Dialogs::prompt(QStringLiteral("IRC:Video Cheats. Type 0 to disable"),
                            QStringLiteral("Type fake score for: ") + playingName(), entered)) {
            // An entered text goes nowhere unless the setter was joined; the score prompt's text
            // names the override in use, with "0" meaning none.
            if (IRCVideoCheats.SetScoreCheat) IRCVideoCheats.SetScoreCheat(playingId(), entered);
        }
    }
    if (BufferHasCode(CheatCodeName)) {
        Cheats.fill(0);
        // The name prompt starts from whatever the score prompt returned in this same call, and is
        // empty when only the name code matched.
        QString name = entered;
        if (Dialogs::prompt(QStringLiteral("IRC:Video Cheats. Leave empty to disable"),
                            QStringLiteral("Type fake name for: ") + playingName(), name)) {
            if (IRCVideoCheats.SetNameCheat) IRCVideoCheats.SetNameCheat(playingId(), name);
        }
    }
}
