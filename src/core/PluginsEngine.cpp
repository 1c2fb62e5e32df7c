#include "core/PluginsEngine.h"

#include <QAction>
#include <QWidget>
#include <vector>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "core/SorvaneApplication.h"

namespace {

// The program's plug-in entries, registered by the application at start-up. Until then (and in
// tests of the core alone) no plug-in has one.
std::vector<PluginHandlers>& table() {
    static std::vector<PluginHandlers> t(PluginCount);
    return t;
}

// The core's own reactions on the bus; the application registers them with the plug-in table.
CoreReactions coreReactions;

PluginHandlers& handlers(Plugins id) { return table()[PluginIndex(id)]; }

// The delivery orders.
constexpr Plugins kDispatchOrder[] = {
    PlugCheats,        PlugAnimeList,     PlugMangaList,     PlugNowPlaying,       PlugFileProcessing, PlugIRCVideo,
    PlugTwitter,       PlugMALUpdates,    PlugPlayNext,      PlugTorrents,         PlugAnimePanels,    PlugMangaPanels,
    PlugNotifications, PlugNetworkPlayer, PlugIRCAudio,      PlugMSNVideo,         PlugPHPSignature,   PlugRecognition,
    PlugHotkeys,       PlugSystemInfo,    PlugSounds,        PlugLogging,          PlugMalMessages,    NPlugTagsEditor,
    NPlugSeasonBrowser, NPlugFileFolderTools,
};

// The now-playing plug-in receives every signal twice; the panels and the file and folder tools
// take no signals.
constexpr Plugins kSignalOrder[] = {
    PlugCheats,       PlugNowPlaying,  PlugAnimeList,     PlugMangaList,    PlugMALUpdates,  PlugPlayNext,
    PlugNotifications, PlugNowPlaying, PlugNetworkPlayer, PlugFileProcessing, PlugTorrents,  PlugIRCVideo,
    PlugIRCAudio,     PlugMSNVideo,    PlugPHPSignature,  PlugRecognition,  PlugHotkeys,     PlugSystemInfo,
    PlugSounds,       PlugRemoteControl, PlugLogging,     PlugMalMessages,  PlugTwitter,     NPlugTagsEditor,
    NPlugSeasonBrowser,
};

// A plug-in switched off by TogglePlugin: already unloaded for everyone, its object still alive
// until control is back at the top-level event loop, so that code of its own still on the stack
// (a handler, a wait inside one of its calls) never runs on a freed object.
struct Retired {
    Plugins id;
    std::function<void()> deleter;
};
std::vector<Retired> retired;
// While a retired object's destructor runs: its id, whose unload signal already went out.
int retiredBeingFreed = -1;

void createPlugin(Plugins id) {
    if (handlers(id).create)
        handlers(id).create();
}

// Frees a class plug-in at once: the instance variable is cleared, then the object deleted (its
// destructor clears the loaded flag and sends SigPluginUnloaded).
void freePlugin(Plugins id) {
    if (handlers(id).detach) {
        std::function<void()> deleter = handlers(id).detach();
        deleter();
    }
}

void freePluginWhenLoaded(Plugins id) {
    if (*PluginLoadedFlag(id))
        freePlugin(id);
}

// Switches a class plug-in off now and deletes its object later (see Retired).
void retirePlugin(Plugins id) {
    if (!handlers(id).detach)
        return;
    retired.push_back({id, handlers(id).detach()});
    *PluginLoadedFlag(id) = false;
    SorvaneApplication::runAtTopLevel(FreeRetiredPlugins);
    SendPluginSignal(SigPluginUnloaded, id);
}

bool panelsOn(int setting) { return setting == 1; }

} // namespace

void RegisterPluginTable(PluginTable entries) {
    for (int i = 0; i < PluginCount; ++i)
        table()[i] = entries ? entries(static_cast<Plugins>(i)) : PluginHandlers();
}

void RegisterCoreReactions(const CoreReactions& reactions) { coreReactions = reactions; }

PluginHandlers SetPluginHandlers(Plugins id, PluginHandlers h) {
    PluginHandlers previous = std::move(handlers(id));
    handlers(id) = std::move(h);
    return previous;
}

void FreeRetiredPlugins() {
    while (!retired.empty()) {
        Retired r = std::move(retired.front());
        retired.erase(retired.begin());
        // The destructor clears "its" loaded flag and sends its unload signal. Both already
        // happened when it was switched off; a new instance created since keeps its flag.
        bool* flag = PluginLoadedFlag(r.id);
        const bool current = *flag;
        retiredBeingFreed = r.id;
        struct Restore {
            bool* flag;
            bool value;
            ~Restore() {
                *flag = value;
                retiredBeingFreed = -1;
            }
        } restore{flag, current};
        r.deleter();
    }
}

void LoadPlugins() {
    TagsEditorLoaded = 0;
    SeasonBrowserLoaded = 0;
    FileFolderToolsLoaded = 0;

    if (Opt_System_AdvancedMode) {
        if (panelsOn(PlugPanelLogging))
            createPlugin(PlugLogging);
        if (panelsOn(PlugPanelSounds))
            createPlugin(PlugSounds);
    }
    if (panelsOn(PlugPanelAnimeList))
        createPlugin(PlugAnimeList);
    if (panelsOn(PlugPanelMangaList2))
        createPlugin(PlugMangaList);
    createPlugin(PlugMALUpdates);
    createPlugin(PlugPlayNext);
    if (Opt_System_AdvancedMode) {
        const struct {
            Plugins id;
            const int& setting;
        } optional[] = {
            {PlugIRCVideo, PlugPanelIRCVideo},         {PlugIRCAudio, PlugPanelIRCAudio},
            {PlugMSNVideo, PlugPanelMSNVideo},         {PlugPHPSignature, PlugPanelPHPSignature},
            {PlugNetworkPlayer, PlugPanelNetworkPlayer}, {PlugTorrents, PlugPanelTorrents},
            {PlugFileProcessing, PlugPanelFileProcessing}, {PlugHotkeys, PlugPanelHotKeys},
            {PlugSystemInfo, PlugPanelSystemInfo},     {PlugMalMessages, PlugPanelMalMessages},
            {PlugTwitter, PlugPanelTwitter},
        };
        for (const auto& p : optional)
            if (panelsOn(p.setting))
                createPlugin(p.id);
    }
    createPlugin(PlugRecognition);
}

void UnloadPlugins() {
    // Recognition first: its unload signal lets a pending scheduled update be sent or cancelled
    // while the list and update plug-ins still exist.
    freePlugin(PlugRecognition);
    freePluginWhenLoaded(PlugTorrents);
    freePlugin(PlugMALUpdates);
    freePluginWhenLoaded(PlugHotkeys);
    freePlugin(PlugPlayNext);
    for (Plugins id : {PlugAnimeList, PlugMangaList, PlugNetworkPlayer, PlugFileProcessing, PlugIRCVideo, PlugIRCAudio,
                       PlugMSNVideo, PlugPHPSignature, PlugSystemInfo, PlugSounds, PlugLogging, PlugMalMessages,
                       PlugTwitter})
        freePluginWhenLoaded(id);
    if (TagsEditorLoaded == 1 && handlers(NPlugTagsEditor).unload)
        handlers(NPlugTagsEditor).unload();
    // The season browser's requests end with its window, before the objects they use go.
    if (SeasonBrowserLoaded == 1 && handlers(NPlugSeasonBrowser).unload)
        handlers(NPlugSeasonBrowser).unload();
    if (FileFolderToolsLoaded == 1 && handlers(NPlugFileFolderTools).unload)
        handlers(NPlugFileFolderTools).unload();
}

void TogglePlugin(Plugins plug) {
    const Plugins id = static_cast<Plugins>(PluginIndex(plug));
    switch (id) {
    case PlugAnimePanels:
    case PlugMangaPanels:
        if (*PluginShownFlag(id) == 0) {
            createPlugin(id);
        } else if (handlers(id).unload) {
            handlers(id).unload();
        }
        break;
    case PlugNotifications:
    case PlugNowPlaying:
    case PlugRemoteControl:
    case PlugCheats:
        break;
    default:
        if (id > PlugTwitter)
            break;
        if (!*PluginLoadedFlag(id))
            createPlugin(id);
        else
            retirePlugin(id);
        break;
    }
    if (SettingsWindowOpen && SettingsWindowFace.setPluginButtonsColors)
        SettingsWindowFace.setPluginButtonsColors();
}

bool IsPluginLoaded(Plugins plug) {
    const int i = PluginIndex(plug);
    if (i >= PluginCount || i == PlugRemoteControl)
        return false;
    const Plugins id = static_cast<Plugins>(i);
    if (int* shown = PluginShownFlag(id))
        return *shown == 1;
    return *PluginLoadedFlag(id);
}

TaskbarEffect DispatchTaskbarEffect(int ev) {
    if (IsAnimeFieldUpdated(ev))
        return TaskbarEffect::Clear;
    switch (ev) {
    case EvMediaDetected:
    case EvNoMedia:
    case EvAnimeAdded:
    case EvCancelScheduledUpdate:
    case EvAnimeListParsed:
    case EvEpisodeLaunched:
        return TaskbarEffect::Clear;
    case EvUpdateFailed:
    case EvTagsUpdateFailed:
    case EvEpisodeSearchFailed:
        return TaskbarEffect::Error;
    default:
        return TaskbarEffect::None;
    }
}

int EventCodeConnectionState(int ev) {
    switch (ev) {
    case EvLoggedOff:
        return 7;
    case EvCheckingService:
        return 6;
    case EvLoggingIn:
        return 0;
    case EvLoggedIn:
        return 1;
    case EvNewVersionAvailable:
        return 4;
    default:
        return -1;
    }
}

QString EventStatusText(bool fromSendEvent, int ev, int v1, const QString& st1, const QString& st2) {
    if (!fromSendEvent)
        return ev == EvNoMedia ? QStringLiteral("No players/media found") : QString();
    switch (ev) {
    case EvMediaDetected:
        return QStringLiteral("Detected: ") + st1 + QStringLiteral(" # ") + st2;
    case EvMediaNotRecognised:
        return QStringLiteral("Unable to identify media.");
    case EvMatchFound:
        return QStringLiteral("Detected: ") + st1 + QStringLiteral(" # ") + QString::number(v1);
    case EvMediaNotInList:
        return QStringLiteral("Media not found in your list");
    default:
        return {};
    }
}

void SendEventCode(int ev, const QString& Tag) {
    Q_UNUSED(Tag);
    // The core's reactions come first: the connection state, the taskbar reset of
    // EvSettingsSaved and the status text of EvNoMedia.
    if (coreReactions.toEventCode)
        coreReactions.toEventCode(ev);
    DispatchEvent(ev, 0, 0, 0, QString(), QString(), QString());
}

void SendEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3,
               const QString& Tag) {
    Q_UNUSED(Tag);
    // The core's reactions (network error and log-off, the taskbar reset of EvSettingsSaved)
    // and then the status text come before the dispatch. Every code is dispatched, including
    // those the core handled.
    if (coreReactions.toEvent)
        coreReactions.toEvent(ev, v1, v2, v3, st1, st2, st3);
    DispatchEvent(ev, v1, v2, v3, st1, st2, st3);
}

void DispatchEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3) {
    // Nothing sends the "service online" code; the bus never passes it on, however it comes.
    if (ev == EvServiceOnline)
        return;
    if (coreReactions.onDispatch)
        coreReactions.onDispatch(ev);
    for (Plugins id : kDispatchOrder) {
        // Checked just before each call: a plug-in created or freed by an earlier handler of
        // this event is taken or skipped accordingly.
        if (!IsPluginLoaded(id))
            continue;
        // Copy the handler: a handler may replace or drop entries while it runs.
        const PluginHandlers::EventFn fn = handlers(id).event;
        if (fn)
            fn(ev, v1, v2, v3, st1, st2, st3);
    }
}

void SendPluginSignal(int ev, Plugins plug) {
    // A retired plug-in's destructor repeats an unload signal that already went out.
    if (ev == SigPluginUnloaded && retiredBeingFreed == PluginIndex(plug))
        return;
    for (Plugins id : kSignalOrder) {
        if (!IsPluginLoaded(id))
            continue;
        const PluginHandlers::SignalFn fn = handlers(id).signal;
        if (fn)
            fn(ev, plug);
    }
    // The main window's plug-in menu item shows whether the plug-in is on.
    if (MainFace.window) {
        if (const char* item = PluginMenuItemName(plug)) {
            if (QAction* a = MainFace.window->findChild<QAction*>(QLatin1String(item)))
                a->setChecked(ev == SigPluginLoaded);
        }
    }
    PluginStateChanged(ev, plug);
}
