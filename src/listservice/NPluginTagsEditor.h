#pragma once
// The tags editor as a window plug-in: opened from the main window's tool button, loaded while
// its window is open, told of plug-in signals and of the log-off event by the engine.
#include <QString>

#include "core/PluginsEngine_definitions.h"

// Creates and shows the editor (or brings an open one to the front), marks it loaded, sends its
// load signal and fills both tables.
void ShowTagsEditor();
// When the window closes (or the engine unloads the plug-ins): marks it unloaded, enables the
// main window's button again and sends the unload signal.
void CloseTagsEditor();
void TagsEditorPluginSignal(int ev, Plugins plug);
void TagsEditorPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                           const QString& st3);
