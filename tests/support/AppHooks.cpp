// Every test program above the core runs with the application's hooks registered, as the
// program does first thing at start-up: the plug-in table, the core's bus reactions and the
// exit and sign-in entry points. The first start's setup wizard is left out: it is modal, and
// the tests that want it run it themselves.
#include "app/PluginTable.h"
#include "app/Sorvane.h"
#include "support/TestUtil.h"

namespace {

// Registered from the test main, not during static initialisation: the hooks fill globals of
// other translation units, which may not be constructed yet at this file's turn.
const bool registered = [] {
    TestUtil::StartupHook() = [] {
        RegisterApplicationHooks();
        FirstStartWizard = nullptr;
    };
    return true;
}();

} // namespace
