#pragma once
// Process list and open-file lookup: which processes run, whether a given executable runs, and
// which files a process holds open.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/PlatformProcesses.h"

// The marker in front of an open file's name that no longer names an existing file.
inline constexpr char UnresolvedPathMarker[] = "\\##\\";

// One process of a snapshot.
class TProcessItem {
public:
    explicit TProcessItem(const ProcessEntry& entry);

    QString ExeFile;
    quint32 ProcessID = 0;
    quint32 ParentProcessID = 0;
    qint32 PriorityClassBase = 0;
    quint32 ThreadCount = 0;

    // The full path of the process's executable. Throws ProcessAccessError when it cannot be read
    // (the process ended or belongs to another user).
    QString FullPath() const;
    // True when the process answers to the executable name `exe` ("mpv.exe" finds mpv) and runs
    // on the program's display.
    bool IsExe(const QString& exe) const;
    // The kernel name, executable and argv[0] base names the process answers to.
    const ProcessEntry& Entry() const { return entry_; }

private:
    ProcessEntry entry_;
};

class ProcessAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The processes of the last snapshot, in snapshot order.
class TProcessCollection {
public:
    // Replaces the items by a new snapshot. Throws ProcessListError when none can be made.
    void UpdateProcesses();
    int Count() const { return static_cast<int>(items_.size()); }
    const TProcessItem& GetItems(int index) const { return items_.at(static_cast<size_t>(index)); }
    // The first item with that process id; nullptr when none.
    const TProcessItem* FindByID(quint32 pid) const;
    // Every item that answers to the executable name `exe` and runs on the program's display, in
    // snapshot order (a launcher script and its player can share a name).
    std::vector<const TProcessItem*> ItemsOf(const QString& exe) const;
    QDateTime LastUpdate() const { return lastUpdate_; }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TProcessItem> items_;
    QDateTime lastUpdate_;
    // The items by each lower-cased name they answer to, made on the first ItemsOf of a snapshot.
    mutable QHash<QString, std::vector<int>> byName_;
    mutable bool indexed_ = false;
};

// The process-list component, with an optional refresh timer.
class TProcessInfo : public QObject {
    Q_OBJECT
public:
    explicit TProcessInfo(QObject* owner = nullptr);

    // The last snapshot; takes one first when it holds no item.
    TProcessCollection& RunningProcesses();
    // Takes a snapshot, unless OnBeforeUpdateList cancels it. Throws ProcessListError.
    void UpdateList();

    bool Active() const { return timer_.isActive(); }
    void SetActive(bool active);
    quint32 UpdateInterval() const { return interval_; }
    void SetUpdateInterval(quint32 ms);

    std::function<void(TProcessInfo* sender, bool& cancel)> OnBeforeUpdateList;
    std::function<void(TProcessInfo* sender)> OnAfterUpdateList;

private:
    TProcessCollection processes_;
    QTimer timer_;
    quint32 interval_ = 1000;
};

// Reading other users' processes needs no privilege here; kept so that start-up can ask for it.
bool EnableDebugPrivilege();

// True when a process of the executable runs; with `pathFragment`, only one whose executable path
// contains the fragment (case ignored); a process whose path cannot be read does not match.
// Without `reuse`, a fresh snapshot is taken; with it, `processInfo` is used as it stands.
bool IsProcessRunning(const QString& exeName, TProcessInfo* processInfo = nullptr, bool reuse = false,
                      const QString& pathFragment = QString());

// The files that the first process of the executable (on the program's display) holds open (see
// GetPidOpenFiles). `list` stays empty when no such process runs.
void GetProcessOpenFiles(const QString& exeName, QStringList& list, TProcessInfo* processInfo,
                         bool enablePrivilege, bool mapPaths, bool reuse);

// The files that process `pid` holds open, in descriptor order (a file open twice is listed
// twice), then its mapped files. With `mapPaths`, a name that no longer names an existing file
// (removed while open) carries UnresolvedPathMarker in front.
void GetPidOpenFiles(quint32 pid, QStringList& list, bool mapPaths);

// The first name, marked as with `mapPaths`, that `wanted` accepts among the files that the
// processes of the executable hold open, each process tried in turn; empty when none. Mapped files
// are read only when no descriptor of any of them qualifies, which spares the long map lists of a
// player that shows a video.
QString FindProcessOpenFile(const QString& exeName, TProcessInfo* processInfo, bool reuse,
                            const std::function<bool(const QString&)>& wanted);

// The first file with a video extension that a process of the executable holds open; a name
// that no longer resolves (UnresolvedPathMarker) gives only its file name. Empty when none.
// With `processInfo`, its snapshot is used instead of a fresh one.
QString GetPlayerVideoFile(const QString& exeName, TProcessInfo* processInfo = nullptr);
// The same over the executable's processes and the processes they started, at any depth (a front
// end plays through an engine of its own, which holds the file).
QString GetPlayerFamilyVideoFile(const QString& exeName, TProcessInfo* processInfo = nullptr);
