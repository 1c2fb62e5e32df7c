/*
 * Registers one system-wide play-next key combination when the plug-in is constructed and
 * unregisters it when it is destroyed, using the hot-key settings, and shows a tray notice if
 * either step fails. PNRegistered links the two steps: the release runs only after a successful
 * registration. A key press arrives as EvGlobalHotKey carrying the key id, and PluginEvent answers
 * it with EvPlayNextRequest. HotKeyModifiers turns the settings' modifier index into the
 * platform's modifier bits.
 */
#include "playback/PluginHotKeys.h"

#include <iterator>

#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/GlobalHotKeys.h"

namespace {
// The id of the play-next hot key.
constexpr int kPlayNextKey = 1;
} // namespace

unsigned HotKeyModifiers(int index, bool includeWin) {
    constexpr unsigned alt = GlobalHotKeys::ModAlt, ctrl = GlobalHotKeys::ModControl,
                       shift = GlobalHotKeys::ModShift;
    // The order follows the settings list, so index 5 gives Ctrl | Shift and index 7 gives all
    // three modifiers.
    static constexpr unsigned byIndex[] = {0,          alt,          ctrl,        shift,
                                           ctrl | alt, ctrl | shift, alt | shift, ctrl | alt | shift};
    // An index below 0 or above 7 gives no modifier, but Win is still added when includeWin is
    // set.
    const unsigned bits = index >= 0 && index < int(std::size(byIndex)) ? byIndex[index] : 0;
    return bits | (includeWin ? unsigned(GlobalHotKeys::ModWin) : 0u);
}

TPlgHotKeys::TPlgHotKeys() {
    PlgHotKeys = this;
    PNRegistered = false;
    registerKeys();
    // The loaded flag is set only after the registration attempt, whatever its outcome.
    PlgHotKeysLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugHotkeys);
}

TPlgHotKeys::~TPlgHotKeys() {
    PlgHotKeysLoaded = false;
    releaseKeys();
    SendPluginSignal(SigPluginUnloaded, PlugHotkeys);
    // The global is cleared only while it still points here, so a newer instance is never unset.
    if (PlgHotKeys == this) PlgHotKeys = nullptr;
}

void TPlgHotKeys::registerKeys() {
    // When the feature is skipped, PNRegistered stays false, so releaseKeys later does nothing.
    if (!PlgOpt_HotKeys_Enable || !PlgOpt_HotKeys_SysWidePNShortCut || PlgOpt_HotKeys_PlayNext_Key.isEmpty())
        return;
    const unsigned modifiers =
        HotKeyModifiers(PlgOpt_HotKeys_PlayNext_Ctrl, PlgOpt_HotKeys_SysWidePNShortCutIncludeWinKey);
    // The virtual-key code is the character code of the key text's first character.
    const unsigned key = PlgOpt_HotKeys_PlayNext_Key.at(0).unicode();
    PNRegistered = globalHotKeys().registerHotKey(kPlayNextKey, modifiers, key);
    if (!PNRegistered)
        SendEvent(EvTrayNotify, 1, 1, 3000, QStringLiteral("Global Hot-Key Error"),
                  QStringLiteral("Couldn't assign PlayNext Hot-Key"), QStringLiteral("btError"),
                  QStringLiteral("HotKeys Register"));
}

void TPlgHotKeys::releaseKeys() {
    if (!PNRegistered) return;
    // The flag stays true only when unregistering fails, which is the case the notice reports.
    PNRegistered = !globalHotKeys().unregisterHotKey(kPlayNextKey);
    if (PNRegistered)
        SendEvent(EvTrayNotify, 1, 1, 3000, QStringLiteral("Global Hot-Key Error"),
                  QStringLiteral("Couldn't release PlayNext Hot-Key"), QStringLiteral("btError"),
                  QStringLiteral("HotKeys Release"));
}

// Only a press of the play-next key id leads to a request; other ids are ignored.
void TPlgHotKeys::PluginEvent(int ev, int v1, int, int, const QString&, const QString&, const QString&) {
    if (ev == EvGlobalHotKey && v1 == kPlayNextKey)
        SendEventCode(EvPlayNextRequest, QStringLiteral("HotKeys PlayNext"));
}

void TPlgHotKeys::PluginSignal(int, Plugins) {}
