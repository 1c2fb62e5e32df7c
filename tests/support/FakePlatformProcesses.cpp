/*
 * Scripts the process list for tests. Constructing the fake installs it as the platform process
 * layer, and destroying it puts back the layer it replaced, so nested fakes must be destroyed in
 * reverse order. add records processes with their descriptor files and executable paths, while
 * public fields script failures, mapped files and display placement and count the calls.
 */
#include "support/FakePlatformProcesses.h"

FakePlatformProcesses::FakePlatformProcesses() : previous_(setPlatformProcesses(this)) {}

FakePlatformProcesses::~FakePlatformProcesses() { setPlatformProcesses(previous_); }

quint32 FakePlatformProcesses::add(const QString& name, const QList<OpenFileEntry>& files, const QString& exePath) {
    ProcessEntry e;
    e.pid = nextPid_;
    // Cut to 15 characters, as the kernel cuts its own process names.
    e.comm = name.left(15);
    e.exeName = name;
    e.argv0Name = name;
    add(e, files, exePath);
    return e.pid;
}

void FakePlatformProcesses::add(const ProcessEntry& entry, const QList<OpenFileEntry>& files, const QString& exePath) {
    entries_.append(entry);
    files_.insert(entry.pid, files);
    if (!exePath.isEmpty())
        paths_.insert(entry.pid, exePath);
    // Keeps automatic ids above every id seen: after an entry with pid 5000, the next add(name)
    // gives 5001. clear resets neither this nor the counters.
    nextPid_ = std::max(nextPid_, entry.pid + 1);
}

void FakePlatformProcesses::clear() {
    entries_.clear();
    files_.clear();
    paths_.clear();
    mapped.clear();
    elsewhere.clear();
}

QList<ProcessEntry> FakePlatformProcesses::processes() {
    ++listCalls;
    if (failList)
        throw ProcessListError("process list unavailable");
    return entries_;
}

bool FakePlatformProcesses::onProgramDisplay(quint32 pid) { return !elsewhere.contains(pid); }

bool FakePlatformProcesses::executablePath(quint32 pid, QString& path) {
    path = paths_.value(pid);
    // A process with no recorded path, or an empty one, reports failure.
    return !path.isEmpty();
}

QList<OpenFileEntry> FakePlatformProcesses::descriptorFiles(quint32 pid) { return files_.value(pid); }

QList<OpenFileEntry> FakePlatformProcesses::mappedFiles(quint32 pid) {
    ++mappedCalls;
    return mapped.value(pid);
}
