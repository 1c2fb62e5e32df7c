#include "core/Settings.h"

#include <iterator>

#include "core/AppCore.h"

// The variables start empty and zero; SetDefaults gives them their defaults.
#define SETTINGS_SECTION(name)
#define SETTING_STR(name, def) QString name;
#define SETTING_SECRET(name, def) QString name;
#define SETTING_INT(name, def) int name = 0;
#define SETTING_INT64(name, def) qint64 name = 0;
#define SETTING_BOOL(name, def) bool name = false;
#include "core/SettingsKeys.def"

QStringList PlgAnimeListBookmarks;
QStringList PlgPlayNextRootFolders;
QStringList PlgPlayNextFolders;
QStringList PlgRecognitionPlayers;
QStringList PlgTorrentsSubs;
QStringList PlgTorrentsDownloaded;
QStringList PlgTorrentsGlobalDiscardStorage;
QStringList ThemesList;

namespace {

const SettingKey kKeys[] = {
#define SETTINGS_SECTION(name) {SettingType::Section, #name},
#define SETTING_STR(name, def) {SettingType::String, #name, &name},
#define SETTING_SECRET(name, def) {SettingType::Secret, #name, &name},
#define SETTING_INT(name, def) {SettingType::Int, #name, nullptr, &name},
#define SETTING_INT64(name, def) {SettingType::Int64, #name, nullptr, nullptr, &name},
#define SETTING_BOOL(name, def) {SettingType::Bool, #name, nullptr, nullptr, nullptr, &name},
#include "core/SettingsKeys.def"
};

QStringList* const kSideLists[] = {
    &PlgAnimeListBookmarks, &PlgPlayNextRootFolders, &PlgPlayNextFolders,
    &PlgRecognitionPlayers, &PlgTorrentsSubs,        &PlgTorrentsDownloaded,
    &PlgTorrentsGlobalDiscardStorage, &ThemesList,
};

} // namespace

const SettingKey* SettingKeysBegin() { return std::begin(kKeys); }
const SettingKey* SettingKeysEnd() { return std::end(kKeys); }

void SetDefaults() {
    for (QStringList* list : kSideLists)
        list->clear();
#define SETTINGS_SECTION(name)
#define SETTING_STR(name, def) name = QString::fromUtf8(def);
#define SETTING_SECRET(name, def) name = QString::fromUtf8(def);
#define SETTING_INT(name, def) name = def;
#define SETTING_INT64(name, def) name = def;
#define SETTING_BOOL(name, def) name = def;
#include "core/SettingsKeys.def"
}

void FreeSettingsLists() {
    for (QStringList* list : kSideLists)
        list->clear();
}

int* PlugPanelOf(Plugins id) {
    switch (PluginIndex(id)) {
    case PlugAnimeList: return &PlugPanelAnimeList;
    case PlugMangaList: return &PlugPanelMangaList2;
    case PlugNetworkPlayer: return &PlugPanelNetworkPlayer;
    case PlugFileProcessing: return &PlugPanelFileProcessing;
    case PlugTorrents: return &PlugPanelTorrents;
    case PlugIRCVideo: return &PlugPanelIRCVideo;
    case PlugIRCAudio: return &PlugPanelIRCAudio;
    case PlugMSNVideo: return &PlugPanelMSNVideo;
    case PlugPHPSignature: return &PlugPanelPHPSignature;
    case PlugHotkeys: return &PlugPanelHotKeys;
    case PlugSystemInfo: return &PlugPanelSystemInfo;
    case PlugSounds: return &PlugPanelSounds;
    case PlugLogging: return &PlugPanelLogging;
    case PlugMalMessages: return &PlugPanelMalMessages;
    case PlugTwitter: return &PlugPanelTwitter;
    default: return nullptr;
    }
}

void PluginStateChanged(int ev, Plugins plug) {
    // The plug-ins freed at exit keep their stored state.
    if (ShuttingDown)
        return;
    if (int* setting = PlugPanelOf(plug))
        *setting = ev == SigPluginLoaded ? 1 : 0;
    // The settings window, when open, greys its plug-in buttons here (settings window).
}
