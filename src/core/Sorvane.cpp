/*
 * Runs the program from the application object to the clean-up after its event loop: resources and
 * splash, the main window, defaults, core start-up, showing the window, the loop, then freeing
 * everything. AppStartup copies the main window's tabs and tray into core globals, sets platform
 * flags and loads the plug-ins. Every ordinary end (the loop ending, a termination signal) goes
 * through AppShutdown, which is guarded by ShuttingDown so its work runs once. CoreInitialized
 * marks a finished start-up; shutting down before it halts the program.
 */
#include "core/Sorvane.h"

#include <QImage>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <unistd.h>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/SorvaneApplication.h"
#include "core/Splash.h"
#include "listservice/MALApiV3.h"
#include "platform/PostedMessages.h"
#include "platform/SystemTray.h"
#include "platform/TaskbarProgress.h"
#include "platform/TerminationSignals.h"
#include "ui/main.h"

QStringList AppParams;

QString PickRandomTheme(const QStringList& themes) {
    if (themes.isEmpty()) return {};
    // bounded(n) draws 0 to n-1 evenly: three themes give index 0, 1 or 2.
    return themes.at(int(QRandomGenerator::global()->bounded(quint32(themes.size()))));
}

namespace {

// Matches whole arguments only, case ignored: "/LINUX" matches, "/linux=1" does not.
bool hasParam(const QString& p) {
    for (const QString& a : AppParams)
        if (a.compare(p, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

void AppStartup() {
    LoginPending = false;

    CreateMALApi();

    SchedulePicture = new QImage();
    SettingsPicture = new QImage();

    // Needs SorvMain to exist already; SorvaneMain creates it before calling here.
    MainFormRef = SorvMain;
    CoreMainTabs = SorvMain->MainTabs_;
    CoreTabMainPanels = SorvMain->TabMainPanels;
    CoreTabMainSearch = SorvMain->TabMainSearch;
    CoreTabMainManga = SorvMain->TabMainManga;

    TrayIcon = new SystemTray(qApp);
    QObject::connect(TrayIcon, &SystemTray::mouseDown, [](Qt::MouseButton b) { TrayIconMouseDown(b); });
    QObject::connect(TrayIcon, &SystemTray::mouseUp, [](Qt::MouseButton b) { TrayIconMouseUp(b); });
    QObject::connect(TrayIcon, &SystemTray::balloonClicked, [] { TrayBalloonClick(); });
    // value(0) gives an empty icon instead of failing when there is no bitmap.
    TrayIcon->setIcon(SorvMain->TrayStatusBitmaps.value(0));
    TrayIcon->setContextMenu(SorvMain->TrayIconMenu);
    TrayIcon->setToolTip(AppTitle);
    TrayIcon->setVisible(true);

    // A current desktop answers as a current Windows would.
    VistaOrLaterFlag = true;
    UserIsAdminFlag = ::geteuid() == 0;
    Win7OrLater = true;
    TaskbarList = TaskbarProgress::backend();
    // TaskbarList stays set even when its init fails; only the flag records it.
    TaskbarListFailed = !TaskbarList->init();

    LoggedOff = true;
    SorvMain->StatusLabelTag = 33023;

    LinuxMode = false;
    // On only when the argument is given and the person answers OK.
    if (hasParam(QStringLiteral("/linux")))
        LinuxMode = Dialogs::message(QStringLiteral("Linux detected, please confirm"), QStringLiteral("Sorvane"),
                                     Dialogs::OkCancel) == Dialogs::IdOk;

    AppMinimized = false;
    ShuttingDown = false;
    PostedMessages::setReceiver(AppMessage);

    // With fewer than two themes the stored theme is kept; an empty one becomes "No Theme".
    if (Opt_Visual_RandomTheme && ThemesList.size() >= 2) ThemeStore = PickRandomTheme(ThemesList);
    if (ThemeStore.isEmpty()) ThemeStore = QStringLiteral("No Theme");

    // Set before LoadPlugins, so a shutdown during plug-in loading takes the ordinary path.
    CoreInitialized = true;

    LoadPlugins();
    if (PlgAnimeListLoaded) SelectMainPage(CoreTabMainPanels, true);
}

void AppShutdown() {
    if (ShuttingDown) return;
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
    // Set before unloading the plug-ins, so a shutdown requested meanwhile returns at once.
    ShuttingDown = true;

    UnloadPlugins();

    // Cleared first so that no posted message reaches AppMessage during the rest of the tear-down.
    PostedMessages::setReceiver(nullptr);
    delete TrayIcon;
    TrayIcon = nullptr;

    delete MALApi;
    MALApi = nullptr;

    // Ends app.exec in SorvaneMain, which does the remaining clean-up.
    QCoreApplication::quit();
}

int SorvaneMain(int argc, char** argv) {
    SorvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane 2"));
    // mid(1) drops the program's own path.
    AppParams = QCoreApplication::arguments().mid(1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTitle = QStringLiteral("Sorvane v2.991 - ") + QUrl(ServiceAddresses::makerUrl()).host();

    // Without the resource module nothing else is created and the exit code is 0.
    if (!LoadResourceModule(DefaultResourceModulePath())) {
        FreeResourceModule();
        Dialogs::message(QString::fromLatin1(ResourceModuleMissingText), QStringLiteral("Sorvane"));
        return 0;
    }

    if (ShowSplash) {
        InitSplash = new TInitSplash();
        QImage picture;
        if (LoadGraphicFromResource(picture, QStringLiteral("RUVIDIR"), true)) InitSplash->LoadSplash(picture);
    }

    SorvMain = new TSorvMain();
    SorvMain->MainTabs_->setCurrentIndex(0);
    SorvMain->MainTabs_->setTabVisible(SorvMain->MainTabs_->indexOf(SorvMain->TabMainPanels), false);
    SorvMain->MainTabs_->setTabVisible(SorvMain->MainTabs_->indexOf(SorvMain->TabMainManga), false);

    SetDefaults();

    AppStartup();

    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    SendEventCode(EvAppInitialized, QStringLiteral("Startup"));

    // With a tray the window is never shown, only flagged minimised; without one it shows
    // minimised.
    if (Opt_System_MinimizeStartUp && SystemTray::available()) {
        AppMinimized = true;
    } else if (Opt_System_MinimizeStartUp) {
        SorvMain->showMinimized();
    } else {
        SorvMain->show();
    }

    if (InitSplash) InitSplash->Finish();

    // The session ending or a service manager stopping the program ends it the ordinary way.
    TerminationSignals::install([](int) {
        if (!CoreInitialized) HaltProgram(0);
        AppShutdown();
    });

    int rc = 0;
    // A shutdown during start-up skips the loop and returns 0.
    if (!ShuttingDown) rc = app.exec();
    // The loop can also end from outside (the desktop session quitting the application).
    if (!ShuttingDown) AppShutdown();

    TerminationSignals::uninstall();
    delete InitSplash;
    delete SorvMain;
    FreeResourceModule();
    FreeSettingsLists();
    FreeRetiredPlugins();
    return rc;
}
