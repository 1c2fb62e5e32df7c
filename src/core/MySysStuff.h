#pragma once
// System helpers: facts about the computer (operating system, rights, up-time, memory, disks,
// processor, display), command-line switches, the well-known folders, opening files with the
// desktop, the folder dialog, the theme file association and a few window tweaks.
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

// ---- Operating system and rights -------------------------------------------------------------

// Name, " #", kernel version, " ", service-pack text (none here), " [", bits, "]".
QString GetOSVersionText();
// "64-bit" or "32-bit".
QString GetOSBitsText();
// The build number the rest of the program compares against (7000 or more: "Windows 7 or
// later"). The program runs on a current system, so it answers as one.
quint32 GetOSBuildNumber();
// True when the shared library `module` exports `name`.
bool HasProc(const QString& module, const QString& name);
// The "Vista or later" test of start-up: always true here.
bool HasGetLocaleInfoEx();
// True when the effective user is the administrator (root).
bool IsUserAdmin();
// Always true on this system (a current one).
bool IsVistaOrLater();
// Never running under a compatibility layer here.
bool IsWine();

// ---- Up-time, memory, disks ------------------------------------------------------------------

// "<d>d <h>h <m>m <s>s" for a span in milliseconds; every part is always present.
QString FormatUptimeText(qint64 ms);
// The time since boot in that form.
QString GetUptimeText();

// Byte sizes as text: "<n> Bytes" below 1024, else KB, MB or GB with three significant digits
// (cut, never rounded up into the next unit).
QString SizeToText(qint64 bytes);

qint64 GetMemoryTotal();
qint64 GetMemoryFree();
qint64 GetMemoryUsed();
quint32 GetMemoryLoad();
QString GetMemoryTotalText();
QString GetMemoryFreeText();
QString GetMemoryUsedText();
QString GetMemoryLoadText();

// Sums over the local disk volumes whose size can be read.
qint64 GetTotalDiskSize();
qint64 GetTotalDiskFree();
QString GetTotalDiskSizeText();
QString GetTotalDiskFreeText();
// True when the size of the volume holding `root` can be read.
bool IsDriveReady(const QString& root);

// ---- Processor and display -------------------------------------------------------------------

QString GetCPUName();
// Measured over half a second.
double MeasureCPUMHz();
// For a user without administrator rights the measured clock ("%.2f MHz"); for the
// administrator the nominal clock ("<n> MHz"), empty when unknown.
QString GetCPUSpeedText();
QString GetProcessorCountText();
QString GetDisplayAdapterName();
// "<width>x<height>" of the primary screen.
QString GetScreenSizeText();

// ---- Command line ----------------------------------------------------------------------------

// True when a command-line parameter equals `sw` ignoring case.
bool HasParamSwitch(const QString& sw);
bool ParamPresent(const QString& sw);
// True when a parameter ends in ".sorv2theme" (ignoring case); Path := that parameter.
bool GetThemeFileParam(QString& Path);

// ---- Folders, files, desktop -----------------------------------------------------------------

// The system's temporary folder, with a trailing "/".
QString GetTempFolder();
// The user's data folder (XDG data home), without a trailing "/".
QString GetAppDataFolder();
// The data folder shared by all users (the first system data folder), without a trailing "/".
QString GetCommonAppDataFolder();
// Where programs are installed.
QString GetProgramFilesFolder();
// "major.minor.release.build" of the program's own executable; empty for any other file
// (executables here carry no version resource).
QByteArray GetFileVersionText(const QString& file);

// Opens a file, folder or URL with the desktop's default program.
void ShellOpen(const QString& target);

// The folder the folder dialog starts in.
extern QString BrowseStartFolder;
// Shows the folder dialog; on OK stores the chosen folder in Folder and returns true.
bool BrowseForFolder(QString& Folder, const QString& Title, QWidget* Owner, bool HideNewFolderButton);
// Tests answer the folder dialog instead of a user: (folder, title) -> chosen folder, empty = cancel.
using BrowseForFolderHandler = std::function<QString(const QString& start, const QString& title)>;
BrowseForFolderHandler SetBrowseForFolderHandler(BrowseForFolderHandler handler);

// Makes the program open files ending in "." + Ext (a MIME package, a desktop entry and the
// default-application line in the user's folders). Writes nothing when all is in place.
void RegisterFileAssociation(const QString& Ext, const QString& ExePath);

// ---- Windows ---------------------------------------------------------------------------------

// Extended window style bits of the original platform that have a meaning here.
enum : quint32 { WS_EX_TOPMOST = 0x8, WS_EX_TRANSPARENT = 0x20, WS_EX_TOOLWINDOW = 0x80 };
// ORs style bits into a window: top-most, click-through, tool window (no taskbar button).
void AddWindowExStyle(QWidget* form, quint32 bits);
// Brings a window to the front and gives it the focus.
void ForceForegroundWindow(QWidget* window);
// Hides a window and its taskbar button (after the current event).
void HideTaskbarButton(QWidget* form);
