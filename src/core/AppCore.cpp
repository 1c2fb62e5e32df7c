/*
 * Implements the core services: the busy flag and its counted guard, the connection label with one
 * failure held per kind, the tray icon's picture, hint and balloons, the taskbar progress, opening
 * links and folders, the calls to the IRC client link, and choosing the main page. The services
 * reach the main window only through MainFace, whose pointers may be null, and most of them then
 * return at once. All state lives in shared globals. ShuttingDown and CoreInitialized gate the
 * tray calls.
 */
#include "core/AppCore.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/IrcClientLink.h"
#include "platform/SystemTray.h"
#include "platform/TaskbarProgress.h"
#include "core/LinkOpener.h"
#include "platform/UrlOpener.h"
#include "core/ImgButton.h"
#include "core/TopWnd.h"
#include "core/WholeText.h"

QString DataRoot;
QString UserDir;
QString ThemesFolder;
bool ShuttingDown = false;

// The name is appended with no separator, so a trailing "/" on UserDir is relied on. For example,
// UserDir "/data/Users/p/" and "x.log" give "/data/Users/p/x.log".
QString ProfilePath(const QString& name) {
    if (UserDir.isEmpty() || !QDir::isAbsolutePath(UserDir))
        return {};
    return UserDir + name;
}
QString UsersOnlineText;
QString StatusPanelText;
bool Busy = false;

void BusyOn() {
    // Busy is set before the event goes out, so EvBusyOn handlers already see the program busy.
    Busy = true;
    SendEventCode(EvBusyOn, QStringLiteral("BusyOn"));
}

void BusyOff() {
    Busy = false;
    SendEventCode(EvBusyOff, QStringLiteral("BusyOff"));
}

namespace {
// The number of BusyGuard objects alive now.
int busyHolders = 0;
bool busyBeforeHolders = false; // the state the first of the living guards found
} // namespace

// The count of exceptions in flight is kept so the destructor can tell whether it runs while a
// newer exception unwinds the stack. Only the first guard of a run (count 0 to 1) records the Busy
// state it found, but every guard sends BusyOn, even when Busy is already set.
BusyGuard::BusyGuard() : exceptionsAtStart_(std::uncaught_exceptions()) {
    if (busyHolders++ == 0) busyBeforeHolders = Busy;
    BusyOn();
}

bool BusyGuard::Held() { return busyHolders > 0; }

BusyGuard::~BusyGuard() noexcept(false) {
    // Other holders keep the program busy; the last one gives back what the first one found.
    const bool target = --busyHolders > 0 || busyBeforeHolders;
    if (Busy == target)
        return;
    // While a newer exception unwinds, a throwing handler must not escape, because a second
    // exception leaving a destructor calls std::terminate.
    if (std::uncaught_exceptions() > exceptionsAtStart_) {
        try {
            target ? BusyOn() : BusyOff();
        } catch (...) {
            // Busy is already restored; the exception in flight is the one that matters.
        }
        return;
    }
    // On the ordinary path an exception from the event handler leaves the destructor, as
    // noexcept(false) permits.
    target ? BusyOn() : BusyOff();
}

// ---------------------------------------------------------------------------------------------
// Start-up state

QString AppTitle = QStringLiteral("Sorvane v2.991");
bool ShowSplash = true;
bool System_JoinedClub = false;
bool System_WizardUsed = true;
bool CoreInitialized = false;
bool NoSaveOnExit = false;
SystemTray* TrayIcon = nullptr;
bool LoggedOff = true;
bool LoginPending = false;
bool LinuxMode = false;
bool VistaOrLaterFlag = true;
bool UserIsAdminFlag = false;
bool Win7OrLater = true;
TaskbarBackend* TaskbarList = nullptr;
bool TaskbarListFailed = false;
bool AppMinimized = false;
QImage* SchedulePicture = nullptr;
QImage* SettingsPicture = nullptr;
bool SettingsWindowOpen = false;
bool ThemesCenterOpen = false;
SettingsWindowHooks SettingsWindowFace;
QWidget* MainFormRef = nullptr;
QTabWidget* CoreMainTabs = nullptr;
QWidget* CoreTabMainPanels = nullptr;
QWidget* CoreTabMainSearch = nullptr;
QWidget* CoreTabMainManga = nullptr;
MainWindowFace MainFace;
AppEntryPoints AppEntries;

int TaskbarProgressState = 0;
QString LastBalloonText;
quint8 LoginState = 7;

namespace {

[[noreturn]] void haltNow(int code) {
    // _exit skips atexit handlers and static destructors, so the standard streams are flushed by
    // hand first.
    fflush(stdout);
    fflush(stderr);
    ::_exit(code);
}
HaltHandler haltHandler = nullptr;

} // namespace

void HaltProgram(int code) {
    // A registered handler runs first. If it throws, haltNow is never reached; if it returns, the
    // program still ends here.
    if (haltHandler) haltHandler(code);
    haltNow(code);
}

HaltHandler SetHaltHandler(HaltHandler handler) {
    // The previous handler is returned so that a caller can put it back.
    HaltHandler old = haltHandler;
    haltHandler = handler;
    return old;
}

// Red is the low byte. For example, 0x0000FF gives (255, 0, 0), and the top byte is ignored.
QColor fromColorRef(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

void SetStyleSheetIfChanged(QWidget* w, const QString& sheet) {
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

// ---------------------------------------------------------------------------------------------
// Status texts, tray, windows

namespace {

constexpr quint32 kFailureColour = 255; // red

// The failures held on the connection label, by kind, the latest last.
QList<std::pair<QString, QString>>& heldFailures() {
    // A function-local static, so it is built on first use.
    static QList<std::pair<QString, QString>> held;
    return held;
}

// Without a status label nothing happens. Without statusLabelColour the default colour is 0, which
// is black.
void showOnLabel(const QString& Text, quint32 Color, bool UseColor) {
    QLabel* l = MainFace.statusLabel;
    if (!l) return;
    SetWholeOrElidedText(l, Text); // a long failure is cut with its whole text as the tool tip
    const quint32 normal = MainFace.statusLabelColour ? quint32(*MainFace.statusLabelColour) : 0;
    const QColor c = fromColorRef(UseColor ? Color : normal);
    SetStyleSheetIfChanged(l, QStringLiteral("color: %1;").arg(c.name()));
    l->setVisible(!Text.isEmpty());
}

} // namespace

void SetStatusLabel(const QString& Text, quint32 Color, bool UseColor, const QString& Tag) {
    Q_UNUSED(Tag);
    // An empty text falls back to the latest held failure, so clearing the label after other work
    // shows that failure again instead of hiding the label.
    if (Text.isEmpty() && !heldFailures().isEmpty())
        showOnLabel(heldFailures().last().second, kFailureColour, true);
    else
        showOnLabel(Text, Color, UseColor);
}

void ShowStatusFailure(const QString& Kind, const QString& Text) {
    // Removing the entry of the same kind first keeps one entry per kind and moves the new one to
    // the end, which is the one on the label.
    ClearStatusFailure(Kind);
    heldFailures().append({Kind, Text});
    showOnLabel(Text, kFailureColour, true);
}

bool ClearStatusFailure(const QString& Kind) {
    auto& held = heldFailures();
    const auto it = std::find_if(held.begin(), held.end(), [&](const auto& f) { return f.first == Kind; });
    if (it == held.end()) return false;
    // Only the last entry is on the label, so removing an earlier one leaves the label as it is.
    // When the shown entry goes, the empty-text call shows the next latest failure or hides the
    // label.
    const bool shown = it + 1 == held.end();
    held.erase(it);
    if (shown) SetStatusLabel(QString(), 0, false, QString());
    return true;
}

void SetStatusBarText(const QString& Text) {
    if (MainFace.statusLine) SetWholeOrElidedText(MainFace.statusLine, QStringLiteral("Status: ") + Text);
}

void SetTrayStatus(int ImageIndex, const QString& Text) {
    if (ShuttingDown || !TrayIcon) return;
    // An index out of range, including -1, keeps the current picture, and an empty text keeps the
    // current hint.
    if (MainFace.trayPictures && ImageIndex >= 0 && ImageIndex < MainFace.trayPictures->size())
        TrayIcon->setIcon(MainFace.trayPictures->at(ImageIndex));
    if (!Text.isEmpty()) TrayIcon->setToolTip(QStringLiteral("Sorvane :: ") + Text);
}

TrayStatusGuard::TrayStatusGuard(int ImageIndex, const QString& Hint, QString DoneHint)
    : picture_(TrayIcon ? std::make_unique<QIcon>(TrayIcon->icon()) : nullptr), doneHint_(std::move(DoneHint)) {
    SetTrayStatus(ImageIndex, Hint);
    if (TrayIcon) hint_ = TrayIcon->toolTip();
}

TrayStatusGuard::~TrayStatusGuard() {
    // The tray is restored only while its hint is still the one this guard set. When there was no
    // tray at construction, picture_ is null and nothing is touched.
    if (!picture_ || !TrayIcon || ShuttingDown || TrayIcon->toolTip() != hint_) return;
    TrayIcon->setIcon(*picture_);
    SetTrayStatus(-1, doneHint_);
}

int BalloonKindNumber(const QString& Kind) {
    if (Kind == QLatin1String("btInfo")) return 1;
    if (Kind == QLatin1String("btWarning")) return 2;
    if (Kind == QLatin1String("btError")) return 3;
    // Any unknown kind, "btNone" included, maps to 0.
    return 0;
}

void ShowTrayBalloon(const QString& Title, const QString& Text, const QString& Kind, int TimeoutMs, bool Flag) {
    Q_UNUSED(Flag);
    if (!CoreInitialized) {
        Dialogs::message(QStringLiteral("Critical error, app not completely initialized. Please report this. ") + Title +
                             QStringLiteral("#") + Text,
                         QStringLiteral("Sorvane"));
        HaltProgram(0);
        return;
    }
    const QString text = Text.isEmpty() ? Title : Text;
    // The text is recorded even when no tray icon exists.
    LastBalloonText = text;
    if (TrayIcon) TrayIcon->showMessage({Title, text, BalloonKindNumber(Kind), TimeoutMs});
}

void RestoreMainWindow() { TrayIconMouseDown(Qt::LeftButton); }

void TrayIconMouseDown(Qt::MouseButton button) {
    QWidget* w = MainFace.window;
    // Only the left button restores the window. The minimised bit is cleared while other states
    // such as maximised are kept.
    if (button != Qt::LeftButton || !w) return;
    AppMinimized = false;
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    ShowFormWindows(w);
    w->raise();
    w->activateWindow();
}

void TrayBalloonClick() { SendEventCode(EvTrayBalloonClicked); }

void AppMinimize() {
    // Hiding needs a tray to come back from; without one the window stays on the taskbar.
    if (Opt_System_MinimizeTray && SystemTray::available() && MainFace.window) HideFormWindows(MainFace.window);
    // AppMinimized is set whether or not the window was hidden.
    AppMinimized = true;
}

void ShowFormWindows(QWidget* form) {
    if (form) form->show();
}

void HideFormWindows(QWidget* form) {
    if (form) form->hide();
}

bool OpenURL(const QString& Url) {
    const QUrl url(Url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Links can be built from downloaded data: only web pages are handed to the desktop.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    OpenLink(url);
    return true;
}

bool OpenMakerPage(const char* Path) {
    if (!ServiceAddresses::hasMakerService()) {
        SetStatusBarText(ServiceAddresses::NoMakerServiceText());
        return false;
    }
    return OpenURL(ServiceAddresses::makerAddress(Path));
}

// A local folder goes to OpenLink directly, without OpenURL's http and https check.
void OpenFolderInExplorer(const QString& Path) { OpenLink(QUrl::fromLocalFile(Path)); }

void OpenThemesFolder() { OpenFolderInExplorer(ThemesFolder); }

void DdePokeText(const QString& Service, const QString& Topic, const QString& Text) {
    // Text under any other topic is dropped.
    if (Topic != QLatin1String("COMMAND")) return;
    IrcClientLink::command(Service, Text);
}

QString DdeGetNickname(const QString& Service) { return IrcClientLink::nick(Service); }

void DdeGetChannels(QStringList& List, const QString& Service) {
    List.clear();
    // Each channel name is trimmed, and blank names are skipped.
    for (const QString& c : IrcClientLink::channels(Service))
        if (!c.trimmed().isEmpty()) List << c.trimmed();
}

bool DdeSayChannelsUnlisted(const QString& Service) {
    if (!IrcClientLink::cannotListChannels(Service)) return false;
    SetStatusBarText(QStringLiteral("%1 cannot list its channels, so none were gathered.").arg(Service));
    return true;
}

void DdeSetNick(const QString& Nick, const QString& Service) {
    DdePokeText(Service, QStringLiteral("COMMAND"), QStringLiteral("/nick ") + Nick);
}

QString TestDdeConnection(const QString& Service) {
    // Reachability is judged by whether a nick comes back, so an empty nick counts as a failed
    // connection.
    return DdeGetNickname(Service).isEmpty()
               ? QStringLiteral("DDE Connection FAILED!. Make sure the IRC client is logged in to a server and "
                                "re-check the DDE settings")
               : QStringLiteral("DDE Connection Succesful");
}

namespace {
// All three must hold: the platform flag, no failed taskbar set-up, and a backend object.
bool taskbarUsable() { return Win7OrLater && !TaskbarListFailed && TaskbarList; }
} // namespace

void SetTaskbarProgressValue(bool Force, qint64 Completed, qint64 Total) {
    if (!taskbarUsable()) return;
    // Force bypasses Opt_System_UseW7Taskbar but not taskbarUsable.
    if (Force || Opt_System_UseW7Taskbar) TaskbarList->setProgressValue(Completed, Total);
}

void ClearTaskbarProgress(bool Force) {
    if (!taskbarUsable()) return;
    // A clear is sent only when a state other than 0 is recorded, so repeated clears send nothing.
    if (TaskbarProgressState != 0 && (Force || Opt_System_UseW7Taskbar)) {
        TaskbarList->setProgressState(0);
        TaskbarProgressState = 0;
    }
}

void SetTaskbarProgressState(int State) {
    if (!taskbarUsable()) return;
    // There is no Force here, and the state is recorded only when it was actually sent.
    if (State != TaskbarProgressState && Opt_System_UseW7Taskbar) {
        TaskbarList->setProgressState(State);
        TaskbarProgressState = State;
    }
}

void MoveAnimeFolder(int AnimeId, const QString& Folder, const QString& Target) {
    std::optional<BusyGuard> busy(std::in_place);
    // For example, Folder "/m/Show/" and Target "/lib/" give folder "/m/Show", name "Show", target
    // "/lib" and moved "/lib/Show". Trailing slashes are chopped, but a lone "/" is kept, and its
    // empty name makes the move fail.
    QString folder = QDir::fromNativeSeparators(Folder);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const QString name = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    QString target = QDir::fromNativeSeparators(Target);
    while (target.size() > 1 && target.endsWith(QLatin1Char('/'))) target.chop(1);
    const QString moved = target + QLatin1Char('/') + name;
    // Only into an existing folder: a move that renamed the folder to Target would be reported
    // as failed while the folder had in fact gone somewhere else.
    if (!name.isEmpty() && QFileInfo(target).isDir() && MoveFolder(folder, target) && QFileInfo(moved).isDir()) {
        SendEvent(EvTrayNotify, 1, 0, 3000, QStringLiteral("Move operation succesful"), moved, QStringLiteral("btInfo"),
                  QStringLiteral("MoveAnimeFolder"));
        // Busy ends before the folder request goes out, so its handlers do not see this move
        // holding the program busy. On failure the guard lives until after the message box closes.
        busy.reset();
        SendEvent(EvSetAnimeFolderRequest, AnimeId, 0, 0, moved, QString(), QString(), QStringLiteral("MoveAnimeFolder"));
        SaveSettings(true, ListPlayNextFolders, true);
        return;
    }
    Dialogs::message(QStringLiteral("Move operation failed."), QStringLiteral("Sorvane"));
}

void SetControlsEnabledByParent(QWidget* Form, QWidget* ParentControl, bool Enabled) {
    if (!Form) return;
    for (QWidget* w : Form->findChildren<QWidget*>()) {
        // Only widgets whose direct parent is ParentControl change; deeper descendants keep their
        // state.
        if (w->parentWidget() == ParentControl) {
            w->setEnabled(Enabled);
            w->update();
        }
    }
}

void SelectMainPage(QWidget* Page, bool Show) {
    if (!CoreMainTabs || !Page) return;
    // A hidden page cannot become the active one unless it is to be shown.
    const int index = CoreMainTabs->indexOf(Page);
    if (index >= 0 && !CoreMainTabs->isTabVisible(index) && Show) CoreMainTabs->setTabVisible(index, true);
    if (index >= 0 && CoreMainTabs->isTabVisible(index)) CoreMainTabs->setCurrentIndex(index);
    // The order matches pageButtons: anime list, manga list, then misc/tools.
    QWidget* const pages[3] = {CoreTabMainPanels, CoreTabMainManga, CoreTabMainSearch};
    for (int i = 0; i < 3; ++i)
        if (MainFace.pageButtons[i]) MainFace.pageButtons[i]->SetIsDown(Page == pages[i]);
}

bool IsLoggedIn() { return true; }
bool IsOnline() { return true; }
