/*
 * Answers questions about the system for the rest of the program through thin wrappers over Qt and
 * the SystemInfo, FileAssociation, OpenLink and Dialogs helpers, with fixed answers where a
 * question of the original platform has none here. Every size passes through SizeToText, and each
 * memory or disk getter asks SystemInfo anew on every call. The folder dialog shares two pieces of
 * state: BrowseStartFolder, read on every call, and a replaceable handler that, once set, answers
 * instead of the real dialog. The window helpers translate the old extended-style bits into Qt
 * window flags.
 */
#include "core/MySysStuff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cmath>

#include "core/LinkOpener.h"
#include "core/Dialogs.h"
#include "platform/FileAssociation.h"
#include "platform/SystemInfo.h"

// ---- Operating system and rights -------------------------------------------------------------

QString GetOSBitsText() {
    // The answer follows the architecture Qt reports for the running processor, so any name
    // containing "64" (x86_64, arm64) gives "64-bit".
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? QStringLiteral("64-bit") : QStringLiteral("32-bit");
}

QString GetOSVersionText() {
    const QString servicePack; // no such thing here
    return QSysInfo::prettyProductName() + QStringLiteral(" #") + QSysInfo::kernelVersion() + QLatin1Char(' ') + servicePack
           + QStringLiteral(" [") + GetOSBitsText() + QLatin1Char(']');
}

// A fixed number of 7000 or more, so every caller's "Windows 7 or later" test passes.
quint32 GetOSBuildNumber() { return 22631; }

bool HasProc(const QString& module, const QString& name) {
    QLibrary lib(module);
    // QLibrary looks the library up and loads it; a library that fails to load or a name it cannot
    // resolve gives false.
    return lib.resolve(name.toLatin1().constData()) != nullptr;
}

// Fixed answers: the system counts as a current one, not run under a compatibility layer. Only the
// administrator test asks the system.
bool HasGetLocaleInfoEx() { return true; }
bool IsUserAdmin() { return SystemInfo::isUserAdmin(); }
bool IsVistaOrLater() { return true; }
bool IsWine() { return false; }

// ---- Up-time, memory, disks ------------------------------------------------------------------

QString FormatUptimeText(qint64 ms) {
    // A negative span counts as zero. Each unit is split off by division and remainder: 90061000
    // ms gives 1 day with 3661000 left, 1 hour with 61000 left, then 1 minute and 1 second, so "1d
    // 1h 1m 1s". Leftover milliseconds are dropped.
    if (ms < 0) ms = 0;
    const qint64 days = ms / 86400000;
    ms %= 86400000;
    const qint64 hours = ms / 3600000;
    ms %= 3600000;
    const qint64 minutes = ms / 60000;
    ms %= 60000;
    return QStringLiteral("%1d %2h %3m %4s").arg(days).arg(hours).arg(minutes).arg(ms / 1000);
}

QString GetUptimeText() { return FormatUptimeText(SystemInfo::uptimeMs()); }

QString SizeToText(qint64 bytes) {
    // Negative sizes read "0 Bytes".
    if (bytes < 1024) return QStringLiteral("%1 Bytes").arg(qMax<qint64>(bytes, 0));
    static const char* units[] = {"KB", "MB", "GB"};
    int unit = 0;
    double value = double(bytes) / 1024.0;
    // Divides by 1024 at most twice more, so GB is the largest unit; 3 TB reads "3072 GB".
    while (value >= 1024.0 && unit < 2) {
        value /= 1024.0;
        ++unit;
    }
    // Three significant digits, cut rather than rounded so 1023.9 KB never reads "1024 KB".
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // The tiny 1e-9 keeps a product that floating point holds just under a whole number from
    // dropping one step. For 1536 bytes the value is 1.5 KB with two decimals, giving "1.50 KB";
    // for 1048575 bytes it is 1023.999 KB with no decimals, cut to "1023 KB".
    const double cut = std::floor(value * scale + 1e-9) / scale;
    return QString::number(cut, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

qint64 GetMemoryTotal() { return SystemInfo::memory().total; }
qint64 GetMemoryFree() { return SystemInfo::memory().available; }
qint64 GetMemoryUsed() {
    const auto m = SystemInfo::memory();
    return m.total - m.available;
}
quint32 GetMemoryLoad() {
    const auto m = SystemInfo::memory();
    // Used memory as a percentage, cut down: 8 GB total with 2 GB available gives 75. A total of
    // zero gives 0 instead of dividing by zero.
    return m.total > 0 ? quint32((m.total - m.available) * 100 / m.total) : 0;
}
QString GetMemoryTotalText() { return SizeToText(GetMemoryTotal()); }
QString GetMemoryFreeText() { return SizeToText(GetMemoryFree()); }
QString GetMemoryUsedText() { return SizeToText(GetMemoryUsed()); }
QString GetMemoryLoadText() { return QString::number(GetMemoryLoad()) + QLatin1Char('%'); }

qint64 GetTotalDiskSize() {
    qint64 sum = 0;
    // An empty volume list gives 0, which SizeToText shows as "0 Bytes".
    for (const auto& v : SystemInfo::localVolumes()) sum += v.total;
    return sum;
}
qint64 GetTotalDiskFree() {
    qint64 sum = 0;
    for (const auto& v : SystemInfo::localVolumes()) sum += v.free;
    return sum;
}
QString GetTotalDiskSizeText() { return SizeToText(GetTotalDiskSize()); }
QString GetTotalDiskFreeText() { return SizeToText(GetTotalDiskFree()); }
bool IsDriveReady(const QString& root) { return SystemInfo::volumeReady(root); }

// ---- Processor and display -------------------------------------------------------------------

QString GetCPUName() { return SystemInfo::cpuName(); }
double MeasureCPUMHz() { return SystemInfo::measureCpuMHz(); }

QString GetCPUSpeedText() {
    // IsVistaOrLater is always true here, so only the rights decide: ordinary users get the
    // measured clock and the administrator gets the nominal one.
    if (IsVistaOrLater() && !IsUserAdmin()) return QString::asprintf("%.2f MHz", MeasureCPUMHz());
    const int mhz = SystemInfo::cpuNominalMHz();
    return mhz > 0 ? QString::number(mhz) + QStringLiteral(" MHz") : QString();
}

QString GetProcessorCountText() { return QString::number(SystemInfo::processorCount()); }
QString GetDisplayAdapterName() { return SystemInfo::displayAdapterName(); }

QString GetScreenSizeText() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QStringLiteral("0x0");
    // The logical size times the device pixel ratio gives device pixels: 1280x720 at ratio 1.5
    // reads "1920x1080". Without a primary screen the text is "0x0".
    const QSize size = screen->size() * screen->devicePixelRatio();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// ---- Command line ----------------------------------------------------------------------------

bool HasParamSwitch(const QString& sw) {
    const QStringList args = QCoreApplication::arguments();
    // Index 0 is the program's own path, so the search starts at 1. Only whole parameters match,
    // so "-ab" does not match "-a".
    for (int i = 1; i < args.size(); ++i)
        if (args[i].compare(sw, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool ParamPresent(const QString& sw) { return HasParamSwitch(sw); }

bool GetThemeFileParam(QString& Path) {
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        // The first matching parameter wins; without one, Path keeps its old value.
        if (args[i].endsWith(QLatin1String(".sorv2theme"), Qt::CaseInsensitive)) {
            Path = args[i];
            return true;
        }
    }
    return false;
}

// ---- Folders, files, desktop -----------------------------------------------------------------

QString GetTempFolder() {
    QString t = QDir::tempPath();
    return t.endsWith(QLatin1Char('/')) ? t : t + QLatin1Char('/');
}

namespace {
QString withoutTrailingSlash(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}
} // namespace

QString GetAppDataFolder() { return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)); }

QString GetCommonAppDataFolder() {
    const QString own = GetAppDataFolder();
    // The user's own folder can appear in this list too, so it is skipped by comparing the
    // slash-free forms; the result is empty when no other folder is listed.
    for (const QString& p : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (withoutTrailingSlash(p) != own) return withoutTrailingSlash(p);
    return {};
}

QString GetProgramFilesFolder() { return QStringLiteral("/usr/bin"); }

QByteArray GetFileVersionText(const QString& file) {
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so such a file never matches the
    // program's own path.
    if (own.isEmpty() || QFileInfo(file).canonicalFilePath() != own) return {};
    QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    while (parts.size() < 4) parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(QLatin1Char('.')).toLatin1();
}

void ShellOpen(const QString& target) {
    // An existing path becomes an absolute file URL, so relative paths open as files. Anything
    // else is read the way a user would type it, so a bare host name gets a scheme.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()) : QUrl::fromUserInput(target);
    OpenLink(url);
}

QString BrowseStartFolder;

namespace {
BrowseForFolderHandler browseHandler;
}

// Returns the handler it replaced so a test can put it back; an empty handler brings back the real
// dialog.
BrowseForFolderHandler SetBrowseForFolderHandler(BrowseForFolderHandler handler) {
    BrowseForFolderHandler previous = std::move(browseHandler);
    browseHandler = std::move(handler);
    return previous;
}

bool BrowseForFolder(QString& Folder, const QString& Title, QWidget* Owner, bool HideNewFolderButton) {
    QString chosen;
    if (browseHandler) {
        // The handler gets the start folder and the title. Its empty answer counts as cancel, like
        // a dialog closed without a choice.
        chosen = browseHandler(BrowseStartFolder, Title);
    } else {
        auto* dialog = new QFileDialog(Dialogs::askingWindow(Owner), Title, BrowseStartFolder);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setOption(QFileDialog::ReadOnly, HideNewFolderButton); // read-only hides "create folder"
        // fileSelected fires only when the user accepts, so on cancel chosen stays empty and the
        // call returns false.
        QObject::connect(dialog, &QFileDialog::fileSelected, [&chosen](const QString& folder) { chosen = folder; });
        Dialogs::execAbove(dialog);
    }
    if (chosen.isEmpty()) return false;
    Folder = chosen;
    return true;
}

void RegisterFileAssociation(const QString& Ext, const QString& ExePath) { FileAssociation::registerFileType(Ext, ExePath); }

// ---- Windows ---------------------------------------------------------------------------------

void AddWindowExStyle(QWidget* form, quint32 bits) {
    if (!form) return;
    Qt::WindowFlags flags = form->windowFlags();
    // Only the three known bits act and any others are ignored; flags are only ever added, never
    // removed.
    if (bits & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    if (bits & WS_EX_TRANSPARENT) flags |= Qt::WindowTransparentForInput;
    if (bits & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
    // Setting window flags hides the widget, so an unchanged set returns early, and a window that
    // was visible is shown again afterwards.
    if (flags == form->windowFlags()) return;
    const bool visible = form->isVisible();
    form->setWindowFlags(flags);
    if (visible) form->show();
}

void ForceForegroundWindow(QWidget* window) {
    if (!window) return;
    // A minimized window is restored first; raising it alone would leave it minimized.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void HideTaskbarButton(QWidget* form) {
    if (!form) return;
    form->hide();
    // The timer's context is form, so the second hide does not run once form has been destroyed.
    QTimer::singleShot(0, form, [form] { form->hide(); });
}
