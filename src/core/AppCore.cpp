#include "core/AppCore.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <QImage>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "core/Sorvane.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "platform/PostedMessages.h"
#include "platform/SystemTray.h"
#include "platform/TaskbarProgress.h"
#include "platform/UrlOpener.h"
#include "ui/main.h"

QString DataRoot;
QString UserDir;
QString ThemesFolder;
bool ShuttingDown = false;
QString UsersOnlineText;
QString StatusPanelText;
bool Busy = false;

void BusyOn() {
    Busy = true;
    SendEventCode(EvBusyOn, QStringLiteral("BusyOn"));
}

void BusyOff() {
    Busy = false;
    SendEventCode(EvBusyOff, QStringLiteral("BusyOff"));
}

BusyGuard::BusyGuard() : wasBusy_(Busy), exceptionsAtStart_(std::uncaught_exceptions()) { BusyOn(); }

BusyGuard::~BusyGuard() noexcept(false) {
    if (Busy == wasBusy_)
        return;
    if (std::uncaught_exceptions() > exceptionsAtStart_) {
        try {
            wasBusy_ ? BusyOn() : BusyOff();
        } catch (...) {
            // Busy is already restored; the exception in flight is the one that matters.
        }
        return;
    }
    wasBusy_ ? BusyOn() : BusyOff();
}

// ---------------------------------------------------------------------------------------------
// Start-up state

QString AppTitle = QStringLiteral("Sorvane v2.991");
bool ShowSplash = true;
bool System_JoinedClub = false;
bool System_WizardUsed = true;
bool CoreInitialized = false;
bool NoSaveOnExit = false;
TMALApi* MALApi = nullptr;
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
QWidget* MainFormRef = nullptr;
QTabWidget* CoreMainTabs = nullptr;
QWidget* CoreTabMainPanels = nullptr;
QWidget* CoreTabMainSearch = nullptr;
QWidget* CoreTabMainManga = nullptr;

int TaskbarProgressState = 0;
QString LastBalloonText;
quint8 LoginState = 7;

namespace {

[[noreturn]] void haltNow(int code) {
    fflush(stdout);
    fflush(stderr);
    ::_exit(code);
}
HaltHandler haltHandler = nullptr;

} // namespace

void HaltProgram(int code) {
    if (haltHandler) haltHandler(code);
    haltNow(code);
}

HaltHandler SetHaltHandler(HaltHandler handler) {
    HaltHandler old = haltHandler;
    haltHandler = handler;
    return old;
}

QColor fromColorRef(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// ---------------------------------------------------------------------------------------------
// Status texts, tray, windows

void SetStatusLabel(const QString& Text, quint32 Color, bool UseColor, const QString& Tag) {
    Q_UNUSED(Tag);
    if (!SorvMain) return;
    QLabel* l = SorvMain->StatusLabel;
    l->setText(Text);
    const QColor c = fromColorRef(UseColor ? Color : quint32(SorvMain->StatusLabelTag));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    l->setVisible(!Text.isEmpty());
}

void SetStatusBarText(const QString& Text) {
    if (SorvMain) SorvMain->StatusLab->setText(QStringLiteral("Status: ") + Text);
}

void SetTrayStatus(int ImageIndex, const QString& Text) {
    if (ShuttingDown || !TrayIcon) return;
    if (SorvMain && ImageIndex >= 0 && ImageIndex < SorvMain->TrayStatusBitmaps.size())
        TrayIcon->setIcon(SorvMain->TrayStatusBitmaps.at(ImageIndex));
    if (!Text.isEmpty()) TrayIcon->setToolTip(QStringLiteral("Sorvane :: ") + Text);
}

int BalloonKindNumber(const QString& Kind) {
    if (Kind == QLatin1String("btInfo")) return 1;
    if (Kind == QLatin1String("btWarning")) return 2;
    if (Kind == QLatin1String("btError")) return 3;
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
    LastBalloonText = text;
    if (TrayIcon) TrayIcon->showMessage({Title, text, BalloonKindNumber(Kind), TimeoutMs});
}

void RestoreMainWindow() { TrayIconMouseDown(Qt::LeftButton); }

void TrayIconMouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton || !SorvMain) return;
    AppMinimized = false;
    SorvMain->setWindowState((SorvMain->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    ShowFormWindows(SorvMain);
    SorvMain->raise();
    SorvMain->activateWindow();
}

void TrayIconMouseUp(Qt::MouseButton button) {
    if (button == Qt::MiddleButton) {
        AppShutdown();
        return;
    }
    if (!(LinuxMode || Opt_System_AlternateTrayMenu)) return;
    if (button == Qt::RightButton && SorvMain) SorvMain->TrayIconMenu->popup(QCursor::pos());
}

void TrayBalloonClick() { SendEventCode(EvTrayBalloonClicked); }

void AppMinimize() {
    // Hiding needs a tray to come back from; without one the window stays on the taskbar.
    if (Opt_System_MinimizeTray && SystemTray::available() && SorvMain) HideFormWindows(SorvMain);
    AppMinimized = true;
}

void AppMessage(int msg, qintptr wParam, qintptr lParam) {
    constexpr int WM_HOTKEY = 786;
    if (msg == WM_HOTKEY) {
        SendEvent(EvGlobalHotKey, int(wParam), 0, 0, QString(), QString(), QString());
        return;
    }
    if (lParam != PostedMessages::Marker) return;
    switch (msg) {
    case 1032: RefreshAfterLogin(); break;
    case 1033:
        if (SorvMain) SorvMain->MainMenuPopup->popup(QCursor::pos());
        break;
    case 1035:
        if (SorvMain) SorvMain->MenuLinksAndFolders->popup(QCursor::pos());
        break;
    case EvAnimeDataWindowClose:
        SendEvent(EvAnimeDataWindowClose, int(wParam), 0, 0, QString(), QString(), QString());
        break;
    default: break;
    }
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
    UrlOpener::open(url);
    return true;
}

void OpenFolderInExplorer(const QString& Path) { UrlOpener::open(QUrl::fromLocalFile(Path)); }

void OpenThemesFolder() { OpenFolderInExplorer(ThemesFolder); }

namespace {
bool taskbarUsable() { return Win7OrLater && !TaskbarListFailed && TaskbarList; }
} // namespace

void SetTaskbarProgressValue(bool Force, qint64 Completed, qint64 Total) {
    if (!taskbarUsable()) return;
    if (Force || Opt_System_UseW7Taskbar) TaskbarList->setProgressValue(Completed, Total);
}

void ClearTaskbarProgress(bool Force) {
    if (!taskbarUsable()) return;
    if (TaskbarProgressState != 0 && (Force || Opt_System_UseW7Taskbar)) {
        TaskbarList->setProgressState(0);
        TaskbarProgressState = 0;
    }
}

void SetTaskbarProgressState(int State) {
    if (!taskbarUsable()) return;
    if (State != TaskbarProgressState && Opt_System_UseW7Taskbar) {
        TaskbarList->setProgressState(State);
        TaskbarProgressState = State;
    }
}

void MoveAnimeFolder(int AnimeId, const QString& Folder, const QString& Target) {
    std::optional<BusyGuard> busy(std::in_place);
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
    if (SorvMain) {
        SorvMain->TabButtonAP->SetIsDown(Page == CoreTabMainPanels);
        SorvMain->TabButtonMP->SetIsDown(Page == CoreTabMainManga);
        SorvMain->TabButtonSR->SetIsDown(Page == CoreTabMainSearch);
    }
}

// ---------------------------------------------------------------------------------------------
// Login and connection state

namespace {

constexpr quint32 kOrange = 33023; // 0x0080FF
constexpr quint32 kRed = 255;

void enableLoginButton() {
    if (SorvMain) SorvMain->LoginButton->setEnabled(true);
}

void networkError() {
    const int code = MALApi ? MALApi->mAuth->Response.HTTPCode : 0;
    const QString msg = MALApi ? MALApi->mAuth->Response.ErrorMsg : QString();
    SendEvent(EvNetworkError, 0, 0, 0, QStringLiteral("Network error: ") + QString::number(code), msg, QString());
    SetConnectionState(5);
}

bool refreshRunning = false;
bool refreshAgain = false;

} // namespace

void SetConnectionState(int State) {
    if (State == 4) {
        if (SorvMain) {
            SorvMain->AppUpdateCaption->setText(QStringLiteral("New update available!"));
            SorvMain->UpdatesBar->show();
            int tag = SorvMain->UpdatesBar->property("Tag").toInt();
            if (tag >= 72) tag = 0;
            SorvMain->UpdatesBar->setProperty("Tag", tag + 1);
        }
        return;
    }
    // What each state shows. Taskbar: 0 untouched, -1 cleared, else value 1 of 1 in that state.
    struct Shown {
        const char* label;
        quint32 colour;
        int trayPicture;
        const char* trayText;
        int taskbar;
        quint8 loginState;
        bool endsAttempt; // gives the login button back and ends the busy state
    };
    static const Shown states[] = {
        {"Logging in (MAL)..", kOrange, 1, "Logging In", 0, 0, false},
        {"", kOrange, 2, "Logged In", -1, 1, true},
        {"Login failed.", kRed, 0, "Login Failed", 4, 7, true},
        {"Service Disabled.", kRed, 0, "Service Disabled", 8, 7, true},
        {nullptr, 0, 0, nullptr, 0, 0, false}, // 4: new version, above
        {"Network Error.", kRed, 0, "Network Error", 4, 7, true},
        {"Checking Service..", kOrange, 1, "Checking Service", 0, 6, false},
        {"Offline", kRed, 0, "Offline", -1, 7, true},
    };
    if (State < 0 || State > 7) return;
    const Shown& st = states[State];
    SetStatusLabel(QString::fromLatin1(st.label), st.colour, true, QStringLiteral("ConnState"));
    SetTrayStatus(st.trayPicture, QString::fromLatin1(st.trayText));
    if (st.taskbar < 0) {
        ClearTaskbarProgress(false);
    } else if (st.taskbar > 0) {
        SetTaskbarProgressValue(false, 1, 1);
        SetTaskbarProgressState(st.taskbar);
    }
    LoginState = st.loginState;
    if (st.endsAttempt) {
        BusyOff();
        enableLoginButton();
    }
    if (State == 1) LoggedOff = false;
    QCoreApplication::processEvents();
}

void CreateMALApi() {
    MALApi = new TMALApi();
    MALApi->FAuthCallback = MALApiCallback;
    ROAResponse& t = MALApi->mAuth->Tokens;
    t.access_token = Sys_AccessToken;
    t.refresh_token = Sys_RefToken;
    t.TokenRefreshTime = Sys_AccTokenExpires;
    t.LastTokenRefresh = Sys_AccTokenLastRef;
    MALApi->AuthReady = !Sys_AccessToken.isEmpty() && !Sys_RefToken.isEmpty();
    // The client's debug lines go nowhere.
    MALApi->FAddDebug = [](const QString&, quint8, bool) {};
    MALApi->mAuth->FAddDebug = [](const QString&, quint8, bool) {};
}

void RefreshAfterLogin() {
    if (!MALApi || ShuttingDown) return;
    if (refreshRunning) {
        refreshAgain = true;
        return;
    }
    struct Running {
        Running() { refreshRunning = true; }
        ~Running() { refreshRunning = false; }
    } running;
    do {
        refreshAgain = false;
        if (MALApi->AuthReady) {
            LoginPending = false;
            MALApi->Api_GetUserInfo();
            // The user information call keeps the event loop running: the client, the sign-in
            // and the plug-in may all have changed meanwhile.
            if (MALApi && MALApi->AuthReady && PlgAnimeListLoaded && PlgAnimeList)
                PlgAnimeList->RetrieveAnimeList2();
        } else {
            LoginPending = true;
            MALApi->Login();
        }
    } while (refreshAgain && MALApi && !ShuttingDown);
}

void MALApiCallback(CallbackReasons Reason, const QString& Caller) {
    Q_UNUSED(Caller);
    if (!MALApi) return;
    const ROAResponse& t = MALApi->mAuth->Tokens;
    Sys_AccessToken = t.access_token;
    Sys_RefToken = t.refresh_token;
    Sys_AccTokenExpires = t.TokenRefreshTime;
    Sys_AccTokenLastRef = t.LastTokenRefresh;
    switch (Reason) {
    case crAuthTimeout:
    case crAuthFailed:
    case crRefreshFailed:
        networkError();
        if (MALApi) MALApi->AuthReady = false;
        break;
    case crAuthorized:
        if (SorvMain) {
            SorvMain->raise();
            SorvMain->activateWindow();
        }
        if (LoginPending) RefreshAfterLogin();
        break;
    case crApiCallComplete:
        if (!MALApi->mAuth->Response.Success) networkError();
        break;
    default:
        break;
    }
}

void LogOff() {
    SendEventCode(EvLoggingOff);
    SendEventCode(EvLoggedOff);
    LoggedOff = true;
    SelectMainPage(CoreTabMainPanels, false);
}

bool IsLoggedIn() { return true; }
bool IsOnline() { return true; }

// ---------------------------------------------------------------------------------------------
// The core's reactions on the bus

void CoreReactToEventCode(int ev) {
    const int state = EventCodeConnectionState(ev);
    if (state >= 0) SetConnectionState(state);
    if (ev == EvSettingsSaved && !Opt_System_UseW7Taskbar) ClearTaskbarProgress(true);
    const QString status = EventStatusText(false, ev, 0, QString(), QString());
    if (!status.isEmpty()) SetStatusBarText(status);
}

void CoreReactToEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3) {
    Q_UNUSED(v3);
    Q_UNUSED(st3);
    switch (ev) {
    case EvNetworkError:
        if (v1 == 1) {
            LogOff();
            SetConnectionState(5);
        } else if (v2 == 0) {
            SetTaskbarProgressValue(false, 1, 1);
            SetTaskbarProgressState(4);
        }
        break;
    case EvLoginFailed:
        Dialogs::message(QStringLiteral("login failed"), QStringLiteral("Sorvane"));
        LogOff();
        SetConnectionState(2);
        break;
    case EvServiceDisabled:
        LogOff();
        SetConnectionState(3);
        break;
    case EvSettingsSaved:
        if (!Opt_System_UseW7Taskbar) ClearTaskbarProgress(true);
        break;
    case EvMoveAnimeFolderRequest:
        MoveAnimeFolder(v1, st1, st2);
        break;
    default:
        break;
    }
    const QString status = EventStatusText(true, ev, v1, st1, st2);
    if (!status.isEmpty()) SetStatusBarText(status);
}

void CoreTaskbarOnDispatch(int ev) {
    switch (DispatchTaskbarEffect(ev)) {
    case TaskbarEffect::Clear:
        ClearTaskbarProgress(false);
        break;
    case TaskbarEffect::Error:
        SetTaskbarProgressValue(false, 1, 1);
        SetTaskbarProgressState(4);
        break;
    case TaskbarEffect::None:
        break;
    }
}
