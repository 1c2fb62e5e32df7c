/*
 * Holds the global instance pointer and flag of each plug-in, and a table indexed by plug-in id
 * that ties each id to its loaded flag, shown flag and menu item name. The three lookup functions
 * share one path: the id is masked to its low 7 bits by PluginIndex, an index of PluginCount or
 * more yields nullptr, and otherwise the matching field of the table entry is returned.
 */
#include "core/PluginsEngine_definitions.h"

// Class plug-in instance pointers; each starts null.
TPlgAnimeList* PlgAnimeList = nullptr;
TPlgMangaList* PlgMangaList = nullptr;
TPlgMALUpdates* PlgMALUpdates = nullptr;
TPlgPlayNext* PlgPlayNext = nullptr;
TPlgNotifications* PlgNotifications = nullptr;
TPlgNowPlaying* PlgNowPlaying = nullptr;
TPlgNetworkPlayer* PlgNetworkPlayer = nullptr;
TPlgFileProcessing* PlgFileProcessing = nullptr;
TPlgTorrents* PlgTorrents = nullptr;
TPlgIRCVideo* PlgIRCVideo = nullptr;
TPlgIRCAudio* PlgIRCAudio = nullptr;
TPlgMSNVideo* PlgMSNVideo = nullptr;
TPlgPHPSignature* PlgPHPSignature = nullptr;
TPlgRecognition* PlgRecognition = nullptr;
TPlgHotKeys* PlgHotKeys = nullptr;
TPlgSysInfo* PlgSysInfo = nullptr;
TPlgSounds* PlgSounds = nullptr;
TPlgLogging* PlgLogging = nullptr;
TPlgCheats* PlgCheats = nullptr;
TPlgMalMessages* PlgMalMessages = nullptr;
TPlgTwitter* PlgTwitter = nullptr;

// Loaded flags of the class plug-ins; the lookups hand out their addresses, so the engine reads
// and writes these same variables.
bool PlgAnimeListLoaded = false;
bool PlgMangaListLoaded = false;
bool PlgMALUpdatesLoaded = false;
bool PlgPlayNextLoaded = false;
bool PlgNotificationsLoaded = false;
bool PlgNowPlayingLoaded = false;
bool PlgNetworkPlayerLoaded = false;
bool PlgFileProcessingLoaded = false;
bool PlgTorrentsLoaded = false;
bool PlgIRCVideoLoaded = false;
bool PlgIRCAudioLoaded = false;
bool PlgMSNVideoLoaded = false;
bool PlgPHPSignatureLoaded = false;
bool PlgRecognitionLoaded = false;
bool PlgHotKeysLoaded = false;
bool PlgSysInfoLoaded = false;
bool PlgSoundsLoaded = false;
bool PlgLoggingLoaded = false;
bool PlgCheatsLoaded = false;
bool PlgMalMessagesLoaded = false;
bool PlgTwitterLoaded = false;

// Shown flags of the window plug-ins, kept as int; the engine treats only the value 1 as shown.
int AnimePanelsLoaded = 0;
int MangaPanelsLoaded = 0;
int TagsEditorLoaded = 0;
int SeasonBrowserLoaded = 0;
int FileFolderToolsLoaded = 0;

namespace {

// Every entry but the remote control's sets exactly one of `loaded` and `shown`; the remote
// control's sets neither, so both flag lookups return nullptr for it.
struct PluginInfo {
    bool* loaded;
    int* shown;
    const char* menuItem;
};

// Indexed by Plugins.
const PluginInfo kPlugins[PluginCount] = {
    {&PlgAnimeListLoaded, nullptr, "MPAnimeList2"},
    {&PlgMangaListLoaded, nullptr, "MPMangaList2"},
    {nullptr, &AnimePanelsLoaded, nullptr},
    {nullptr, &MangaPanelsLoaded, nullptr},
    {&PlgMALUpdatesLoaded, nullptr, nullptr},
    {&PlgPlayNextLoaded, nullptr, nullptr},
    {&PlgNotificationsLoaded, nullptr, nullptr},
    {&PlgNowPlayingLoaded, nullptr, nullptr},
    {&PlgNetworkPlayerLoaded, nullptr, "MPNetworkPlayer2"},
    {&PlgFileProcessingLoaded, nullptr, "MPFileProcessing2"},
    {&PlgTorrentsLoaded, nullptr, "MPTorrents2"},
    {&PlgIRCVideoLoaded, nullptr, "MPIRCVideo2"},
    {&PlgIRCAudioLoaded, nullptr, "MPIRCAudio2"},
    {&PlgMSNVideoLoaded, nullptr, "MPMSNVideo2"},
    {&PlgPHPSignatureLoaded, nullptr, "MPPHPSignature2"},
    {&PlgRecognitionLoaded, nullptr, nullptr},
    {&PlgHotKeysLoaded, nullptr, "MPHotKeys2"},
    {&PlgSysInfoLoaded, nullptr, "MPSystemInfo2"},
    {&PlgSoundsLoaded, nullptr, "MPSounds2"},
    {nullptr, nullptr, "MPRemoteControl2"},
    {&PlgLoggingLoaded, nullptr, "MPLogging1"},
    {&PlgCheatsLoaded, nullptr, nullptr},
    {&PlgMalMessagesLoaded, nullptr, "MalMessages1"},
    {&PlgTwitterLoaded, nullptr, "MPTwitter"},
    {nullptr, &TagsEditorLoaded, nullptr},
    {nullptr, &SeasonBrowserLoaded, nullptr},
    {nullptr, &FileFolderToolsLoaded, nullptr},
};

// Example: an id of 138 (0x80 | PlugTorrents) masks to 10 and finds the torrents entry. Masked
// indexes from 27 to 127 lie past the table and give nullptr.
const PluginInfo* info(Plugins id) {
    const int i = PluginIndex(id);
    return i < PluginCount ? &kPlugins[i] : nullptr;
}

} // namespace

// Null for window plug-ins, the remote control and ids past the table; callers that dereference
// must rule these out first.
bool* PluginLoadedFlag(Plugins id) {
    const PluginInfo* p = info(id);
    return p ? p->loaded : nullptr;
}

int* PluginShownFlag(Plugins id) {
    const PluginInfo* p = info(id);
    return p ? p->shown : nullptr;
}

const char* PluginMenuItemName(Plugins id) {
    const PluginInfo* p = info(id);
    return p ? p->menuItem : nullptr;
}
