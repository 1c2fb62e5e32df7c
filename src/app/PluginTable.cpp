/*
 * Joins each built-in plug-in id to the procedures that create, unload and notify it, and
 * registers with the core everything it reaches through hooks. builtInHandlers is the table given
 * to RegisterPluginTable: class plug-ins come from the ClassPluginHandlers template over the class
 * and its global pointer, while window plug-ins give three free procedures, and two of them give a
 * signal procedure too. RegisterApplicationHooks then fills the hook structures with functions and
 * lambdas. Most lambdas read a global (SettingsWindow, PlgIRCVideo, PlgSounds, SorvMain) each time
 * they run and do nothing, or return null, while it is null, so they may be registered before
 * those objects exist.
 */
#include "app/PluginTable.h"

#include <QPushButton>

#include "app/AppLogin.h"
#include "app/AppReactions.h"
#include "app/Sorvane.h"
#include "core/AppCore.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMALUpdates.h"
#include "listservice/NPluginTagsEditor.h"
#include "listservice/PluginMalMessages.h"
#include "listservice/XTagsEditor.h"
#include "listservice/PluginMangaList.h"
#include "playback/PluginFileProcessing.h"
#include "playback/PluginHotKeys.h"
#include "playback/PluginNetworkPlayer.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginPlayNext.h"
#include "playback/PluginRecognition.h"
#include "plugins/PluginCheats.h"
#include "plugins/PluginIRCAudio.h"
#include "plugins/PluginIRCVideo.h"
#include "plugins/PluginMSNVideo.h"
#include "plugins/PluginPHPSignature.h"
#include "plugins/PluginSounds.h"
#include "plugins/PluginSysInfo.h"
#include "plugins/PluginTorrents.h"
#include "plugins/g15stuff.h"
#include "plugins/PluginTwitter.h"
#include "ui/AnimePanels.h"
#include "ui/MangaPanels.h"
#include "ui/XFileFolderTools.h"
#include "ui/XSeasonBrowser.h"
#include "ui/XSettings.h"
#include "ui/main.h"
#include "ui/PluginLogging.h"
#include "ui/PluginNotifications.h"

// A plug-in joins the program with one entry here:
//   case PlugX: return ClassPluginHandlers<TPlgX, PlgX>();      (a class plug-in)
// or its load, unload and event procedures (a window plug-in).
namespace {
// The entry of a window plug-in: its load, unload and event procedures.
PluginHandlers WindowPluginHandlers(std::function<void()> create, std::function<void()> unload,
                                    PluginHandlers::EventFn event) {
    // The signal procedure stays unset here; only the season browser and tags editor entries below
    // set one.
    PluginHandlers h;
    h.create = std::move(create);
    h.unload = std::move(unload);
    h.event = std::move(event);
    return h;
}
} // namespace

// An id without an entry gets an empty PluginHandlers from the default case.
PluginHandlers builtInHandlers(Plugins id) {
    switch (id) {
    case PlugAnimeList:
        return ClassPluginHandlers<TPlgAnimeList, PlgAnimeList>();
    case PlugMangaList:
        return ClassPluginHandlers<TPlgMangaList, PlgMangaList>();
    case PlugMALUpdates:
        return ClassPluginHandlers<TPlgMALUpdates, PlgMALUpdates>();
    case PlugNowPlaying:
        return ClassPluginHandlers<TPlgNowPlaying, PlgNowPlaying>();
    case PlugRecognition:
        return ClassPluginHandlers<TPlgRecognition, PlgRecognition>();
    case PlugPlayNext:
        // Play-next has its own builder instead of the class template.
        return PlayNextPluginHandlers();
    case PlugFileProcessing:
        return ClassPluginHandlers<TPlgFileProcessing, PlgFileProcessing>();
    case PlugHotkeys:
        return ClassPluginHandlers<TPlgHotKeys, PlgHotKeys>();
    case PlugNetworkPlayer:
        return ClassPluginHandlers<TPlgNetworkPlayer, PlgNetworkPlayer>();
    case PlugTorrents:
        return ClassPluginHandlers<TPlgTorrents, PlgTorrents>();
    case PlugIRCVideo:
        return ClassPluginHandlers<TPlgIRCVideo, PlgIRCVideo>();
    case PlugIRCAudio:
        return ClassPluginHandlers<TPlgIRCAudio, PlgIRCAudio>();
    case PlugTwitter:
        return ClassPluginHandlers<TPlgTwitter, PlgTwitter>();
    case PlugSounds:
        return ClassPluginHandlers<TPlgSounds, PlgSounds>();
    case PlugNotifications:
        return ClassPluginHandlers<TPlgNotifications, PlgNotifications>();
    case PlugLogging:
        return ClassPluginHandlers<TPlgLogging, PlgLogging>();
    case PlugMalMessages:
        return ClassPluginHandlers<TPlgMalMessages, PlgMalMessages>();
    case PlugSystemInfo:
        return ClassPluginHandlers<TPlgSysInfo, PlgSysInfo>();
    case PlugMSNVideo:
        return ClassPluginHandlers<TPlgMSNVideo, PlgMSNVideo>();
    case PlugPHPSignature:
        return ClassPluginHandlers<TPlgPHPSignature, PlgPHPSignature>();
    case PlugCheats:
        return ClassPluginHandlers<TPlgCheats, PlgCheats>();
    case PlugAnimePanels:
        return WindowPluginHandlers(AnimePanelsLoad, AnimePanelsUnload, AnimePanelsPluginEvent);
    case PlugMangaPanels:
        return WindowPluginHandlers(MangaPanelsLoad, MangaPanelsUnload, MangaPanelsPluginEvent);
    case NPlugFileFolderTools:
        return WindowPluginHandlers(FileFolderToolsLoad, FileFolderToolsUnload, FileFolderToolsPluginEvent);
    case NPlugSeasonBrowser: {
        PluginHandlers h;
        // Creating this plug-in shows the season browser through SeasonBrowserLoad.
        h.create = SeasonBrowserLoad;
        // Unloading every plug-in (the program's end) closes the window.
        h.unload = [] {
            // With a window open it is closed; with none, only SeasonBrowserUnload runs.
            if (SeasonBrowser)
                SeasonBrowser->close();
            else
                SeasonBrowserUnload();
        };
        h.event = SeasonBrowserPluginEvent;
        h.signal = SeasonBrowserPluginSignal;
        return h;
    }
    case NPlugTagsEditor: {
        PluginHandlers h;
        h.create = ShowTagsEditor;
        // Unloading every plug-in (the program's end) closes the window.
        h.unload = [] {
            // The editor is closed before its form is deleted; deleting a null form does nothing.
            CloseTagsEditor();
            delete TagsEditorForm;
        };
        h.event = TagsEditorPluginEvent;
        h.signal = TagsEditorPluginSignal;
        return h;
    }
    default:
        return {};
    }
}

// The plug-in table comes first; the core's reactions, entry points and hooks follow.
void RegisterApplicationHooks() {
    RegisterPluginTable(builtInHandlers);
    CoreReactions reactions;
    // Bare codes, full events and the taskbar step at dispatch each get their own reaction from
    // AppReactions.
    reactions.toEventCode = CoreReactToEventCode;
    reactions.toEvent = CoreReactToEvent;
    reactions.onDispatch = CoreTaskbarOnDispatch;
    RegisterCoreReactions(reactions);
    // The core reaches the program's end and the sign-in refresh only through these two entries.
    AppEntries.shutdown = AppShutdown;
    AppEntries.refreshAfterLogin = RefreshAfterLogin;
    // The settings window colours and greys the plug-in buttons through these.
    SettingsWindowFace.setPluginButtonsColors = SetPluginButtonsColors;
    SettingsWindowFace.greyPluginButtons = GreyPluginButtons;

    // Where the plug-ins and windows meet the settings window.
    SetPlayNextSettingsOpener([] { ShowSettingsWindowOnPage(QStringLiteral("ButtonPlayNext"), QStringLiteral("PlayNextGroup")); });
    // Each opener names the settings page's button and the group to show, by object name.
    SetFileProcessingSettingsOpener(
        [] { ShowSettingsWindowOnPage(QStringLiteral("ButtonPlugins"), QStringLiteral("FileProcessingGroup")); });
    // Read at each call: null while no settings window is open.
    TorrentsSettings.settingsWindow = []() -> QWidget* { return SettingsWindow; };
    // The subscriptions are the open settings window's SubsDraft list, or null without a window.
    TorrentsSettings.subscriptions = []() -> const QStringList* {
        return SettingsWindow ? &SettingsWindow->SubsDraft : nullptr;
    };
    TorrentsSettings.showTorrentsPage = [] {
        ShowSettingsWindowOnPage(QStringLiteral("ButtonPlugins"), QStringLiteral("TorrentsGroup"));
    };
    SettingsLinks.testDdeConnection = TestDdeConnection;
    // The system-information line and the typed overrides reach the IRC client and the IRC video
    // plug-in here.
    SysInfoIrc.channels = [](const QString& service) {
        // DdeGetChannels fills the list for the given service; command pokes its text under the
        // item "COMMAND".
        QStringList channels;
        DdeGetChannels(channels, service);
        return channels;
    };
    SysInfoIrc.command = [](const QString& service, const QString& command) {
        DdePokeText(service, QStringLiteral("COMMAND"), command);
    };
    // While the IRC video plug-in is not loaded, a cheat is dropped.
    IRCVideoCheats.SetScoreCheat = [](int animeId, const QString& score) {
        if (PlgIRCVideo) PlgIRCVideo->SetScoreCheat(animeId, score);
    };
    IRCVideoCheats.SetNameCheat = [](int animeId, const QString& name) {
        if (PlgIRCVideo) PlgIRCVideo->SetNameCheat(animeId, name);
    };
    SettingsLinks.fillTorrentFiltersList = FillTorrentFiltersList;
    SettingsLinks.playSound = [](int sound, const QString& customFile) {
        // Sound 21 is played with the second flag false and the third true; every other sound with
        // the reverse.
        if (PlgSounds) PlgSounds->PlayDSSound(sound, sound != 21, sound == 21, customFile);
    };
    // The keyboard display's third soft button opens the season browser.
    G15OpenSeasonBrowser = [] { ShowSeasonBrowser(); };
    // Switching on starts the main window's timer; switching off stops the display only when it is
    // active.
    SettingsLinks.g15Switched = [](bool on) {
        if (on) {
            if (SorvMain) SorvMain->g15Timer->start();
        } else if (G15Active) {
            StopG15();
        }
    };
    SettingsLinks.openFileFolderTools = [] {
        // The batch button is disabled before the file and folder tools load.
        if (SorvMain && SorvMain->ButtonBatchId) SorvMain->ButtonBatchId->setEnabled(false);
        FileFolderToolsLoad();
    };
}
