#pragma once
// Core services shared by every subsystem: the busy state, status texts, the tray icon and its
// balloons, the taskbar progress, opening links, the main page, the connection state and the
// sign-in, and the core's globals.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <memory>

// Folders of the running profile, each with a trailing "/": the data root, the profile folder
// (DataRoot + "Users/" + profile + "/") and the installed themes (DataRoot + "Themes/").
extern QString DataRoot;
extern QString UserDir;
extern QString ThemesFolder;
// A file or folder of the chosen profile (UserDir + `name`); empty while no profile is chosen
// (UserDir empty or not an absolute path), so that nothing is ever read or written relative to
// the folder the program was started in.
QString ProfilePath(const QString& name);

// Set once by the shut-down; many handlers return at once while it is set.
extern bool ShuttingDown;

// Status texts of the connection panel; nothing writes them, so they stay empty.
extern QString UsersOnlineText;
extern QString StatusPanelText;

// A long operation runs; recognition and list fetches skip or retry while it is set.
extern bool Busy;

// Set or clear Busy, then send EvBusyOn / EvBusyOff.
void BusyOn();
void BusyOff();

// Holds the program busy while it lives. The guards alive are counted: the program stays busy
// while any of them lives, whatever order they end in (an asynchronous holder may outlive a
// guard started before it), and when the last one ends the state the first one found is
// restored. So no exit path leaves the program busy and no guard ends another's protection.
class BusyGuard {
public:
    BusyGuard();
    // May let an exception of an EvBusyOff handler through, unless another one is already on
    // its way (then the state is restored and the second one dropped).
    ~BusyGuard() noexcept(false);
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // True while any guard lives.
    static bool Held();

private:
    int exceptionsAtStart_;
};

// ---- Start-up and shut-down state ----

class SystemTray;
class TaskbarBackend;
class QTabWidget;
class QWidget;
class QImage;
class QIcon;
class QLabel;
class TNImgButton;
class TTopMostWindow;
template <typename T> class QList;

// What the core services need of the main window: it fills this in when it is created and
// clears it when it goes, so the core reaches the window without knowing its class.
struct MainWindowFace {
    QWidget* window = nullptr;
    QLabel* statusLabel = nullptr;          // the connection label
    const int* statusLabelColour = nullptr; // its default colour (a COLORREF)
    QLabel* statusLine = nullptr;           // the status line ("Status: ...")
    const QList<QIcon>* trayPictures = nullptr;
    TTopMostWindow* topMost = nullptr;
    TNImgButton* pageButtons[3] = {};       // anime list, manga list, misc/tools
    void (*rebuildThemeMenu)() = nullptr;   // the theme menu follows ThemesList
    void (*setMainAlpha)(int alpha) = nullptr;   // the window's transparency (0..255)
    void (*setPanelsAlpha)(int alpha) = nullptr; // the anime panels' transparency (0..255)
};
extern MainWindowFace MainFace;

// Entry points of the application floor that the windows call: the exit command and the
// sign-in button. The application registers them at start-up; unregistered, they do nothing.
struct AppEntryPoints {
    void (*shutdown)() = nullptr;
    void (*refreshAfterLogin)() = nullptr;
};
extern AppEntryPoints AppEntries;

// The settings window exists (it sets and clears this itself).
extern bool SettingsWindowOpen;
// The theme centre window exists (set when it opens, cleared when it has closed).
extern bool ThemesCenterOpen;
// What the plug-in engine asks of the settings window while it exists: recolour its plug-in
// buttons after a plug-in was switched, and grey those whose plug-in is stored as off. The
// application registers them at start-up; unregistered, nothing happens.
struct SettingsWindowHooks {
    void (*setPluginButtonsColors)() = nullptr;
    void (*greyPluginButtons)() = nullptr;
};
extern SettingsWindowHooks SettingsWindowFace;

// The application title ("Sorvane v2.991 - " + the maker's site, then " [User: " + profile + "]").
extern QString AppTitle;
extern bool ShowSplash;
// The two pre-init flags (file "PreInit"): the club question was answered; the wizard was used.
extern bool System_JoinedClub;
extern bool System_WizardUsed;
extern bool CoreInitialized;
extern bool NoSaveOnExit;
extern SystemTray* TrayIcon;
extern bool LoggedOff;
extern bool LoginPending;
extern bool LinuxMode;
extern bool VistaOrLaterFlag;
extern bool UserIsAdminFlag;
extern bool Win7OrLater;
extern TaskbarBackend* TaskbarList;
extern bool TaskbarListFailed;
extern bool AppMinimized;
extern QImage* SchedulePicture;
extern QImage* SettingsPicture;
extern QWidget* MainFormRef;
extern QTabWidget* CoreMainTabs;
extern QWidget* CoreTabMainPanels;
extern QWidget* CoreTabMainSearch;
extern QWidget* CoreTabMainManga;

// Ends the program at once with `code`, saving nothing. Tests replace the handler (it must not
// return normally; throwing is fine).
void HaltProgram(int code);
using HaltHandler = void (*)(int code);
HaltHandler SetHaltHandler(HaltHandler handler);

// The colour of a classic 0x00BBGGRR colour value.
QColor fromColorRef(quint32 colorRef);
// Gives a widget a style sheet only when its text differs. Setting a style sheet, even the same
// one, polishes the widget and all its children anew with new palettes, and the style caches its
// button pictures per palette: code that sets a look on every event (a media change, a settings
// save, a status text) goes through here so that an unchanged look leaves nothing behind.
void SetStyleSheetIfChanged(QWidget* w, const QString& sheet);

// ---- Status texts, tray, windows ----

// Taskbar state last set (0 none, 1 indeterminate, 2 normal, 4 error, 8 paused).
extern int TaskbarProgressState;
// Text of the last tray balloon.
extern QString LastBalloonText;

// The main window's connection label: Text (hidden when empty) in Color when UseColor, else in
// the label's default colour. Tag names the caller only.
// While a failure is held (below), an empty Text shows that failure instead of hiding the label.
void SetStatusLabel(const QString& Text, quint32 Color, bool UseColor, const QString& Tag);
// Shows Text in red on the connection label and holds it there for work of kind Kind (one
// failure per kind, the latest shown): texts of other work show over it for their time, and
// clearing the label brings it back, so the user sees why something did not load.
void ShowStatusFailure(const QString& Kind, const QString& Text);
// A success of kind Kind takes that kind's failure off the label (the label shows the next held
// failure, or hides). Returns whether one was held.
bool ClearStatusFailure(const QString& Kind);
// The main window's status line: "Status: " + Text.
void SetStatusBarText(const QString& Text);
// Tray picture (0 offline/failed, 1 busy, 2 logged in) and, for a non-empty text, the hint
// "Sorvane :: " + Text. Nothing while shutting down.
void SetTrayStatus(int ImageIndex, const QString& Text);
// Shows what a piece of work does in the tray (picture `ImageIndex`, hint `Hint`) while it lives,
// and on every way out gives the tray its picture back with the hint `DoneHint`, unless something
// else (a connection state, a failure) has changed the tray's hint meanwhile: that one stays.
class TrayStatusGuard {
public:
    TrayStatusGuard(int ImageIndex, const QString& Hint, QString DoneHint);
    ~TrayStatusGuard();
    TrayStatusGuard(const TrayStatusGuard&) = delete;
    TrayStatusGuard& operator=(const TrayStatusGuard&) = delete;

private:
    std::unique_ptr<QIcon> picture_; // the tray's picture when the work began (none without a tray)
    QString hint_;   // the hint the work showed
    QString doneHint_;
};

// A tray balloon. Kind is "btNone", "btInfo", "btWarning" or "btError" (others count as
// "btNone"); an empty Text shows the Title. Before the core has started this is a fatal error.
void ShowTrayBalloon(const QString& Title, const QString& Text, const QString& Kind, int TimeoutMs,
                     bool Flag = false);
int BalloonKindNumber(const QString& Kind);

void TrayIconMouseDown(Qt::MouseButton button);
void TrayBalloonClick();
// The application was minimised: to the tray when that option is on and a tray exists.
void AppMinimize();
void RestoreMainWindow();
void ShowFormWindows(QWidget* form);
void HideFormWindows(QWidget* form);

// Opens a web link in the browser; only http and https links are opened (false otherwise).
bool OpenURL(const QString& Url);
// Opens a page of the maker's web site (a path of ServiceAddresses); without a maker's host the
// status line says that none is set instead (false then).
bool OpenMakerPage(const char* Path);
// Opens a folder in the file manager.
void OpenFolderInExplorer(const QString& Path);

// The IRC client beside the program, reached through the IRC client link under the service name
// of the calling plug-in's setting. Failures are silent: nothing is sent, answers are empty.
// Pokes Text to the client; only the topic "COMMAND" carries commands.
void DdePokeText(const QString& Service, const QString& Topic, const QString& Text);
// The user's nick, or the empty text when the client cannot be reached.
QString DdeGetNickname(const QString& Service);
// Clears List and fills it with the client's channels.
void DdeGetChannels(QStringList& List, const QString& Service);
// For a client that cannot name its channels: says so on the status line and answers true.
bool DdeSayChannelsUnlisted(const QString& Service);
// Sends "/nick " + Nick (restricted to the characters of an IRC nick).
void DdeSetNick(const QString& Nick, const QString& Service);
// The connection test's message for the settings window.
QString TestDdeConnection(const QString& Service);
void OpenThemesFolder();

void SetTaskbarProgressValue(bool Force, qint64 Completed, qint64 Total);
void ClearTaskbarProgress(bool Force);
void SetTaskbarProgressState(int State);

// Moves an anime's folder into the folder Target (which must exist) and points the anime at the
// moved folder; a tray balloon tells of success, a message of failure.
void MoveAnimeFolder(int AnimeId, const QString& Folder, const QString& Target);

// Enables or disables every control of Form whose parent is ParentControl.
void SetControlsEnabledByParent(QWidget* Form, QWidget* ParentControl, bool Enabled);
// Makes Page the main window's page (showing a hidden page when Show) and sets the page
// buttons' down state.
void SelectMainPage(QWidget* Page, bool Show);

// ---- Login and connection state ----
// (The sign-in and the connection display are the application's: app/AppLogin.)

// 0 logging in, 1 logged in, 6 checking the service, 7 offline or failed.
extern quint8 LoginState;

// The connection state never changes from offline while the program runs, so both answer true.
bool IsLoggedIn();
bool IsOnline();
