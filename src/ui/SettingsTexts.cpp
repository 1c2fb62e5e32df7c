/*
 * Holds the English wording of the settings window and answers lookups by name. It keeps a caption
 * for each edited key of the table, the window's own captions, hints and messages filed under
 * control or message names, and the items of its combo boxes. Every lookup is a linear scan of a
 * constant table with no index built. An unknown name gives an empty key caption or page heading,
 * its own name back as a window text, and an empty hint. Page headings are not stored here: they
 * are taken from the page and plug-in buttons that SettingsRules lists and flattened to one line,
 * and SettingsWindowTexts gathers all of these texts into one list.
 */
#include "ui/SettingsTexts.h"

#include <QHash>

#include "core/Settings.h"
#include "core/WindowKeys.h"
#include "ui/SettingsRules.h"

namespace {

// A key of the key table by its name, as text. The name is also used as the key's global
// variable, so a key that is misspelt here or no longer in the table does not compile: this
// table can miss a key (a test checks that every key the window shows has a caption), but never
// name one that does not exist.
#define KEY(name) (static_cast<void>(sizeof(name)), #name)

// Pairs the text form of a key name with its caption. SettingsKeyCaption returns the first pair
// whose key matches, so a key listed twice would only ever show its first caption, and a key
// listed in no pair gets an empty caption.
struct KeyCaption {
    // The key's name as KEY spells it, which is the same text as the key's global variable. It is
    // compared as Latin-1 with the name the caller passes, case and all.
    const char* key;
    const char* caption;
};

// Captions in the key table's order: what the setting does, in a few plain words.
constexpr KeyCaption kKeyCaptions[] = {
    {KEY(Opt_System_MALClientId), "Client id"},
    {KEY(Opt_System_G15x), "Use the G15 keyboard display"},
    {KEY(Opt_System_AutoLogin), "Sign in automatically at start (with the stored sign-in)"},
    {KEY(Opt_System_StartUpWindows), "Start with the desktop session"},
    {KEY(Opt_System_MinimizeStartUp), "Start minimised"},
    {KEY(Opt_System_MinimizeTray), "Minimise to the tray"},
    {KEY(Opt_System_CloseToTray), "Close button hides to the tray"},
    {KEY(Opt_System_AlwaysOnTop), "Main window always on top"},
    {KEY(Opt_System_MultipleInstances), "Allow several instances at once"},
    {KEY(Opt_System_AlternateTrayMenu), "Right-click on the tray icon opens the menu"},
    {KEY(Opt_System_DisableMenuTooltips), "No tool tips in menus"},
    {KEY(Opt_System_UseProxy), "Use a proxy"},
    {KEY(Opt_System_ProxyAddress), "Proxy server"},
    {KEY(Opt_System_ProxyPort), "Port of the proxy"},
    {KEY(Opt_System_ProxyUser), "Proxy user name"},
    {KEY(Opt_System_ProxyPass), "Proxy password"},
    {KEY(Opt_System_ProxyType), "Kind of proxy"},
    {KEY(Opt_System_LimitMemoryUsage), "Save memory (rebuild this window each time)"},
    {KEY(Opt_System_UseW7Taskbar), "Show progress on the taskbar"},
    {KEY(Opt_System_SSDSafe), "Write settings only at exit (SSD safe)"},
    {KEY(Opt_System_ScrollType), "Scroll the main window by lines"},
    {KEY(Opt_System_ScrollTypeLines), "Lines per mouse-wheel step"},
    {KEY(Opt_System_UseGzip2), "Ask torrent feeds and anime details for compressed answers"},
    {KEY(Opt_System_DisableSplash), "No splash screen at start-up"},
    {KEY(Opt_Visual_DisableFade), "No fading of this window or of status notices"},
    {KEY(Opt_Visual_DisableSystemFades), "No window fades"},
    {KEY(Opt_Visual_TrackBarMainAlpha2), "Main window opacity"},
    {KEY(Opt_Visual_RandomTheme), "Random theme at each start"},
    {KEY(Opt_Visual_DisableGradients), "No gradients in the panels"},
    {KEY(PlgOpt_AnimeList_IncludeComplete), "Show completed anime"},
    {KEY(PlgOpt_AnimeList_IncludeCurrent), "Show anime being watched"},
    {KEY(PlgOpt_AnimeList_IncludeOnHold), "Show anime on hold"},
    {KEY(PlgOpt_AnimeList_IncludePlanToWatch), "Show anime planned to watch"},
    {KEY(PlgOpt_AnimeList_IncludeDropped), "Show dropped anime"},
    {KEY(PlgOpt_MangaList_IncludeComplete), "Show completed manga"},
    {KEY(PlgOpt_MangaList_IncludeCurrent), "Show manga being read"},
    {KEY(PlgOpt_MangaList_IncludeOnHold), "Show manga on hold"},
    {KEY(PlgOpt_MangaList_IncludePlanToRead), "Show manga planned to read"},
    {KEY(PlgOpt_MangaList_IncludeDropped), "Show dropped manga"},
    {KEY(PlgOpt_AnimePanels_TrackBarAnimeAlpha2), "Anime panels opacity"},
    {KEY(PlgOpt_MALUpdates_AllowUpdateWithoutScore), "Allow completing without a score"},
    {KEY(PlgOpt_MALUpdates_CheckEpisodeRange), "Check the episode against the series' range"},
    {KEY(PlgOpt_MALUpdates_DirectUpdate), "Update at once"},
    {KEY(PlgOpt_MALUpdates_NeverUpdate), "Never update automatically"},
    {KEY(PlgOpt_MALUpdates_ScheduledUpdate), "Update after a count-down"},
    {KEY(PlgOpt_MALUpdates_SetComplete), "Mark as completed after the last episode"},
    {KEY(PlgOpt_MALUpdates_SetEndDate), "Set the finish date"},
    {KEY(PlgOpt_MALUpdates_SetStartDate), "Set the start date"},
    {KEY(PlgOpt_MALUpdates_SetWatching), "Mark as watching when an episode plays"},
    {KEY(PlgOpt_MALUpdates_SmartUpdate), "Update when the player closes"},
    {KEY(PlgOpt_MALUpdates_TrackBarUpdateDelay), "Count-down before updating"},
    {KEY(PlgOpt_MALUpdates_DisableRaws), "No updates for raw releases"},
    {KEY(PlgOpt_PlayNext_CustomPlayNextPlayer), "Play with a chosen player"},
    {KEY(PlgOpt_PlayNext_CustomPlayNextPlayerPath), "Player program"},
    {KEY(PlgOpt_PlayNext_DefaultPlayNextPlayer), "Play with the default player"},
    {KEY(PlgOpt_PlayNext_AutoSetFileFolder), "Take the anime's folder from the playing file"},
    {KEY(PlgOpt_PlayNext_FindFilesAutoCheck), "Look for new episodes regularly"},
    {KEY(PlgOpt_PlayNext_FindFilesAutoCheckTime), "Minutes between looks for new episodes"},
    {KEY(PlgOpt_PlayNext_DontPlayRaws), "Skip raw releases"},
    {KEY(PlgOpt_PlayNext_AutoFixFolder), "Update an anime's folder when it has moved"},
    {KEY(PlgOpt_PlayNext_FindFilesCheckStartUp), "Look for new episodes at start-up"},
    {KEY(PlgOpt_PlayNext_FindFilesStrictScan), "Strict search for new episodes"},
    {KEY(PlgOpt_PlayNext_SkipRootFolders), "Never take a root folder as an anime folder"},
    {KEY(PlgOpt_PlayNext_HookMouse), "Play the next episode with a mouse button"},
    {KEY(PlgOpt_Recognition_CheckCompleted), "Recognise completed anime"},
    {KEY(PlgOpt_Recognition_CheckOnHold), "Recognise anime on hold"},
    {KEY(PlgOpt_Recognition_CheckPtw), "Recognise anime planned to watch"},
    {KEY(PlgOpt_Recognition_CheckWatching), "Recognise anime being watched"},
    {KEY(PlgOpt_Recognition_RecognitionLevel), "Title matching strictness"},
    {KEY(PlgOpt_Recognition_UseOnlyMALTAGIDs), "Match only by the id tag in file names"},
    {KEY(PlgOpt_Recognition_UsePlayer), "Recognise what media players play"},
    {KEY(PlgOpt_Recognition_UseWeb), "Recognise what web browsers show"},
    {KEY(PlgOpt_Recognition_WebStreamingSite), "Streaming site"},
    {KEY(PlgOpt_Recognition_WebBrowser), "Browser to read"},
    {KEY(PlgOpt_Recognition_AutoSearch), "Search the service for unknown titles"},
    {KEY(PlgOpt_IRCVideo_IRCChangeNick), "Change my IRC nick while watching"},
    {KEY(PlgOpt_IRCVideo_IRCChangeNickEp), "Nick while watching"},
    {KEY(PlgOpt_IRCVideo_IRCDDE), "IRC client's service name"},
    {KEY(PlgOpt_IRCVideo_IRCDisableHentai), "Never announce adult titles"},
    {KEY(PlgOpt_IRCVideo_IRCMultiServer), "Send to several servers"},
    {KEY(PlgOpt_IRCVideo_IRCMultiServerCount), "Number of servers"},
    {KEY(PlgOpt_IRCVideo_IRCOnlyNewEps2), "Announce only new episodes"},
    {KEY(PlgOpt_IRCVideo_IRCOpt), "Announce automatically"},
    {KEY(PlgOpt_IRCVideo_IRCRewatching), "Word for re-watching"},
    {KEY(PlgOpt_IRCVideo_IRCString4), "Announcement"},
    {KEY(PlgOpt_IRCVideo_IRCUseMe), "Send as an action (/me)"},
    {KEY(PlgOpt_IRCVideo_IRCVideoChannels), "Channels to announce in"},
    {KEY(PlgOpt_IRCVideo_IRCWatching), "Word for watching"},
    {KEY(PlgOpt_IRCVideo_SendToAllChannels), "Send to every joined channel"},
    {KEY(PlgOpt_IRCVideo_SendToCustomChannels), "Send to these channels only"},
    {KEY(PlgOpt_IRCVideo_IRCVBroadcastDelay), "Wait before announcing"},
    {KEY(PlgOpt_IRCVideo_DontUpdateOutofRange), "No announcement for episodes out of range"},
    {KEY(PlgOpt_IRCVideo_DisableRaws), "No announcement for raw releases"},
    {KEY(PlgOpt_IRCVideo_ShowCompletedAsRewatching), "Announce completed anime as re-watching"},
    {KEY(PlgOpt_IRCMusic_IRCAudioChannels), "Channels for the music line"},
    {KEY(PlgOpt_IRCMusic_IRCDDE), "IRC client's service name"},
    {KEY(PlgOpt_IRCMusic_IRCMultiServer), "Send to several servers"},
    {KEY(PlgOpt_IRCMusic_IRCMultiServerCount), "Number of servers"},
    {KEY(PlgOpt_IRCMusic_IRCAutoSend), "Send the music line automatically"},
    {KEY(PlgOpt_IRCMusic_IRCString), "Announcement"},
    {KEY(PlgOpt_IRCMusic_IRCWinamp), "Read the music from your music player (any MPRIS player)"},
    {KEY(PlgOpt_IRCMusic_IRCLastFM), "Read the music from Last.fm"},
    {KEY(PlgOpt_IRCMusic_IRCSpotify), "Read the music from Spotify"},
    {KEY(PlgOpt_IRCMusic_SendToAllChannels), "Send to every joined channel"},
    {KEY(PlgOpt_IRCMusic_SendToCustomChannels), "Send to these channels only"},
    {KEY(PlgOpt_IRCMusic_UseMe), "Send as an action (/me)"},
    {KEY(PlgOpt_MSNVideo_MSNCustomString), "Messenger line"},
    {KEY(PlgOpt_MSNVideo_MSNDisableHentai), "Hide adult titles"},
    {KEY(PlgOpt_MSNVideo_MSNInfo), "Show what I watch in Messenger"},
    {KEY(PlgOpt_MSNVideo_MSNOnlyMatch), "Only anime found in my list"},
    {KEY(PlgOpt_PHPSignature_PHPSigCustomCode), "Send my own code"},
    {KEY(PlgOpt_PHPSignature_PHPSigCustomCodeText), "My own code"},
    {KEY(PlgOpt_PHPSignature_PHPSigURL), "Signature service address"},
    {KEY(PlgOpt_PHPSignature_UsePHPSig), "Update my signature picture"},
    {KEY(PlgOpt_PHPSignature_OnlyListMatches), "Only anime found in my list"},
    {KEY(PlgOpt_PHPSignature_DisableHentai), "Hide adult titles"},
    {KEY(PlgOpt_NetworkPlayer_TCPIPReceive), "Receive what another computer plays"},
    {KEY(PlgOpt_NetworkPlayer_TCPIPSend), "Send what this computer plays"},
    {KEY(PlgOpt_NetworkPlayer_TCPReceivePort), "Port to receive on"},
    {KEY(PlgOpt_NetworkPlayer_TCPSendHost), "Computer to send to"},
    {KEY(PlgOpt_NetworkPlayer_TCPSendPort), "Port to send to"},
    {KEY(PlgOpt_Notifications_DisableAeroLive), "No live preview in the status window"},
    {KEY(PlgOpt_Notifications_EpUpdateDoNothing), "No notice of scheduled updates"},
    {KEY(PlgOpt_Notifications_EpUpdateUseBalloon), "Notice in a tray balloon"},
    {KEY(PlgOpt_Notifications_EpUpdateUseThemedWindow), "Notice in the status window"},
    {KEY(PlgOpt_Notifications_DisableUpdateMessages), "No balloons about list updates"},
    {KEY(PlgOpt_Notifications_NotifyNewChatters), "Tell me when someone joins the chat"},
    {KEY(PlgOpt_Sounds_EnableSounds), "Play sounds"},
    {KEY(PlgOpt_Sounds_SoundVolume), "Volume"},
    {KEY(PlgOpt_Sounds_FileNotFound), "Missing file sound"},
    {KEY(PlgOpt_Sounds_MediaNotFound), "Unrecognised media sound"},
    {KEY(PlgOpt_Sounds_NetworkError), "Network error sound"},
    {KEY(PlgOpt_Sounds_NewThemeInstalled), "New theme sound"},
    {KEY(PlgOpt_Sounds_NewTorrents), "New torrents sound"},
    {KEY(PlgOpt_Sounds_StartUp), "Start-up sound"},
    {KEY(PlgOpt_Sounds_ThemeSaveError), "Theme error sound"},
    {KEY(PlgOpt_Sounds_UpdateError), "Update error sound"},
    {KEY(PlgOpt_Sounds_UpdateRequired), "New version sound"},
    {KEY(PlgOpt_Torrents_AutoDiscard), "Discard unwanted torrents"},
    {KEY(PlgOpt_Torrents_DiscardDuplicates), "Discard duplicate torrents"},
    {KEY(PlgOpt_Torrents_DisplayAllRSSfeeds), "Also list items that match no anime"},
    {KEY(PlgOpt_Torrents_EnableFilters), "Use the filters"},
    {KEY(PlgOpt_Torrents_EnableTorrentsTimer), "Check the feeds regularly"},
    {KEY(PlgOpt_Torrents_FiltersShowOnlyAiring), "List only airing anime in the filters"},
    {KEY(PlgOpt_Torrents_FiltersShowOnlyAssigned), "List only anime with a filter"},
    {KEY(PlgOpt_Torrents_FiltersDontShowCompleted), "Leave completed anime out of the filters"},
    {KEY(PlgOpt_Torrents_OnlyDownloadFromFilters), "Download only what the filters match"},
    {KEY(PlgOpt_Torrents_PreferAVI), "Prefer AVI files"},
    {KEY(PlgOpt_Torrents_PreferMKV), "Prefer MKV files"},
    {KEY(PlgOpt_Torrents_RSS_TimerIntervalMinutes), "Minutes between feed checks"},
    {KEY(PlgOpt_Torrents_RSSAnime), "Anime feed"},
    {KEY(PlgOpt_Torrents_RSSHentai), "Adult anime feed"},
    {KEY(PlgOpt_Torrents_RSSAnimeSuki), "AnimeSuki feed"},
    {KEY(PlgOpt_Torrents_RSSListCurrent), "Anime I am watching"},
    {KEY(PlgOpt_Torrents_RSSListOnHold), "Anime on hold"},
    {KEY(PlgOpt_Torrents_RSSListPlanToWatch), "Anime I plan to watch"},
    {KEY(PlgOpt_Torrents_RSSOnlyAiringAnime), "Only anime still airing"},
    {KEY(PlgOpt_Torrents_RSSNonEng), "Include non-English releases"},
    {KEY(PlgOpt_Torrents_RSSRaw), "Include raw releases"},
    {KEY(PlgOpt_Torrents_TorrentEnableDownloads), "Download torrents"},
    {KEY(PlgOpt_Torrents_TorrentEnableNotifications), "Tell me about new torrents"},
    {KEY(PlgOpt_Torrents_uTorrentGlobalFolder), "Common download folder"},
    {KEY(PlgOpt_Torrents_uTorrentPath), "qBittorrent folder (holds the qbittorrent program)"},
    {KEY(PlgOpt_Torrents_uTorrentSet), "Download with qBittorrent"},
    {KEY(PlgOpt_Torrents_uTorrentUseAnimeFolders), "Download into each anime's folder"},
    {KEY(PlgOpt_Torrents_uTorrentUseGlobalFolder), "Download into the common folder"},
    {KEY(PlgOpt_Torrents_UseGlobalFolderIfUnset), "Use the common folder for anime without a folder"},
    {KEY(PlgOpt_Torrents_GlobalDiscard), "Keep one discard list for all anime"},
    {KEY(PgOpt_Torrents_KeepTorrentsLog), "Keep the torrents log"},
    {KEY(PlgOpt_FileProcessing_MoveFileAfterWatch), "Move the file after watching"},
    {KEY(PlgOpt_FileProcessing_RenameFileAfterWatch), "Rename the file after watching"},
    {KEY(PlgOpt_FileProcessing_RenameUseOnlyTag), "Only add the id tag to the name"},
    {KEY(PlgOpt_FileProcessing_RenameUsePattern), "Rename by the pattern"},
    {KEY(PlgOpt_FileProcessing_RenameFilePattern), "Name pattern"},
    {KEY(PlgOpt_FileProcessing_LookForTheFile), "Look for the played file"},
    {KEY(PlgOpt_HotKeys_Enable), "Use the hot key"},
    {KEY(PlgOpt_HotKeys_SysWidePNShortCut), "Play the next episode from any program"},
    {KEY(PlgOpt_HotKeys_PlayNext_Key), "Key"},
    {KEY(PlgOpt_HotKeys_PlayNext_Ctrl), "Modifier keys"},
    {KEY(PlgOpt_HotKeys_SysWidePNShortCutIncludeWinKey), "Add the Super (Windows) key"},
    {KEY(PlgOpt_SysInfo_IRCDDE), "IRC client's service name"},
    {KEY(PlgOpt_SysInfo_IRCString2), "Announcement"},
    {KEY(PlgOpt_NowPlaying_EnableDeriRuzar), "Full background picture in the now-playing window"},
    {KEY(PlgOpt_NowPlaying_DisableExtendedInfo), "Do not fetch extended information"},
    {KEY(PlgOpt_NowPlaying_PopWindow), "Pop up the now-playing window"},
    {KEY(PlgOpt_Twitter_ConsumerKey), "API key (consumer key) of your Twitter app"},
    {KEY(PlgOpt_Twitter_ConsumerSecret), "API key secret (consumer secret)"},
    {KEY(PlgOpt_Twitter_SendNowPlaying), "Tweet what I watch"},
    {KEY(PlgOpt_Twitter_SendEpUpdates), "Tweet episode updates"},
    {KEY(PlgOpt_Twitter_SendComplete), "Tweet completed series"},
    {KEY(PlgOpt_Twitter_SendDroppedDeleted), "Tweet dropped and deleted series"},
    {KEY(PlgOpt_Twitter_SendOlderEp), "Tweet older episodes too"},
    {KEY(PlgOpt_Twitter_SendAdd), "Tweet series added to my list"},
    {KEY(PlgOpt_Twitter_SendAnyMedia), "Tweet media not in my list"},
    {KEY(PlgOpt_Twitter_Anime), "Tweet about anime"},
    {KEY(PlgOpt_Twitter_Manga), "Tweet about manga"},
    {KEY(PlgOpt_Twitter_IncludeAd), "Add the program's hashtag (#Sorvane)"},
};

#undef KEY

// One named text of the window. An entry can carry a caption, a hint or both: "ButtonApply" has
// both, "Button3" has only a caption, and "PluginButton" and "ListBox2" have only a hint.
// windowText returns the first entry with a given name.
struct WindowText {
    const char* name; // the control's object name, or the name a message is filed under
    // A null text makes SettingsTextChars and SettingsText answer with the name itself, so asking
    // a hint-only entry for its caption yields its name.
    const char* text; // its caption or the message
    // A null hint reads as the empty string through SettingsHintChars and SettingsHint, and
    // SettingsWindowTexts skips it.
    const char* hint; // its hint, when it has one
};

// The window's own texts, grouped as the window shows them.
constexpr WindowText kWindowTexts[] = {
    // The window, its page buttons and its bottom row.
    {"SettingsWindow", "Sorvane Settings", nullptr},
    {"ButtonSystem", "System", "System Settings"},
    {"ButtonVisual", "Visual", "Visual Settings"},
    {"ButtonPlugins", "Plugins", "Enable and Configure Plugins"},
    {"ButtonMALUpdates", "MAL\nUpdates", "Setup how episodes and other data is updated in MAL"},
    {"ButtonRecognition", "Anime\nRecognition",
     "Setup players, web streaming sites, and recognition options."},
    {"ButtonPlayNext", "PlayNext &&\nFolders",
     "Setup the folders associations to your Anime list, the player for PlayNext, and scanning for new "
     "episodes in your hard disks."},
    {"ButtonNowPlaying", "NowPlaying",
     "Setup various options about what's displayed and notified while you watching Anime"},
    {"ButtonNotifications", "Notifications", "Displays messages about updates, errors, etc.."},
    {"ButtonWizard", "Settings Wizard", nullptr},
    {"SpeedButton14", "Cancel", nullptr},
    {"ButtonApply", "Apply", "Apply Settings"},
    {"CloseButton", "Save", "Apply Settings and Close"},
    // The one page no button opens.
    {"RemoteControlGroup", "Remote Control", nullptr},

    // The Plugins page.
    {"PluginsNote", "Left-click a plugin to switch it on or off; right-click it to set it up.", nullptr},
    {"PlugButtonAnimeList", "Anime List", nullptr},
    {"PlugButtonMangaList", "Manga List", nullptr},
    {"PlugButtonNetworkPlayer", "Network Player", nullptr},
    {"PlugButtonFileProcessing", "File Processing", nullptr},
    {"PlugButtonTorrents", "Torrents", nullptr},
    {"PlugButtonIRCVideo", "IRC Video", nullptr},
    {"PlugButtonIRCAudio", "IRC Audio", nullptr},
    {"PlugButtonMSNVideo", "MSN Video", nullptr},
    {"PlugButtonPHPSignature", "PHP Signature", nullptr},
    {"PlugButtonHotKeys", "Hot-Keys", nullptr},
    {"PlugButtonSysInfo", "System Info", nullptr},
    {"PlugButtonSounds", "Sounds", nullptr},
    {"PlugButtonLogging", "Logging", nullptr},
    {"PlugButtonMalMessages", "Mal Messages", nullptr},
    {"PlugButtonTwitterUpdates", "Twitter Updates", nullptr},
    {"PluginButton", nullptr, "Left-click: enable or disable. Right-click: settings."},

    // Template presets.
    {"Button9", "Preset 1", nullptr},
    {"Button10", "Preset 2", nullptr},
    {"Button11", "Preset 3", nullptr},
    {"Button4", "Preset", nullptr},
    {"Button8", "Preset", nullptr},
    {"SpeedButton9", "Default text", nullptr},
    {"SpeedButton23", "Default pattern", nullptr},

    // The announcement style builder.
    {"ListBox2", nullptr, "Double-click to remove"},
    {"IrcStyles", "Style", nullptr},
    {"ircvstyle1", "Style 1", nullptr},
    {"ircvstyle2", "Style 2", nullptr},
    {"ircvstyle3", "Style 3", nullptr},
    {"SpeedButton15", "Use style 1", nullptr},
    {"SpeedButton16", "Use style 2", nullptr},
    {"SpeedButton17", "Use style 3", nullptr},
    {"Button3", "Build and Set", nullptr},

    // The IRC client's service name and the connection tests.
    {"Button12", "Auto-detect", nullptr},
    {"Button13", "Auto-detect", nullptr},
    {"Button14", "Auto-detect", nullptr},
    {"Button5", "Test", nullptr},
    {"Button6", "Test", nullptr},
    {"Button7", "Test", nullptr},
    {"NoIrcClientRunning", "No IRC client is running (mIRC, HexChat or WeeChat)", nullptr},
    {"AutoSettingFailed", "auto-setting failed", nullptr},
    {"IrcLinkMissing", "The IRC client link is not available.", nullptr},

    // Recognition.
    {"ListBox4", nullptr, "Don't enable more than 1 unless necessary (for better performance)"},
    {"SelectWmp12", "For Windows 7 you must select WMP12", nullptr},
    {"SpeedButton20", "Up", nullptr},
    {"SpeedButton22", "Down", nullptr},

    // Play-next.
    {"SpeedButton4", "Add", nullptr},
    {"PickRootFolder", "Pick a root Anime folder. Sub-folders are already included", nullptr},
    {"SpeedButton6", "Remove", nullptr},
    {"SpeedButton18", "Up", nullptr},
    {"SpeedButton19", "Down", nullptr},
    {"SpeedButton27", "Choose player...", nullptr},
    {"ChoosePlayer", "Choose the player", nullptr},

    // Torrents.
    {"SpeedButton5", "Browse global folder", nullptr},
    {"PickFolder", "Pick a folder", nullptr},
    {"SpeedButton21", "Browse client folder", nullptr},
    {"PickClientFolder", "Browse to the folder where qBittorrent is located", nullptr},
    {"SpeedButton24", "Add filter", nullptr},
    {"AddFilter", "Add a filter", nullptr},
    {"AddFilterText",
     "Add single word filters to automatically discard globally. Example: XviD, LQ, avi.. (one at a time)",
     nullptr},
    {"SpeedButton25", "Remove filter", nullptr},
    {"TorrentButtonRemoveDownloaded", "Remove", nullptr},
    {"TorrentButtonClearDownloaded", "Clear", nullptr},
    {"SubsColumnId", "ID", nullptr},
    {"SubsColumnName", "Name", nullptr},
    {"SubsColumnType", "Type", nullptr},
    {"SubsColumnGroup", "Subs Group", nullptr},
    {"SubsColumnExtra", "Extra (+) filter", nullptr},
    {"SubsColumnDiscard", "Discard (-) filter", nullptr},
    {"AskSubsGroup", "Anime Subs (or misc words).", nullptr},
    {"AskSubsGroupText",
     "Enter the name of (only) 1 fansub group. This will discard any other subs for this Anime. Use [ ] for "
     "better accuracy, example: [eclipse]",
     nullptr},
    {"AskExtraFilters", "Optional: Extra Filters.", nullptr},
    {"AskExtraFiltersText",
     "Enter some more filters to include in the search, like H264, HD, 1280, etc. Example: h264 mkv (ALL "
     "should be found to match)",
     nullptr},
    {"AskExcludeFilters", "Optional: Exclude Filters.", nullptr},
    {"AskExcludeFiltersText",
     "Enter some filters to discard torrents you don't want downloaded, like certain groups or filetypes. "
     "Example: [aero] LQ XviD (you don't want ANY of those)",
     nullptr},
    {"SubsUpdateFailed", "Subs update failed", nullptr},
    {"TorrentsDisabled", "Torrents plugin is disabled", nullptr},
    {"Button1", "Clear all filters", nullptr},
    {"ClearAllFilters", "Warning! This will clear all your filters", nullptr},

    // Sounds.
    {"SoundsButtonNetwork", "Test the network error sound", nullptr},
    {"SoundsButtonTorrents", "Test the new torrents sound", nullptr},
    {"SoundsButtonUpdateError", "Test the update error sound", nullptr},
    {"SoundsButtonUpdateRequired", "Test the new version sound", nullptr},
    {"SoundsButtonFileError", "Test the missing file sound", nullptr},
    {"SoundsButtonStartUp", "Test the start-up sound", nullptr},
    {"SoundsButtonThemeError", "Test the theme error sound", nullptr},
    {"SoundsButtonNewTheme", "Test the new theme sound", nullptr},
    {"SoundsButtonMediaNotFound", "Test the unrecognised media sound", nullptr},
    {"SoundsDisabled", "Sounds plugin is disabled", nullptr},
    {"SpeedButton3", "Open the Sounds folder", nullptr},
    {"SoundsFolderDisabled", "Sounds Plugin is disabled", nullptr},

    // Twitter.
    {"Button15", "Sign in to Twitter", nullptr},
    {"EnablePluginFirst", "Enable plugin first", nullptr},
    {"StoredSecret", "A secret is stored: type here only to replace it", nullptr},

    // The remote-control page.
    {"PS3BDRemote", "Use the PS3 Blu-ray remote", nullptr},
    {"PS3EnterPlayNext", "ENTER on the remote plays the next episode", nullptr},
    {"Ps3DemoMode", "Test", nullptr},
    {"Ps3Idle", "Idle.", nullptr},
    {"Ps3Waiting", "Waiting.. press ENTER on the PS3 remote", nullptr},

    // Links.
    {"Label10", "Help", nullptr},
    {"Label43", "Help", nullptr},
    {"Label76", "Help", nullptr},
    {"Label51", "File processing help", nullptr},
    {"Label7", "Get themes", nullptr},
    {"Label53", "File/Folder tools", nullptr},
    {"Button2", "File/Folder tools", nullptr},

    // Manage Settings, on the system page.
    {"GroupBox2", "Manage Settings", nullptr},
    {"SpeedButton2", "Export", nullptr},
    {"SpeedButton7", "Import", nullptr},
    {"SpeedButton8", "Reset All", "Reset all the Sorvane settings, including your password"},
    {"ResetToolFailed", "The reset tool could not be started: ", nullptr},

    // The account box, on the system page and the setup wizard's account page.
    {"AccountGroup", "Account", nullptr},
    {"AccountNeedsClientId",
     "To sign in, this program needs a client id from MyAnimeList: register one on the service's API "
     "page with the redirect address below, then enter its client id here.", nullptr},
    {"AccountOwnClientId", "A client id is set. To use another one, register it with the redirect address below.",
     nullptr},
    {"AccountClientIdFromEnv", "The client id the program was started with is used instead of this field.",
     nullptr},
    {"AccountRedirect", "Redirect address to register:", nullptr},
    {"AccountApiPage", "Open the service's API page", nullptr},
    {"AccountSignIn", "&Sign in", "Sign in to MyAnimeList in your web browser"},
    {"AccountSigningIn", "Signing in...", nullptr},
    {"AccountWaitingForBrowser", "Allow the sign-in in your web browser; this line then says what came.", nullptr},
    {"AccountWaitingNote", "Allow the sign-in in your web browser: the program waits for its answer.", nullptr},
    {"AccountNoBrowser",
     "No web browser could be opened. To sign in, open this address in a web browser on this computer.", nullptr},
    {"AccountAddress", "Sign-in address", nullptr},
    {"AccountCopyAddress", "Cop&y", "Copy the sign-in address, to paste it into a web browser"},
    {"AccountSignedIn", "Signed in as %1.", nullptr},
    {"AccountSignedInNoName", "Signed in.", nullptr},
    {"AccountAnimeCame", "Anime list: %1.", nullptr},
    {"AccountMangaCame", "Manga list: %1.", nullptr},
    {"AccountOneEntry", "1 entry", nullptr},
    {"AccountEntries", "%1 entries", nullptr},
    {"AccountSignInFailed", "Sign-in failed: %1", nullptr},
    {"AccountLoadFailed", "Then loading failed: %1", nullptr},
    {"AccountNoClientId", "no client id is set: enter the one you registered in the \"%1\" field above.", nullptr},
    {"AccountNoBrowserAnswer",
     "no answer came from your web browser in time. Check that it opened the service's sign-in page (your "
     "connection, a proxy) and that you allowed the sign-in there, then press Sign in again.", nullptr},
    {"AccountExpired", "your sign-in has expired: press Sign in to renew it.", nullptr},
    {"AccountBusy", "the program is busy; press Sign in again in a moment.", nullptr},
    // The setup wizard's pages that cannot be used here: the line under the page's title.
    {"WizardNoOlderSettings",
     "Older versions kept their settings in the Windows registry, which this system does not have: there is "
     "nothing to import.", nullptr},
    {"WizardPrivacyUnused",
     "This version sends nobody what you watch or your system's version: these choices do nothing here.", nullptr},
    {"WizardNoMessenger",
     "The playing title goes to MSN Messenger on Windows, which does not run on this system.", nullptr},
};

// The choices of the sound combo boxes: no sound, the built-in sounds, the custom file.
const QStringList kSoundChoices = {
    "No sound", "AUUU",
    "AUUU2",    "IAAAHH",
    "URUSAI",   "URUSAI1",
    "DAME",     "ERROR",
    "ERROR2",   "ERROR3",
    "ERROR4",   "ERROR5",
    "ERROR6",   "GOMENNASAI",
    "KOREDEII", "MISC1",
    "MISC2",    "NANI",
    "POIPOI",   "PYON",
    "TAIHEN",   "Custom file (Sounds folder)",
};

// The items of the combo boxes, by control, in the order of the values they stand for.
const QHash<QString, QStringList>& comboItems() {
    // Built once, on the first call, as a function-local static, which the language initialises
    // exactly once even when several threads call at the same time. The keys are control object
    // names, not key names. An item's position is the integer a Combo control stores: for
    // "Options_System_ProxyType", index 0 is "HTTP" and index 3 is "SOCKS 5". The nine sound
    // combos share the 22 entries of kSoundChoices: index 0 is no sound, indices 1 to 20 are the
    // built-in sounds, and index 21 is the custom file.
    static const QHash<QString, QStringList> items = {
        {"Options_System_ProxyType", {"HTTP", "SOCKS 4", "SOCKS 4A", "SOCKS 5"}},
        {"PluginOptions_Recognition_WebStreamingSite",
         {"Crunchyroll", "Veoh", "YouTube", "Watch Anime Online"}},
        {"PluginOptions_Recognition_WebBrowser", {"Firefox", "Chrome", "IE", "Opera", "Safari", "Luna"}},
        {"PluginOptions_HotKeys_PlayNext_Ctrl",
         {"None", "Alt", "Ctrl", "Shift", "Ctrl + Alt", "Ctrl + Shift", "Alt + Shift", "Ctrl + Alt + Shift"}},
        {"PluginOptions_Sounds_FileNotFound", kSoundChoices},
        {"PluginOptions_Sounds_MediaNotFound", kSoundChoices},
        {"PluginOptions_Sounds_NetworkError", kSoundChoices},
        {"PluginOptions_Sounds_NewThemeInstalled", kSoundChoices},
        {"PluginOptions_Sounds_NewTorrents", kSoundChoices},
        {"PluginOptions_Sounds_StartUp", kSoundChoices},
        {"PluginOptions_Sounds_ThemeLoadError", kSoundChoices},
        {"PluginOptions_Sounds_UpdateError", kSoundChoices},
        {"PluginOptions_Sounds_UpdateRequired", kSoundChoices},
    };
    // The reference stays valid for the rest of the program, since it names the static hash and
    // not a copy.
    return items;
}

// Finds the window text filed under name by comparing C strings byte for byte with qstrcmp. Each
// call scans kWindowTexts from the top, and the first entry with that name wins.
const WindowText* windowText(const char* name) {
    for (const WindowText& t : kWindowTexts)
        if (qstrcmp(t.name, name) == 0) return &t;
    // Null when no entry has the name. SettingsTextChars and SettingsHintChars each turn this into
    // their own fallback, so the two answer an unknown name differently.
    return nullptr;
}

// What a button's caption shows, on one line: its line breaks become blanks, its access-key
// markers go ("&&", a literal "&" on a button, becomes "&").
QString oneLine(const char* caption) {
    // CaptionShownText gives the caption as the button shows it. By the comment above, "&&"
    // shrinks to "&", so a caption such as "PlayNext &&\nFolders" becomes "PlayNext &\nFolders"
    // here and "PlayNext & Folders" after the next line.
    QString text = CaptionShownText(QString::fromUtf8(caption));
    // A line break stacks a caption on a two-line button, but a heading is one line:
    // "MAL\nUpdates" reads "MAL Updates".
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

// The caption of a key, found by an exact, case-sensitive match of its name against the table in
// table order. Several keys share one caption, for example the three "IRC client's service name"
// keys, so a caption does not identify its key.
QString SettingsKeyCaption(const QString& key) {
    // Comparing the QString with a QLatin1String view of each entry avoids building a QString for
    // every entry scanned.
    for (const KeyCaption& c : kKeyCaptions)
        if (key == QLatin1String(c.key)) return QString::fromUtf8(c.caption);
    // An empty QString for a key no pair names. Every caption in the table has text, so an empty
    // result always means the key is missing here.
    return {};
}

// The heading of a page group is the caption of the page button that opens it, else that of the
// plug-in button whose page it is, else the remote-control page's own text. Page buttons are asked
// first, so a page named in both lists takes the page button's caption.
QString SettingsPageHeading(const QString& page) {
    // The match is exact and case-sensitive against the page group name each button carries;
    // oneLine then flattens the button's caption into a heading.
    for (const SettingsPageButton& b : SettingsPageButtons())
        if (page == QLatin1String(b.page)) return oneLine(b.caption);
    // A plug-in button opens the page of its plug-in's settings, and its caption stands as that
    // page's heading.
    for (const PluginButtonRow& r : PluginButtonRows())
        if (page == QLatin1String(r.page)) return oneLine(r.caption);
    // The one page no button opens: the settings of a plug-in this program does not have.
    if (page == QLatin1String("RemoteControlGroup")) return SettingsText("RemoteControlGroup");
    // Any other page name, an empty one included, gets an empty heading.
    return {};
}

// The caption or message filed under name, as a C string. The fallback is the name itself:
// "Button3" gives "Build and Set", while an unknown "Foo" and the hint-only "PluginButton" both
// come back unchanged, so a missing text shows as its name rather than as a blank. The returned
// pointer points either into the constant table or at the caller's own name, and in the second
// case it lives only as long as that name does.
const char* SettingsTextChars(const char* name) {
    // A missing entry and an entry with a null text both take the fallback path.
    const WindowText* t = windowText(name);
    // Only a null text falls back. An entry whose text was the empty string would be returned as
    // it is.
    return t && t->text ? t->text : name;
}

// The same lookup as SettingsTextChars, decoded from UTF-8 into a QString, so the fallback name
// comes back as a QString as well.
QString SettingsText(const char* name) {
    return QString::fromUtf8(SettingsTextChars(name));
}

// The hint filed under name, or an empty string literal when the name is unknown or its entry has
// no hint, so the result is never null: "ButtonApply" gives "Apply Settings" and "Button3" gives
// "".
const char* SettingsHintChars(const char* name) {
    // Unlike a caption, a missing hint never falls back to the name, since a name shown as a tool
    // tip would read as noise.
    const WindowText* t = windowText(name);
    return t && t->hint ? t->hint : "";
}

// The same lookup as SettingsHintChars, decoded from UTF-8; a missing hint gives an empty QString.
QString SettingsHint(const char* name) {
    return QString::fromUtf8(SettingsHintChars(name));
}

// The items of a combo box by control name, in the order of the values they stand for.
// QHash::value returns an empty list for a control with no items and does not add that control to
// the hash.
QStringList SettingsComboTexts(const QString& control) {
    return comboItems().value(control);
}

// Every text the window can show, in one list: combo items, key captions, page headings, then
// window texts with their hints. Nothing is deduplicated. The 22 sound choices come once for each
// of the nine sound combos, a caption shared by several keys comes once per key, and a text filed
// under two names comes twice.
QStringList SettingsWindowTexts() {
    QStringList texts;
    // The combo part follows QHash's iteration order, which is not the order of the initialiser
    // above and is not to be relied on. Only the later parts keep their tables' order.
    for (const QStringList& items : comboItems())
        texts << items;
    // The key captions, in the key table's order, each decoded from UTF-8.
    for (const KeyCaption& c : kKeyCaptions)
        texts << QString::fromUtf8(c.caption);
    // One heading per page, in the window's page order. A page that neither a button nor the
    // remote-control rule names adds an empty string.
    for (const QString& page : SettingsPages())
        texts << SettingsPageHeading(page);
    // The window texts, in table order, with each entry's text before its hint.
    for (const WindowText& t : kWindowTexts) {
        // Null fields are skipped, so a hint-only entry adds just its hint. Nothing falls back to
        // its name here, unlike SettingsText.
        if (t.text) texts << QString::fromUtf8(t.text);
        if (t.hint) texts << QString::fromUtf8(t.hint);
    }
    // Built afresh on each call, so each call rescans every table and rebuilds every heading.
    return texts;
}
