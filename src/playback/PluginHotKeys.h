#pragma once
// The global hot key: one system-wide key combination that plays the next episode from anywhere,
// even while another program has the focus. The platform layer posts the key press to the
// application, the core turns it into EvGlobalHotKey, and this plug-in answers with
// EvPlayNextRequest, which the play-next plug-in carries out.
#include <QString>

#include "core/PluginsEngine_definitions.h"

// The modifier bits (Alt 1, Ctrl 2, Shift 4, Win 8) of the settings window's modifier list
// ("None", "Alt", "Ctrl", "Shift", "Ctrl + Alt", "Ctrl + Shift", "Alt + Shift",
// "Ctrl + Alt + Shift") at `index`, plus Win when `includeWin`. An index outside the list counts
// as "None".
unsigned HotKeyModifiers(int index, bool includeWin);

class TPlgHotKeys {
public:
    TPlgHotKeys();
    ~TPlgHotKeys();
    TPlgHotKeys(const TPlgHotKeys&) = delete;
    TPlgHotKeys& operator=(const TPlgHotKeys&) = delete;

    // The play-next hot key is registered.
    bool PNRegistered = false;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

private:
    void registerKeys();
    void releaseKeys();
};
