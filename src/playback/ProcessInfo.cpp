#include "playback/ProcessInfo.h"

#include <QFileInfo>

#include "core/libunit.h"

TProcessItem::TProcessItem(const ProcessEntry& entry)
    : ProcessID(entry.pid), ParentProcessID(entry.parentPid), PriorityClassBase(entry.priority),
      ThreadCount(entry.threadCount), entry_(entry) {
    ExeFile = (!entry.exeName.isEmpty() ? entry.exeName
               : !entry.argv0Name.isEmpty() ? entry.argv0Name
                                            : entry.comm)
                  .trimmed();
}

QString TProcessItem::FullPath() const {
    QString path;
    if (!platformProcesses().executablePath(ProcessID, path))
        throw ProcessAccessError("cannot read the executable of process " + std::to_string(ProcessID));
    return path.trimmed();
}

bool TProcessItem::IsExe(const QString& exe) const { return processMatchesExe(entry_, exe); }

void TProcessCollection::UpdateProcesses() {
    const QList<ProcessEntry> entries = platformProcesses().processes();
    items_.clear();
    items_.reserve(static_cast<size_t>(entries.size()));
    for (const ProcessEntry& e : entries)
        items_.emplace_back(e);
    lastUpdate_ = QDateTime::currentDateTime();
}

const TProcessItem* TProcessCollection::FindByID(quint32 pid) const {
    for (const TProcessItem& item : items_)
        if (item.ProcessID == pid)
            return &item;
    return nullptr;
}

TProcessInfo::TProcessInfo(QObject* owner) : QObject(owner) {
    timer_.setInterval(static_cast<int>(interval_));
    connect(&timer_, &QTimer::timeout, this, [this] { UpdateList(); });
    EnableDebugPrivilege();
}

TProcessCollection& TProcessInfo::RunningProcesses() {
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
    UpdateList();
    if (interval_ > 0) // an interval of 0 means "stopped"
        timer_.start();
}

void TProcessInfo::SetUpdateInterval(quint32 ms) {
    interval_ = ms;
    timer_.setInterval(static_cast<int>(ms));
    if (ms == 0)
        timer_.stop();
}

bool EnableDebugPrivilege() { return true; }

namespace {
// The snapshot to walk: `processInfo` as it stands with `reuse`, else a fresh one in `temporary`.
TProcessCollection& snapshotFor(TProcessInfo* processInfo, bool reuse, std::unique_ptr<TProcessInfo>& temporary) {
    if (reuse && processInfo)
        return processInfo->RunningProcesses();
    temporary = std::make_unique<TProcessInfo>();
    temporary->UpdateList();
    return temporary->RunningProcesses();
}
} // namespace

bool IsProcessRunning(const QString& exeName, TProcessInfo* processInfo, bool reuse, const QString& pathFragment) {
    std::unique_ptr<TProcessInfo> temporary;
    for (const TProcessItem& item : snapshotFor(processInfo, reuse, temporary)) {
        if (!item.IsExe(exeName))
            continue;
        if (pathFragment.isEmpty())
            return true;
        try {
            if (item.FullPath().contains(pathFragment, Qt::CaseInsensitive))
                return true;
        } catch (const ProcessAccessError&) {
            // not ours to read: counts as no match
        }
    }
    return false;
}

namespace {

quint32 firstProcessOf(const QString& exeName, TProcessInfo* processInfo, bool reuse) {
    std::unique_ptr<TProcessInfo> temporary;
    for (const TProcessItem& item : snapshotFor(processInfo, reuse, temporary))
        if (item.IsExe(exeName))
            return item.ProcessID;
    return 0;
}

// The names of open files as the lookup reports them.
QStringList namesOf(const QList<OpenFileEntry>& files, bool mapPaths) {
    QStringList names;
    for (const OpenFileEntry& file : files) {
        QString name = file.path;
        if (name.isEmpty())
            continue;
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
    const quint32 pid = firstProcessOf(exeName, processInfo, reuse);
    if (pid == 0)
        return;
    if (enablePrivilege)
        EnableDebugPrivilege();
    GetPidOpenFiles(pid, list, mapPaths);
}

void GetPidOpenFiles(quint32 pid, QStringList& list, bool mapPaths) {
    list = namesOf(platformProcesses().descriptorFiles(pid), mapPaths) +
           namesOf(platformProcesses().mappedFiles(pid), mapPaths);
}

QString FindProcessOpenFile(const QString& exeName, TProcessInfo* processInfo, bool reuse,
                            const std::function<bool(const QString&)>& wanted) {
    const quint32 pid = firstProcessOf(exeName, processInfo, reuse);
    if (pid == 0)
        return {};
    for (const QString& name : namesOf(platformProcesses().descriptorFiles(pid), true))
        if (wanted(name))
            return name;
    for (const QString& name : namesOf(platformProcesses().mappedFiles(pid), true))
        if (wanted(name))
            return name;
    return {};
}

QString GetPlayerVideoFile(const QString& exeName, TProcessInfo* processInfo) {
    const QString name = FindProcessOpenFile(exeName, processInfo, processInfo != nullptr, [](const QString& n) {
        const QString fileName = ExtractAfterLastBackslash(n);
        const qsizetype dot = fileName.lastIndexOf(u'.');
        return dot >= 0 && IsVideoExtension(fileName.mid(dot));
    });
    return name.contains(QLatin1String(UnresolvedPathMarker)) ? ExtractAfterLastBackslash(name) : name;
}
