/*
 * Builds process snapshots from the platform layer, indexes them by name to look up executables,
 * and finds the files processes hold open. TProcessInfo owns one TProcessCollection and refreshes
 * it on request or on its timer. ItemsOf builds a lower-cased name index on its first call after
 * each snapshot. The free functions take a snapshot (the caller's or a temporary one), collect the
 * executable's process ids, and read descriptor files before mapped files through namesOf, which
 * marks names that no longer resolve.
 */
#include "playback/ProcessInfo.h"

#include <QFileInfo>

#include <algorithm>

#include "core/libunit.h"

TProcessItem::TProcessItem(const ProcessEntry& entry)
    : ProcessID(entry.pid), ParentProcessID(entry.parentPid), PriorityClassBase(entry.priority),
      ThreadCount(entry.threadCount), entry_(entry) {
    // The executable name comes first, then argv[0], then the kernel name, so ExeFile is empty
    // only when all three are.
    ExeFile = (!entry.exeName.isEmpty() ? entry.exeName
               : !entry.argv0Name.isEmpty() ? entry.argv0Name
                                            : entry.comm)
                  .trimmed();
}

QString TProcessItem::FullPath() const {
    QString path;
    // A failed read throws instead of returning an empty path; IsProcessRunning catches this and
    // counts it as no match.
    if (!platformProcesses().executablePath(ProcessID, path))
        throw ProcessAccessError("cannot read the executable of process " + std::to_string(ProcessID));
    return path.trimmed();
}

bool TProcessItem::IsExe(const QString& exe) const {
    // A matching name is not enough: a process on another display is refused, so ItemsOf and every
    // look-up built on it skip it.
    return processMatchesExe(entry_, exe) && platformProcesses().onProgramDisplay(ProcessID);
}

void TProcessCollection::UpdateProcesses() {
    const QList<ProcessEntry> entries = platformProcesses().processes();
    items_.clear();
    items_.reserve(static_cast<size_t>(entries.size()));
    for (const ProcessEntry& e : entries)
        items_.emplace_back(e);
    // The index holds positions in items_, so it must be dropped with the old snapshot; a stale
    // index would point at the wrong processes or past the end.
    byName_.clear();
    indexed_ = false;
    lastUpdate_ = QDateTime::currentDateTime();
}

std::vector<const TProcessItem*> TProcessCollection::ItemsOf(const QString& exe) const {
    std::vector<const TProcessItem*> found;
    if (exe.isEmpty())
        return found;
    if (!indexed_) {
        // A poll asks for some thirty executable names: one look-up each instead of a walk.
        byName_.reserve(static_cast<qsizetype>(items_.size()) * 2);
        for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
            const ProcessEntry& e = items_[static_cast<size_t>(i)].Entry();
            QString previous;
            // The check on previous skips a name equal to the one just indexed, and the check on
            // list.back() catches a repeat that is not adjacent: comm "mpv", exe "mpv-bin", argv0
            // "mpv" stores i once under "mpv".
            for (const QString* name : {&e.comm, &e.exeName, &e.argv0Name}) {
                if (name->isEmpty())
                    continue;
                const QString key = name->toLower();
                if (key == previous)
                    continue;
                std::vector<int>& list = byName_[key];
                if (list.empty() || list.back() != i)
                    list.push_back(i);
                previous = key;
            }
        }
        indexed_ = true;
    }
    const QString lower = exe.toLower();
    // "MPV.exe" looks up both "mpv.exe" and "mpv"; only "kodi" gets the alias "kodi.bin", and
    // otherwise the empty alias finds nothing because empty names are never indexed.
    const QString stem = lower.endsWith(QLatin1String(".exe")) ? lower.chopped(4) : lower;
    std::vector<int> indexes;
    const QString alias = stem == QLatin1String("kodi") ? QStringLiteral("kodi.bin") : QString();
    for (const QString& key : {lower, stem, alias}) {
        const auto it = byName_.constFind(key);
        if (it != byName_.constEnd())
            indexes.insert(indexes.end(), it->begin(), it->end());
    }
    // A process found under both the full name and the stem appears twice; sorting and unique
    // remove the copy and restore snapshot order.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (const int i : indexes) {
        const TProcessItem& item = items_[static_cast<size_t>(i)];
        if (item.IsExe(exe))
            found.push_back(&item);
    }
    return found;
}

const TProcessItem* TProcessCollection::FindByID(quint32 pid) const {
    for (const TProcessItem& item : items_)
        if (item.ProcessID == pid)
            return &item;
    return nullptr;
}

TProcessInfo::TProcessInfo(QObject* owner) : QObject(owner) {
    // The interval is set but the timer is not started; only SetActive(true) starts it.
    timer_.setInterval(static_cast<int>(interval_));
    connect(&timer_, &QTimer::timeout, this, [this] { UpdateList(); });
    EnableDebugPrivilege();
}

TProcessCollection& TProcessInfo::RunningProcesses() {
    // The snapshot is taken lazily, so the first call to RunningProcesses fills an empty
    // collection.
    if (processes_.Count() == 0)
        UpdateList();
    return processes_;
}

void TProcessInfo::UpdateList() {
    bool cancel = false;
    if (OnBeforeUpdateList)
        OnBeforeUpdateList(this, cancel);
    if (cancel)
        return;
    processes_.UpdateProcesses();
    if (OnAfterUpdateList)
        OnAfterUpdateList(this);
}

void TProcessInfo::SetActive(bool active) {
    if (active == timer_.isActive())
        return;
    if (!active) {
        timer_.stop();
        return;
    }
    // Activation takes a snapshot at once rather than waiting a full interval; with interval 0,
    // nothing refreshes after that.
    UpdateList();
    if (interval_ > 0) // an interval of 0 means "stopped"
        timer_.start();
}

void TProcessInfo::SetUpdateInterval(quint32 ms) {
    interval_ = ms;
    timer_.setInterval(static_cast<int>(ms));
    // A zero interval stops the timer, but a nonzero one does not restart it; that needs
    // SetActive(true).
    if (ms == 0)
        timer_.stop();
}

bool EnableDebugPrivilege() { return true; }

namespace {
// The snapshot to walk: `processInfo` as it stands with `reuse`, else a fresh one in `temporary`.
TProcessCollection& snapshotFor(TProcessInfo* processInfo, bool reuse, std::unique_ptr<TProcessInfo>& temporary) {
    if (reuse && processInfo)
        return processInfo->RunningProcesses();
    // The caller owns the temporary through its unique_ptr, so the returned reference stays valid
    // for the caller's whole loop.
    temporary = std::make_unique<TProcessInfo>();
    temporary->UpdateList();
    return temporary->RunningProcesses();
}
} // namespace

bool IsProcessRunning(const QString& exeName, TProcessInfo* processInfo, bool reuse, const QString& pathFragment) {
    std::unique_ptr<TProcessInfo> temporary;
    for (const TProcessItem* item : snapshotFor(processInfo, reuse, temporary).ItemsOf(exeName)) {
        // With no fragment, the first process that answers to the name is enough, and no path is
        // read.
        if (pathFragment.isEmpty())
            return true;
        try {
            if (item->FullPath().contains(pathFragment, Qt::CaseInsensitive))
                return true;
        } catch (const ProcessAccessError&) {
            // not ours to read: counts as no match
        }
    }
    return false;
}

namespace {

// The ids of the executable's processes, in snapshot order.
std::vector<quint32> processesOf(const QString& exeName, TProcessInfo* processInfo, bool reuse) {
    std::unique_ptr<TProcessInfo> temporary;
    std::vector<quint32> pids;
    for (const TProcessItem* item : snapshotFor(processInfo, reuse, temporary).ItemsOf(exeName))
        pids.push_back(item->ProcessID);
    return pids;
}

// The names of open files as the lookup reports them.
QStringList namesOf(const QList<OpenFileEntry>& files, bool mapPaths) {
    QStringList names;
    for (const OpenFileEntry& file : files) {
        QString name = file.path;
        if (name.isEmpty())
            continue;
        // Only with mapPaths is a deleted or missing file marked; without it, names pass through
        // unchanged.
        if (mapPaths && (file.deleted || !QFileInfo::exists(name)))
            name.prepend(QLatin1String(UnresolvedPathMarker));
        names.append(name);
    }
    return names;
}

} // namespace

void GetProcessOpenFiles(const QString& exeName, QStringList& list, TProcessInfo* processInfo,
                         bool enablePrivilege, bool mapPaths, bool reuse) {
    list.clear();
    const std::vector<quint32> pids = processesOf(exeName, processInfo, reuse);
    if (pids.empty())
        return;
    if (enablePrivilege)
        EnableDebugPrivilege();
    // Only the first process in snapshot order is read; others of the same executable are ignored.
    GetPidOpenFiles(pids.front(), list, mapPaths);
}

void GetPidOpenFiles(quint32 pid, QStringList& list, bool mapPaths) {
    list = namesOf(platformProcesses().descriptorFiles(pid), mapPaths) +
           namesOf(platformProcesses().mappedFiles(pid), mapPaths);
}

namespace {
// The first open file of the processes that `wanted` accepts: every descriptor first, then every
// mapped file.
QString findOpenFile(const std::vector<quint32>& pids, const std::function<bool(const QString&)>& wanted) {
    // Every descriptor of every process is tried before any mapped file, so a video held by the
    // second process wins over a mapped file of the first.
    for (const quint32 pid : pids)
        for (const QString& name : namesOf(platformProcesses().descriptorFiles(pid), true))
            if (wanted(name))
                return name;
    for (const quint32 pid : pids)
        for (const QString& name : namesOf(platformProcesses().mappedFiles(pid), true))
            if (wanted(name))
                return name;
    return {};
}

bool isVideoFileName(const QString& n) {
    const QString fileName = ExtractAfterLastBackslash(n);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name without a dot after its last backslash is never a video.
    return dot >= 0 && IsVideoExtension(fileName.mid(dot));
}

QString withoutUnresolvedPath(const QString& name) {
    // The marker ends with a backslash, so cutting after the last backslash always removes it.
    return name.contains(QLatin1String(UnresolvedPathMarker)) ? ExtractAfterLastBackslash(name) : name;
}
} // namespace

QString FindProcessOpenFile(const QString& exeName, TProcessInfo* processInfo, bool reuse,
                            const std::function<bool(const QString&)>& wanted) {
    return findOpenFile(processesOf(exeName, processInfo, reuse), wanted);
}

QString GetPlayerVideoFile(const QString& exeName, TProcessInfo* processInfo) {
    // The caller's snapshot is reused only when one is passed; otherwise a temporary one is taken.
    return withoutUnresolvedPath(FindProcessOpenFile(exeName, processInfo, processInfo != nullptr, isVideoFileName));
}

QString GetPlayerFamilyVideoFile(const QString& exeName, TProcessInfo* processInfo) {
    std::unique_ptr<TProcessInfo> temporary;
    const TProcessCollection& snapshot = snapshotFor(processInfo, processInfo != nullptr, temporary);
    std::vector<quint32> family;
    for (const TProcessItem* item : snapshot.ItemsOf(exeName))
        family.push_back(item->ProcessID);
    // The children of each member join the family, each process once.
    for (size_t i = 0; i < family.size(); ++i)
        for (const TProcessItem& item : snapshot)
            if (item.ParentProcessID == family[i] && std::find(family.begin(), family.end(), item.ProcessID) == family.end())
                family.push_back(item.ProcessID);
    return withoutUnresolvedPath(findOpenFile(family, isVideoFileName));
}
