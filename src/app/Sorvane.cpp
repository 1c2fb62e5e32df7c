#include "app/Sorvane.h"

#include <QFile>
#include <QGuiApplication>
#include <QSessionManager>
#include <QImage>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <QUrl>
#include <cstdio>

#include "app/AppLogin.h"
#include "app/AppReactions.h"
#include "app/PluginTable.h"
#include "app/Splash.h"
#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/ScreenFit.h"
#include "core/InstanceControl.h"
#include "core/MySysStuff.h"
#include "core/OnlineModule.h"
#include "core/SwitchUser.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/SorvaneApplication.h"
#include "listservice/MALApiV3.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginCheats.h"
#include "plugins/g15stuff.h"
#include "themes/ManageTheme.h"
#include "platform/DesktopNotifications.h"
#include "platform/PostedMessages.h"
#include "platform/SystemTray.h"
#include "platform/TaskbarProgress.h"
#include "platform/TerminationSignals.h"
#include "platform/WholeFile.h"
#include "platform/WindowCloseRequests.h"
#include "ui/XSettings.h"
#include "ui/MangaPanels.h"
#include "ui/XSettingsWizard.h"
#include "ui/PluginLogging.h"
#include "ui/PluginNotifications.h"
#include "ui/main.h"

QStringList AppParams;

QString PickRandomTheme(const QStringList& themes) {
    if (themes.isEmpty()) return {};
    return themes.at(int(QRandomGenerator::global()->bounded(quint32(themes.size()))));
}

namespace {

QStringList rawLines(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

} // namespace

bool WriteTestPasses(QString& error) {
    // A name of this process's own: instances starting together must not remove each other's
    // test file between its writing and its removal.
    QFile f(DataRoot + QStringLiteral("dummy-%1-%2").arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = f.errorString();
        return false;
    }
    f.close();
    if (!f.remove()) {
        error = f.errorString();
        return false;
    }
    return true;
}

bool RawMultipleInstancesAllowed(const QString& settingsFile) {
    static const QString line = QStringLiteral("   <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>");
    for (const QString& l : rawLines(settingsFile))
        if (l.compare(line, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool RawShowSplash(const QString& settingsFile) {
    const QString text = rawLines(settingsFile).join(QLatin1Char('\n'));
    const QString open = QStringLiteral("<Main>"), close = QStringLiteral("</Main>");
    const int start = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0 || text.indexOf(open, start + 1, Qt::CaseInsensitive) >= 0) return true;
    const int end = text.indexOf(close, start, Qt::CaseInsensitive);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    const QString key = QStringLiteral("<Opt_System_DisableSplash>"), keyEnd = QStringLiteral("</Opt_System_DisableSplash>");
    const int k = section.indexOf(key, 0, Qt::CaseInsensitive);
    if (k < 0) return true;
    const int v = k + key.size();
    const int e = section.indexOf(keyEnd, v, Qt::CaseInsensitive);
    // The stored value is the "Disable splash screen" option: "1" turns the splash off.
    return (e < 0 ? section.mid(v) : section.mid(v, e - v)) != QLatin1String("1");
}

namespace {

// Shows the hints of controls that set no time of their own for the application's pause.
class HintPauseFilter : public QObject {
public:
    using QObject::QObject;
    int pauseMs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (pauseMs <= 0 || e->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->toolTip().isEmpty() || w->toolTipDuration() >= 0) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), w->toolTip(), w, {}, pauseMs);
        return true;
    }
};

HintPauseFilter* hintPause = nullptr;

bool hasParam(const QString& p) {
    for (const QString& a : AppParams)
        if (a.compare(p, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

void SetHintHidePause(int ms) {
    if (!hintPause) {
        hintPause = new HintPauseFilter(qApp);
        qApp->installEventFilter(hintPause);
    }
    hintPause->pauseMs = ms;
}

int HintHidePause() { return hintPause ? hintPause->pauseMs : 0; }

void AppStartup() {
    LoginPending = false;

    CreateMALApi();

    SchedulePicture = new QImage();
    SettingsPicture = new QImage();

    MainFormRef = SorvMain;
    CoreMainTabs = SorvMain->MainTabs_;
    CoreTabMainPanels = SorvMain->TabMainPanels;
    CoreTabMainSearch = SorvMain->TabMainSearch;
    CoreTabMainManga = SorvMain->TabMainManga;

    TrayIcon = new SystemTray(qApp);
    QObject::connect(TrayIcon, &SystemTray::mouseDown, [](Qt::MouseButton b) { TrayIconMouseDown(b); });
    QObject::connect(TrayIcon, &SystemTray::mouseUp, [](Qt::MouseButton b) { TrayIconMouseUp(b); });
    QObject::connect(TrayIcon, &SystemTray::balloonClicked, [] { TrayBalloonClick(); });
    TrayIcon->setIcon(SorvMain->TrayStatusBitmaps.value(0));
    TrayIcon->setContextMenu(SorvMain->TrayIconMenu);
    TrayIcon->setToolTip(AppTitle);
    TrayIcon->setVisible(true);

    // A current desktop answers as a current Windows would.
    VistaOrLaterFlag = HasGetLocaleInfoEx();
    UserIsAdminFlag = IsUserAdmin();
    Win7OrLater = GetOSBuildNumber() >= 7000;
    TaskbarList = TaskbarProgress::backend();
    TaskbarListFailed = !TaskbarList->init();

    LoggedOff = true;
    ThemeSet.versionchecked = true;
    SorvMain->StatusLabelTag = 33023;

    LinuxMode = false;
    if (AppParams.isEmpty() ? IsWine() : hasParam(QStringLiteral("/linux")))
        LinuxMode = Dialogs::message(QStringLiteral("Linux detected, please confirm"), QStringLiteral("Sorvane"),
                                     Dialogs::OkCancel) == Dialogs::IdOk;
    if (!LinuxMode) RegisterFileAssociation(QStringLiteral("sorv2theme"), QCoreApplication::applicationFilePath());

    AppMinimized = false;
    ShuttingDown = false;
    PostedMessages::setReceiver(AppMessage);

    // The theme: a theme file on the command line is installed (and loaded); otherwise the stored
    // or a random installed theme is loaded.
    if (QString themeFile; GetThemeFileParam(themeFile)) {
        InstallThemeFile(themeFile);
    } else {
        if (Opt_Visual_RandomTheme && ThemesList.size() >= 2) ThemeStore = PickRandomTheme(ThemesList);
        if (ThemeStore.isEmpty()) ThemeStore = QStringLiteral("No Theme");
        if (ThemeStore != QLatin1String("No Theme")) LoadTheme(ThemeStore);
    }

    new TPlgCheats();
    new TPlgNowPlaying();
    CoreInitialized = true;
    new TPlgNotifications();

    LoadPlugins();
    if (PlgAnimeListLoaded) SelectMainPage(CoreTabMainPanels, true);

    VersionChecker = new TLoginHandler(true);
}

bool (*FirstStartWizard)() = RunSetupWizard;

void AppShutdown() {
    if (ShuttingDown) return;
    // Asked while a handler is still on the stack (a sign-in waiting for its list, a long task
    // letting events run, the program's start), it runs once control is back at the event loop:
    // the code that asked or was interrupted resumes first and must still find its objects.
    if (!SorvaneApplication::atTopLevel()) return SorvaneApplication::requestQuit(AppShutdown);
    if (!CoreInitialized) {
        Dialogs::message(QStringLiteral("Critical error, app not completely initialized. Please report this"),
                         QStringLiteral("Sorvane"));
        HaltProgram(0);
        return;
    }
    delete SchedulePicture;
    SchedulePicture = nullptr;
    delete SettingsPicture;
    SettingsPicture = nullptr;
    ShuttingDown = true;
    FreeThemeWindows();

    UnloadPlugins();
    CloseStoredLogsWindow(); // the plug-in's own window went with it
    if (TPlgCheats* cheats = PlgCheats) {
        PlgCheats = nullptr;
        delete cheats;
    }
    if (TPlgNowPlaying* nowPlaying = PlgNowPlaying) {
        PlgNowPlaying = nullptr;
        delete nowPlaying;
    }
    if (TPlgNotifications* notifications = PlgNotifications) {
        PlgNotifications = nullptr;
        delete notifications;
    }

    PostedMessages::setReceiver(nullptr);
    delete TrayIcon;
    TrayIcon = nullptr;

    if (SettingsWindowOpen) FreeSettingsWindow();

    delete MALApi;
    MALApi = nullptr;
    delete VersionChecker;
    VersionChecker = nullptr;

    // Ends the loop directly: a quit request would first ask the windows to close, and the main
    // window never closes by itself.
    QCoreApplication::exit(0);
}

namespace {

// The club on the list service that the first start invites the user to join (the same club
// as the menu's club link).
constexpr const char* ClubJoinPath = "/clubs.php?action=join&id=";

bool sessionQuerySaved = false;

} // namespace

void SessionSaveRequested() {
    // The logout may still be cancelled: save now, end only when the quit really follows.
    sessionQuerySaved = SaveSettings(false, 0, true);
}

namespace {

// Shows the main window; the splash leaves the screen first. Two windows of the program's title
// never stand side by side: a desktop tool or a person closing "the program's window" must meet
// the main window, never the splash (which a window manager may not close at all).
void showMainWindow() {
    if (InitSplash) InitSplash->hide();
    SorvMain->show();
}

} // namespace

QString NoPlayerWatchedText() {
    return QStringLiteral("No media player is watched, so nothing is recognised: tick yours in Settings > Anime "
                          "Recognition.");
}

bool ProgramStart(const QString& resourceModulePath) {
    // 1: the floors below reach the plug-in classes, the sign-in and the shut-down through these.
    RegisterApplicationHooks();
    // 2: a write past a file-size limit fails and keeps the old file, instead of ending the
    // program in the middle of the exit save.
    WholeFile::ignoreFileSizeSignal();
    // 3: no window covers a question: the splash leaves the screen before any dialog shows.
    Dialogs::setBeforeShowHook([] {
        if (InitSplash) InitSplash->hide();
    });
    // 4: fixed formats, the title.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The title names the maker's site after the version; without one it ends at the version.
    AppTitle = QStringLiteral("Sorvane v") + ProgramVersion();
    if (ServiceAddresses::hasMakerService())
        AppTitle += QStringLiteral(" - ") + QUrl(ServiceAddresses::makerUrl()).host();
    // The title is the main window's caption alone. It is not the application's display name:
    // the window system's plug-in would append that to every other window's caption.
    NoSaveOnExit = false;
    sessionQuerySaved = false;
    // 5: SIGTERM and SIGHUP end the program the ordinary way once the core runs; before that
    // they end it at once, as any early exit does.
    TerminationSignals::install([](int signal) {
        if (!CoreInitialized) {
            std::fprintf(stderr, "Sorvane: ended by signal %d before its start was complete; nothing was saved.\n", signal);
            HaltProgram(0);
        }
        AppShutdown();
    });
    // Every early end gives the signals back.
    struct EarlyEnd {
        bool armed = true;
        ~EarlyEnd() {
            if (armed) TerminationSignals::uninstall();
        }
    } earlyEnd;

    // 6: the data root and its folders, the profile.
    InitDataFolders();
    // Only the instance holding the single-instance guard asks for a new profile's name: two
    // starts on a new data folder would both ask, and the later answer would be thrown away.
    bool guardChecked = false;
    if (!ChooseUserProfile([&guardChecked] {
            guardChecked = true;
            return !CheckSingleInstance(false);
        })) {
        ReleaseInstanceGuard();
        return false;
    }

    // 7: the data root must take a file.
    if (QString error; !WriteTestPasses(error)) {
        Dialogs::message(QStringLiteral("AppData write test failed, please report this: AppData = ") + GetAppDataFolder() +
                             QStringLiteral(". Install folder = ") + QCoreApplication::applicationDirPath() +
                             QStringLiteral(". Exception = ") + error +
                             QStringLiteral(". Halting execution. It might work if you run it as admin."),
                         QStringLiteral("Sorvane"));
        return false;
    }

    // 8: the pre-init flags.
    System_JoinedClub = false;
    System_WizardUsed = true;
    const bool preInitExisted = ReadPreInit(System_JoinedClub, System_WizardUsed);

    // 9: the single-instance guard, with the permission read as raw text.
    const QString settingsFile = SettingsFile(QStringLiteral("SettingsExtended.xml"));
    if (!guardChecked && CheckSingleInstance(RawMultipleInstancesAllowed(settingsFile))) {
        ReleaseInstanceGuard();
        return false;
    }
    // 10: what saves cut short by a kill or a crash left behind.
    RemoveStaleTemporaryFiles();

    // 11: the resource module; without it nothing else happens, nothing is saved.
    if (!LoadResourceModule(resourceModulePath)) {
        FreeResourceModule();
        Dialogs::message(QString::fromLatin1(ResourceModuleMissingText), QStringLiteral("Sorvane"));
        ReleaseInstanceGuard();
        return false;
    }

    // The program's own icon for its windows (the desktop entry names the same icon).
    QImage appIcon;
    if (LoadGraphicFromResource(appIcon, QStringLiteral("APPICON"), true))
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(appIcon)));

    // 12: the splash.
    ShowSplash = RawShowSplash(settingsFile);
    if (ShowSplash) {
        QImage picture;
        if (LoadGraphicFromResource(picture, QStringLiteral("RUVIDIR"), true)) {
            InitSplash = new TInitSplash();
            InitSplash->LoadSplash(picture);
        }
    }

    // 13: the main window, its first page, the anime and manga pages hidden.
    SorvMain = new TSorvMain();
    SorvMain->MainTabs_->setCurrentIndex(0);
    SorvMain->MainTabs_->setTabVisible(SorvMain->MainTabs_->indexOf(SorvMain->TabMainPanels), false);
    SorvMain->MainTabs_->setTabVisible(SorvMain->MainTabs_->indexOf(SorvMain->TabMainManga), false);
    try {
        SorvMain->RestorePlacement();
    } catch (...) {
        // A damaged placement file leaves the window where it is.
    }
    // The manga page's advanced filters start collapsed, whatever the placement held.
    if (MangaPanelsPage) MangaPanelsPage->MCategoryPanel1->setChecked(false);
    // A later instance started with a theme file hands it over: it is installed here.
    SetInstanceReceiver({[] { RestoreMainWindow(); },
                         [] {
                             QString param;
                             ReadInstanceParam(param);
                             if (const QString file = HandedOverThemeFile(param); !file.isEmpty())
                                 InstallThemeFile(file);
                         }});

    // The desktop's close of the main window ends the program even while a message box, a
    // prompt or a modal window is open (Qt alone would drop it then): the open questions end as
    // their Cancel would.
    WindowCloseRequests::routeBlockedClose(SorvMain, [] {
        if (SorvMain && !ShuttingDown) SorvMain->CloseButtonClick();
    });

    if (InitSplash) InitSplash->Pump(); // the splash fades in while the program starts

    // 14: the tray menu's default side picture.
    LoadDefaultTrayPicture();

    // 15: settings.
    SetDefaults();
    LoadSettings();
    SetAutorun();

    if (InitSplash) InitSplash->Pump();

    // 16: the core.
    AppStartup();
    if (InitSplash) InitSplash->Pump();

    // On a profile's first start the setup wizard asks for the basics, the player to watch above
    // all: without one, nothing is ever recognised.
    // A cancelled wizard leaves the profile not set up: it comes back at the next start.
    const bool wizardDue = !preInitExisted || !System_WizardUsed;
    // 17: what the last end could not save (a full disk, a read-only folder) is told once, over
    // the main window, before the setup wizard that such an end may bring back. The first start's
    // questions are asked over the main window too: closing it quits the program (the questions
    // end as their Cancel would), as at any other moment.
    const QString exitNote = SorvaneApplication::quitPending() ? QString() : TakeExitNote();
    if ((wizardDue || !System_JoinedClub || !exitNote.isEmpty()) && !Opt_System_MinimizeStartUp) showMainWindow();
    if (!exitNote.isEmpty()) Dialogs::message(exitNote, QStringLiteral("Sorvane"), Dialogs::Ok, Dialogs::IconWarning);
    // 18: the setup wizard, on a first start.
    if (wizardDue)
        System_WizardUsed = !FirstStartWizard || (!SorvaneApplication::quitPending() && FirstStartWizard());

    // 19: on a profile's first start, the invitation to the program's club. A quit on the way
    // asks nothing more: the question waits for the next start.
    const bool clubAsked = !System_JoinedClub && !SorvaneApplication::quitPending();
    if (clubAsked &&
        Dialogs::message(QStringLiteral("Please consider joining the Sorvane club in MAL. Click No if you are already there."),
                         QStringLiteral("Sorvane"), Dialogs::YesNo, Dialogs::IconQuestion) == Dialogs::IdYes)
        OpenURL(ServiceAddresses::malWebUrl() + QLatin1String(ClubJoinPath) + QString::number(ServiceAddresses::MakerClubId));

    // 20: the unthemed window's glass frame.
    if (ThemeSet.themetype == 0) ApplyGlassFrame();

    // 21: hints stay up five seconds.
    SetHintHidePause(5000);

    // 22: the display warning.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && qRound(screen->logicalDotsPerInch()) != 96)
        ShowTrayBalloon(QStringLiteral("ERROR: incompatible dpi"), QStringLiteral("Sorvane needs 96 dpi to work correctly"),
                        QStringLiteral("btWarning"), 5000);
    // 23: the start-up event.
    SendEventCode(EvAppInitialized, QStringLiteral("Startup"));

    // 24: the pre-init file, so that the club question is asked once per profile. A damaged
    // file (the question came back) is written anew.
    if (wizardDue || clubAsked) WritePreInit(System_WizardUsed, System_JoinedClub || clubAsked);

    // 25: start minimised (hidden only when a tray can bring the window back), or show it.
    if (Opt_System_MinimizeStartUp) {
        AppMinimized = true;
        if (!SystemTray::available()) SorvMain->showMinimized();
    } else {
        showMainWindow();
    }

    // 26: auto-login, unless the program is already on its way out.
    if ((Opt_System_AutoLogin || hasParam(QStringLiteral("/autologin"))) && !SorvaneApplication::quitPending()) AutoLogin();
    // Nothing is recognised while no player is watched: the main window says so.
    if (PlgRecognitionPlayers.isEmpty()) SetStatusBarText(NoPlayerWatchedText());

    // 27: the splash goes once its fade has ended.
    if (InitSplash) InitSplash->Finish();

    // 28: the keyboard display starts on the main window's timer.
    if (Opt_System_G15x) SorvMain->g15Timer->start();

    // 29: after an update, the change log.
    if (hasParam(QStringLiteral("/postupdate"))) OpenMakerPage(ServiceAddresses::ChangeLogPath);

    // 30: the desktop session ending: save when asked, end when the quit follows.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, SorvMain, [](QSessionManager&) { SessionSaveRequested(); });
    earlyEnd.armed = false;
    return true;
}

void ProgramEnd() {
    // The loop can also end from outside (the session manager quitting the application).
    if (!ShuttingDown) {
        NoSaveOnExit = sessionQuerySaved;
        AppShutdown();
    }
    TerminationSignals::uninstall();
    delete InitSplash;
    if (SorvMain) SorvMain->SavePlacement();
    delete SorvMain;
    FreeResourceModule();
    if (!NoSaveOnExit) SaveSettings(false, 0, true);
    FreeSettingsLists();
    SetAutorun();
    // The end asks nothing: what it could not save is told at the next start, or, when no note
    // could be written anywhere, by the desktop now.
    if (const QStringList untold = Dialogs::takeUntoldMessages(); !WriteExitNote(untold))
        DesktopNotifications::showAtExit({QStringLiteral("Sorvane could not save everything"),
                                          untold.join(QLatin1Char('\n')), QStringLiteral("dialog-warning"), 0});
    ReleaseInstanceGuard();
    if (G15Active) StopG15();
    FreeRetiredPlugins();
    CoreInitialized = false;
}

int SorvaneMain(int argc, char** argv) {
    SorvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane 2"));
    ScreenFit::fitEveryWindow();
    AppParams = QCoreApplication::arguments().mid(1);
    {
        // A quit asked while the start runs (a signal, a close during the sign-in) waits for it.
        SorvaneApplication::Held starting;
        if (!ProgramStart(DefaultResourceModulePath())) return 0;
    }
    const int rc = ShuttingDown ? 0 : app.exec();
    ProgramEnd();
    return rc;
}
