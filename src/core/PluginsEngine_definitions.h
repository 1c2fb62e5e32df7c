#pragma once
// Plug-in ids, the event codes of the bus, and the global instance pointer and loaded flag of
// every plug-in. Class plug-ins set their pointer and flag in their constructor; window plug-ins
// set their shown flag (1 while shown) in their load procedure. The flags are the engine's only
// registry: delivery goes to whoever is loaded at the moment of the call.

// Plug-in ids. Every routine that takes an id uses only its low 7 bits.
enum Plugins : int {
    PlugAnimeList = 0,
    PlugMangaList,
    PlugAnimePanels,
    PlugMangaPanels,
    PlugMALUpdates,
    PlugPlayNext,
    PlugNotifications,
    PlugNowPlaying,
    PlugNetworkPlayer,
    PlugFileProcessing,
    PlugTorrents, // 10
    PlugIRCVideo,
    PlugIRCAudio,
    PlugMSNVideo,
    PlugPHPSignature,
    PlugRecognition,
    PlugHotkeys,
    PlugSystemInfo,
    PlugSounds,
    PlugRemoteControl,
    PlugLogging, // 20
    PlugCheats,
    PlugMalMessages,
    PlugTwitter,
    NPlugTagsEditor,
    NPlugSeasonBrowser,
    NPlugFileFolderTools, // 26
};

constexpr int PluginCount = 27;

// The id as the engine reads it: the low 7 bits.
constexpr int PluginIndex(int id) { return id & 0x7F; }

// Event codes. Arguments not named by an event's sender are 0 or empty.
constexpr int EvLoggingOff = 2025;
constexpr int EvLoggedOff = 2026;
constexpr int EvCheckingService = 2027;
constexpr int EvServiceOnline = 2028;
constexpr int EvLoggingIn = 2029;
constexpr int EvLoggedIn = 2030;
constexpr int EvAppInitialized = 2031;
constexpr int EvLoginStateCheck = 2032;

constexpr int EvNetworkError = 3025;
constexpr int EvLoginFailed = 3026;
constexpr int EvNewVersionAvailable = 3027;
constexpr int EvServiceDisabled = 3028;
constexpr int EvTorrentFeedError = 3029;

constexpr int EvSettingsSaved = 4025;

constexpr int EvMediaDetected = 5025;
constexpr int EvNoMedia = 5026;
constexpr int EvMediaNotRecognised = 5027;
constexpr int EvMediaClosed = 5028;
constexpr int EvMatchFound = 5029;
constexpr int EvMediaNotInList = 5031;
constexpr int EvForceMediaCheck = 5032;

constexpr int EvAddAnimeRequest = 6025;
constexpr int EvAnimeAdded = 6026;
constexpr int EvDeleteAnimeRequest = 6027;
constexpr int EvAnimeDeleted = 6028;
constexpr int EvAnimeDataWindowOpen = 6030;
constexpr int EvAnimeDataWindowClose = 6031;
constexpr int EvEpisodeUpdated = 6032;
constexpr int EvScoreUpdated = 6033;
constexpr int EvStatusUpdated = 6034;
constexpr int EvStartDateUpdated = 6035;
constexpr int EvFinishDateUpdated = 6036;
constexpr int EvTagsUpdated = 6037;
constexpr int EvUpdateEpisodeRequest = 6038;
constexpr int EvUpdateScoreRequest = 6039;
constexpr int EvUpdateStatusRequest = 6040;
constexpr int EvUpdateStartDateRequest = 6041;
constexpr int EvUpdateFinishDateRequest = 6042;
constexpr int EvUpdateTagsRequest = 6044;
constexpr int EvUpdateScheduled = 6045;
constexpr int EvCancelScheduledUpdate = 6046;
constexpr int EvForceUpdateNow = 6047;
constexpr int EvUpdateFailed = 6048;
constexpr int EvTagsUpdateFailed = 6049;
constexpr int EvForumCommentsRequest = 6050;
constexpr int EvAnimeListLoading = 6051;
constexpr int EvAnimeListParsed = 6052;
constexpr int EvAnimeListRefreshRequest = 6053;
constexpr int EvAiringTimesUpdated = 6054;
constexpr int EvAnimePanelsRendered = 6055;
constexpr int EvBookmarkAdded = 6058;
constexpr int EvBookmarkDeleted = 6059;
constexpr int EvLivePlayGathered = 6060;
constexpr int EvFullMediaLoaded = 6062;
constexpr int EvNewChatters = 6063;
constexpr int EvNameOverrideChanged = 6064;

// Whether `ev` is the result event of a changed field of an anime entry (episode, score, status,
// start or finish date, tags): sent once the service accepted the change, or by an offline edit.
// The list, its pages and the taskbar react to these alike.
constexpr bool IsAnimeFieldUpdated(int ev) {
    switch (ev) {
    case EvEpisodeUpdated:
    case EvScoreUpdated:
    case EvStatusUpdated:
    case EvStartDateUpdated:
    case EvFinishDateUpdated:
    case EvTagsUpdated:
        return true;
    default:
        return false;
    }
}

constexpr int EvAddMangaRequest = 7025;
constexpr int EvMangaAdded = 7026;
constexpr int EvDeleteMangaRequest = 7027;
constexpr int EvMangaDeleted = 7028;
constexpr int EvMangaRemoved = 7029;
constexpr int EvVolumeUpdated = 7030;
constexpr int EvChapterUpdated = 7031;
constexpr int EvMangaScoreUpdated = 7032;
constexpr int EvMangaStatusUpdated = 7033;
constexpr int EvMangaStartDateUpdated = 7034;
constexpr int EvMangaFinishDateUpdated = 7035;
constexpr int EvRereadingStatusUpdated = 7036;
constexpr int EvMangaTagsUpdated = 7037;
constexpr int EvUpdateVolumeRequest = 7038;
constexpr int EvUpdateChapterRequest = 7039;
constexpr int EvUpdateMangaScoreRequest = 7040;
constexpr int EvUpdateMangaStatusRequest = 7041;
constexpr int EvUpdateMangaStartDateRequest = 7042;
constexpr int EvUpdateMangaFinishDateRequest = 7043;
constexpr int EvUpdateMangaTagsRequest = 7045;
constexpr int EvMangaUpdateFailed = 7046;
constexpr int EvMangaTagsUpdateFailed = 7047;
constexpr int EvMangaListRefreshRequest = 7049;
constexpr int EvMangaListLoading = 7050;
constexpr int EvMangaListParsed = 7052;
constexpr int EvMangaPanelsRendered = 7054;

constexpr int EvIrcCopyRequest = 8028;
constexpr int EvIrcAudioCopyRequest = 8029;
constexpr int EvIrcSendRequest = 8030;
constexpr int EvIrcAudioSendRequest = 8031;
constexpr int EvIrcChatRequest = 8032;

constexpr int EvTorrentDownloaded = 11025;
constexpr int EvNewTorrents = 11026;
constexpr int EvTorrentDownloadFailed = 11027;
constexpr int EvTorrentSubsUpdated = 11028;
constexpr int EvTorrentHandedOff = 11029;

constexpr int EvPlayNextSearch = 12025;
constexpr int EvAnimeFolderFound = 12026;
constexpr int EvEpisodeLaunched = 12027;
constexpr int EvInvalidFolder = 12028;
constexpr int EvEpisodeSearchFailed = 12029;
constexpr int EvSetAnimeFolderRequest = 12030;
constexpr int EvAnimeFolderUpdated = 12031;
constexpr int EvMangaFolderUpdated = 12033;
constexpr int EvNewEpisodesScanStart = 12034;
constexpr int EvNewEpisodesFound = 12035;
constexpr int EvNewEpisodesScanDone = 12036;
constexpr int EvPlayEpisodeRequest = 12037;
constexpr int EvPlayNextRequest = 12038;
constexpr int EvSetScanMode = 12039;
constexpr int EvPlayNextRehook = 12040;

constexpr int EvThemeLoaded = 13026;
constexpr int EvThemeInstalled = 13027;
constexpr int EvThemeInstallFailed = 13028;
constexpr int EvThemeUpdateAvailable = 13029;
constexpr int EvNewThemesAvailable = 13030;

constexpr int EvFileRenamed = 14025;
constexpr int EvFileRenameFailed = 14026;
constexpr int EvFileMoved = 14027;
constexpr int EvFileMoveFailed = 14028;

constexpr int EvBusyOn = 15025;
constexpr int EvBusyOff = 15026;

constexpr int EvTwitterUpdated = 16025;
constexpr int EvTwitterSendFailed = 16026;
constexpr int EvTwitterLoginFailed = 16027;
constexpr int EvTwitterAuthRequest = 16028;
constexpr int EvTwitterLoggedIn = 16029;
constexpr int EvTwitterSendRequest = 16030;

constexpr int EvShowStatusWindow = 17025;
constexpr int EvTrayNotify = 17026;

constexpr int EvNewMalMessages = 18025;
constexpr int EvMainWindowKeyDown = 18026;
constexpr int EvMainWindowWheel = 18027;
constexpr int EvMoveAnimeFolderRequest = 18028;
constexpr int EvProxySettingsChanged = 18029;
constexpr int EvGlobalHotKey = 18031;
constexpr int SigPluginUnloaded = 18032;
constexpr int SigPluginLoaded = 18033;
constexpr int EvMessagesIconLeftClick = 18034;
constexpr int EvMessagesIconRightClick = 18035;
constexpr int EvTrayBalloonClicked = 18036;

constexpr int EvAnimeRemoved = 30120;

// Class plug-ins: instance pointer and loaded flag (True while the object exists and is active).
class TPlgAnimeList;
class TPlgMangaList;
class TPlgMALUpdates;
class TPlgPlayNext;
class TPlgNotifications;
class TPlgNowPlaying;
class TPlgNetworkPlayer;
class TPlgFileProcessing;
class TPlgTorrents;
class TPlgIRCVideo;
class TPlgIRCAudio;
class TPlgMSNVideo;
class TPlgPHPSignature;
class TPlgRecognition;
class TPlgHotKeys;
class TPlgSysInfo;
class TPlgSounds;
class TPlgLogging;
class TPlgCheats;
class TPlgMalMessages;
class TPlgTwitter;

extern TPlgAnimeList* PlgAnimeList;
extern TPlgMangaList* PlgMangaList;
extern TPlgMALUpdates* PlgMALUpdates;
extern TPlgPlayNext* PlgPlayNext;
extern TPlgNotifications* PlgNotifications;
extern TPlgNowPlaying* PlgNowPlaying;
extern TPlgNetworkPlayer* PlgNetworkPlayer;
extern TPlgFileProcessing* PlgFileProcessing;
extern TPlgTorrents* PlgTorrents;
extern TPlgIRCVideo* PlgIRCVideo;
extern TPlgIRCAudio* PlgIRCAudio;
extern TPlgMSNVideo* PlgMSNVideo;
extern TPlgPHPSignature* PlgPHPSignature;
extern TPlgRecognition* PlgRecognition;
extern TPlgHotKeys* PlgHotKeys;
extern TPlgSysInfo* PlgSysInfo;
extern TPlgSounds* PlgSounds;
extern TPlgLogging* PlgLogging;
extern TPlgCheats* PlgCheats;
extern TPlgMalMessages* PlgMalMessages;
extern TPlgTwitter* PlgTwitter;

extern bool PlgAnimeListLoaded;
extern bool PlgMangaListLoaded;
extern bool PlgMALUpdatesLoaded;
extern bool PlgPlayNextLoaded;
extern bool PlgNotificationsLoaded;
extern bool PlgNowPlayingLoaded;
extern bool PlgNetworkPlayerLoaded;
extern bool PlgFileProcessingLoaded;
extern bool PlgTorrentsLoaded;
extern bool PlgIRCVideoLoaded;
extern bool PlgIRCAudioLoaded;
extern bool PlgMSNVideoLoaded;
extern bool PlgPHPSignatureLoaded;
extern bool PlgRecognitionLoaded;
extern bool PlgHotKeysLoaded;
extern bool PlgSysInfoLoaded;
extern bool PlgSoundsLoaded;
extern bool PlgLoggingLoaded;
extern bool PlgCheatsLoaded;
extern bool PlgMalMessagesLoaded;
extern bool PlgTwitterLoaded;

// Window plug-ins: shown flag, 1 while the window is shown.
extern int AnimePanelsLoaded;
extern int MangaPanelsLoaded;
extern int TagsEditorLoaded;
extern int SeasonBrowserLoaded;
extern int FileFolderToolsLoaded;

// The loaded flag of a class plug-in, or nullptr for window plug-ins and for the remote control.
bool* PluginLoadedFlag(Plugins id);
// The shown flag of a window plug-in, or nullptr for class plug-ins.
int* PluginShownFlag(Plugins id);
// Object name of the main window's plug-in menu item of `id`, or nullptr when it has none.
const char* PluginMenuItemName(Plugins id);
