// Every test program above the core runs with the application's hooks registered, as the
// program does first thing at start-up: the plug-in table, the core's bus reactions and the
// exit and sign-in entry points. The first start's setup wizard is left out: it is modal, and
// the tests that want it run it themselves.
#include "app/PluginTable.h"
#include "app/Sorvane.h"

namespace {

const bool registered = [] {
    RegisterApplicationHooks();
    FirstStartWizard = nullptr;
    return true;
}();

} // namespace
