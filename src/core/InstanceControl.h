#pragma once
// The single-instance guard: only one instance of the program runs unless the user allows
// several. A later instance brings the first one's window to the front and, when it was started
// with a theme file, hands the file's path over to the first instance, which installs it.
#include <QString>
#include <functional>

class InstanceGuard;

extern InstanceGuard* InstanceMapping; // this instance's guard; null before the check
extern QString InstanceParam;          // this instance's theme file parameter, empty when none
extern bool SecondInstance;            // another instance held the guard at start

// True when this instance must end (after `ReleaseInstanceGuard`). When no guard can be set up
// anywhere, the user is told so and the instance runs.
bool CheckSingleInstance(bool AllowMultiple);
// Gives the guard up: the first instance hands it to the newest later instance still running.
void ReleaseInstanceGuard();
// The parameter last handed over by a later instance (read on the hand-over notice).
void ReadInstanceParam(QString& S);

// What the first instance does when a later one starts. The main window installs these:
// `restore` brings the window to the front; `paramArrived` is the hand-over notice (read the
// parameter with `ReadInstanceParam`), given only for a later instance with the same title.
// Requests that arrive before the receiver is installed are kept and delivered on installation.
struct InstanceReceiver {
    std::function<void()> restore;
    std::function<void()> paramArrived;
};
void SetInstanceReceiver(InstanceReceiver receiver);
