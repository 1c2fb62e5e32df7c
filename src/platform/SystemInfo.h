#pragma once
// Facts about the computer, read from the kernel's /proc and /sys files and the mount table.
// The file locations can be replaced, so tests read fixture copies.
#include <QList>
#include <QString>

namespace SystemInfo {

struct Sources {
    QString proc = QStringLiteral("/proc");                // uptime, meminfo, cpuinfo
    QString sys = QStringLiteral("/sys");                  // cpufreq, drm display devices
    QString mounts = QStringLiteral("/proc/self/mounts");  // mounted file systems
    QStringList pciIds = {QStringLiteral("/usr/share/misc/pci.ids"), QStringLiteral("/usr/share/hwdata/pci.ids")};
};
// Replaces the sources; returns the previous ones.
Sources setSources(const Sources& sources);

// Milliseconds since boot; -1 when unknown.
qint64 uptimeMs();

struct Memory {
    bool ok = false;
    qint64 total = 0;     // physical memory, bytes
    qint64 available = 0; // available to new programs without swapping, bytes
};
Memory memory();

// The processor's model name; empty when unknown.
QString cpuName();
// The number of logical processors; 0 when unknown.
int processorCount();
// The processor's nominal clock in MHz; 0 when unknown.
int cpuNominalMHz();
// Measures the processor's clock in MHz over half a second (time-stamp counter on x86); falls
// back to the nominal clock elsewhere.
double measureCpuMHz();

// The name of the first display adapter (at most 128 characters); empty when there is none.
QString displayAdapterName();

// Local disk volumes (one entry per device, pseudo and image file systems left out) whose size
// can be read.
struct Volume {
    QString root;
    QString device;
    qint64 total = 0;
    qint64 free = 0;
};
QList<Volume> localVolumes();
// True when the size of the file system holding `root` can be read.
bool volumeReady(const QString& root);

// The effective user is the administrator (root).
bool isUserAdmin();

} // namespace SystemInfo
