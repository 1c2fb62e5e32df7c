#pragma once
// Core services shared by every subsystem: the busy state, and the core's globals.
#include <QColor>
#include <QString>
#include <exception>

// Folders of the running profile, each with a trailing "/": the data root, the profile folder
// (DataRoot + "Users/" + profile + "/") and the installed themes (DataRoot + "Themes/").
extern QString DataRoot;
extern QString UserDir;
extern QString ThemesFolder;

// Set once by the shut-down; many handlers return at once while it is set.
extern bool ShuttingDown;

// Status texts of the connection panel; nothing writes them, so they stay empty.
extern QString UsersOnlineText;
extern QString StatusPanelText;

// A long operation runs; recognition and list fetches skip or retry while it is set.
extern bool Busy;

// Set or clear Busy, then send EvBusyOn / EvBusyOff.
void BusyOn();
void BusyOff();

// Holds the program busy for its scope and restores the busy state it found, so no exit path
// leaves the program busy and an inner guard never ends an outer one.
class BusyGuard {
public:
    BusyGuard();
    // May let an exception of an EvBusyOff handler through, unless another one is already on
    // its way (then the state is restored and the second one dropped).
    ~BusyGuard() noexcept(false);
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool wasBusy_;
    int exceptionsAtStart_;
};

// A colour written as a Windows COLORREF value (0x00BBGGRR): 0x0000FF is red.
QColor fromColorRef(quint32 colorRef);
