// Every test program above the core runs with the application's hooks registered, as the
// program does first thing at start-up: the plug-in table, the core's bus reactions and the
// exit and sign-in entry points.
#include "app/PluginTable.h"

namespace {

const bool registered = [] {
    RegisterApplicationHooks();
    return true;
}();

} // namespace
