#pragma once
// The table that joins each plug-in id to its class or window procedures, and the registration
// of everything the floors below reach through hooks: the plug-in table, the core's reactions on
// the bus and the application's entry points. Start-up registers them first of all.
#include "core/PluginsEngine.h"

PluginHandlers builtInHandlers(Plugins id);

// Registers the plug-in table, the core's bus reactions and the application's entry points
// (exit, sign-in) with the core. Safe to call more than once.
void RegisterApplicationHooks();
