#pragma once
// The process layer: which processes run, what they are called, where their executable lives and
// which files they hold open. The real implementation reads /proc; tests install a fake.
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// One running process of a snapshot.
struct ProcessEntry {
    quint32 pid = 0;
    quint32 parentPid = 0;
    qint32 priority = 0;
    quint32 threadCount = 0;
    QString comm;      // the kernel's process name (at most 15 characters)
    QString exeName;   // base name of the executable, empty when it cannot be read
    QString argv0Name; // base name of the first command-line argument ("/" or "\" separated)
};

// A file that a process holds open. A file removed while open is reported with its path and
// `deleted` set.
struct OpenFileEntry {
    QString path;
    bool deleted = false;
};

// The process list cannot be read at all.
class ProcessListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlatformProcesses {
public:
    virtual ~PlatformProcesses() = default;
    // Every process of the user's own (the program's effective user), in ascending id order.
    // Throws ProcessListError when no list can be made.
    virtual QList<ProcessEntry> processes() = 0;
    // True when the process was started for the program's X display: its DISPLAY names the same
    // display as the program's own. False when it names another display or none, or cannot be read.
    virtual bool onProgramDisplay(quint32 pid) = 0;
    // The full path of the process's executable; false when the process is gone or not ours.
    virtual bool executablePath(quint32 pid, QString& path) = 0;
    // The files the process holds open through descriptors, in descriptor order (pipes, sockets
    // and other non-file objects skipped; one file through two descriptors appears twice).
    // Empty when the process is gone or not readable.
    virtual QList<OpenFileEntry> descriptorFiles(quint32 pid) = 0;
    // The files the process has mapped into memory, each once, in address order.
    virtual QList<OpenFileEntry> mappedFiles(quint32 pid) = 0;
};

// The layer in use: the /proc implementation unless a test installed another.
PlatformProcesses& platformProcesses();
// Installs `replacement` (nullptr restores /proc) and returns the one installed before.
PlatformProcesses* setPlatformProcesses(PlatformProcesses* replacement);

// True when a process answers to the executable name `exe` as the program's player and service
// tables write it ("mpv.exe"): its kernel name, executable base name or argv[0] base name equals
// "x.exe" or "x", ASCII case ignored. "Kodi.exe" also answers to "kodi.bin".
bool processMatchesExe(const ProcessEntry& process, const QString& exe);

// True when two DISPLAY values name the same X display: the same host (none and "unix" are the
// local one) and display number, whatever the screen. An empty value names no display.
bool sameXDisplay(const QString& a, const QString& b);

// Strips a " (deleted)" suffix the kernel appends to the target of a removed file; true when it did.
bool stripDeletedSuffix(QString& path);
