#pragma once
// SIGTERM and SIGHUP (the session ending, a service manager stopping the program) reach the
// program as a call on the main thread: the signal handler only writes to a pipe, and a socket
// notifier on the pipe's other end runs the handler from the event loop.
#include <functional>

namespace TerminationSignals {

// Installs the handlers; `onSignal` receives the signal number on the main thread. Calling it
// again replaces the callback. Returns false when the pipe or the handlers cannot be set up.
bool install(std::function<void(int signal)> onSignal);
// Restores the default actions and closes the pipe.
void uninstall();

} // namespace TerminationSignals
