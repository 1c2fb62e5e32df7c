// The key table and the defaults it gives.
#include <gtest/gtest.h>

#include <QSet>

#include "core/Settings.h"

namespace {

// SetDefaults must write every value itself: the scroll lines and a panel are zeroed, the theme
// cleared and two lists filled first, so a check can only pass if SetDefaults sets the value or
// empties the list, not if it leaves what was there.
TEST(SettingsKeys, FreshProfileDefaults) {
    PlugPanelAnimeList = 0;
    Opt_System_ScrollTypeLines = 0;
    ThemeStore.clear();
    PlgAnimeListBookmarks = QStringList{"x"};
    ThemesList = QStringList{"t"};
    SetDefaults();

    // Anime list, manga list, sounds and messages on; the optional plug-ins off; the remote
    // control's stored value -1.
    const struct {
        const char* name;
        int value;
        int expected;
    } panels[] = {
        {"AnimeList", PlugPanelAnimeList, 1},   {"MangaList2", PlugPanelMangaList2, 1},
        {"Sounds", PlugPanelSounds, 1},         {"MalMessages", PlugPanelMalMessages, 1},
        {"FileProcessing", PlugPanelFileProcessing, 0}, {"HotKeys", PlugPanelHotKeys, 0},
        {"IRCAudio", PlugPanelIRCAudio, 0},     {"IRCVideo", PlugPanelIRCVideo, 0},
        {"Logging", PlugPanelLogging, 0},       {"MSNVideo", PlugPanelMSNVideo, 0},
        {"NetworkPlayer", PlugPanelNetworkPlayer, 0}, {"PHPSignature", PlugPanelPHPSignature, 0},
        {"SystemInfo", PlugPanelSystemInfo, 0}, {"Torrents", PlugPanelTorrents, 0},
        {"Twitter", PlugPanelTwitter, 0},       {"RemoteControl", PlugPanelRemoteControl, -1},
    };
    // The panel values are copied into the table when it is built, after SetDefaults ran; the
    // streamed name labels a failing row, since the two numbers alone would not say which panel it
    // was.
    for (const auto& p : panels)
        EXPECT_EQ(p.value, p.expected) << "PlugPanel" << p.name;

    EXPECT_EQ(ThemeStore, "No Theme");
    EXPECT_EQ(Opt_System_ScrollTypeLines, 5);
    EXPECT_TRUE(Opt_System_AdvancedMode);
    EXPECT_TRUE(Opt_System_UseW7Taskbar);
    EXPECT_FALSE(Opt_System_SSDSafe);
    EXPECT_EQ(Opt_System_ReLoginThrottle, "1,3,5,10");
    EXPECT_EQ(Sys_AccTokenExpires, 0);
    EXPECT_EQ(PlgOpt_Sounds_SoundVolume, 7500);
    EXPECT_EQ(PlgOpt_NetworkPlayer_TCPSendHost, "127.0.0.1");
    EXPECT_EQ(PlgOpt_FileProcessing_RenameFilePattern, "[%FANSUB%] %NAME% - %EP% %MALTAG%");
    // Both lists were filled before SetDefaults, so an empty list here shows that SetDefaults
    // clears them rather than leaving them alone.
    EXPECT_TRUE(PlgAnimeListBookmarks.isEmpty());
    EXPECT_TRUE(ThemesList.isEmpty());
}

// The IRC templates must hold raw control characters: code 3 starts a colour and takes the digits
// after it, as in "4" or "7,1", and code 2 switches bold.
TEST(SettingsKeys, IrcTemplatesCarryTheirControlCharacters) {
    SetDefaults();
    // Built from their numbers because these characters cannot be typed plainly into the expected
    // texts.
    const QChar colour(3), bold(2);
    // Only the start and the end of this template are pinned, so its middle may change without
    // failing the test.
    EXPECT_TRUE(PlgOpt_IRCVideo_IRCString4.startsWith(colour + QString("4 %WATCHING%") + colour + "12 %ANIME%"));
    EXPECT_TRUE(PlgOpt_IRCVideo_IRCString4.endsWith(colour + QString("2") + bold + " %SORV%"));
    // The music template is compared whole, so any change to a colour number, a placeholder or a
    // space fails here.
    EXPECT_EQ(PlgOpt_IRCMusic_IRCString,
              colour + QString("7,1\u00AB\u00AB %LISTENING%") + colour + "11,01 %SONG% " + colour + "7,1::" + colour +
                  "11,01[%PLAYER%] " + colour + "7,1:: %URL% " + colour + "4,1\u00A6" + colour + "10,1" + bold +
                  " %SORV% " + colour + "7,1\u00BB\u00BB");
    EXPECT_TRUE(PlgOpt_SysInfo_IRCString2.startsWith(colour + QString("12\u00A6") + colour + "6 " + colour + "7,1\u00AB\u00AB" +
                                                     bold + colour + "7,1 SysInfo: "));
    // The template ends with three colour codes in a row, then bold, then a colour "9,1" before
    // the %SORV% placeholder.
    EXPECT_TRUE(PlgOpt_SysInfo_IRCString2.endsWith(QString(colour) + colour + colour + bold + colour + "9,1%SORV%"));
}

TEST(SettingsKeys, KeyNamesAreUniqueIgnoringCase) {
    // The loader finds a key's tag ignoring case, so two names differing only in case would
    // read each other's values.
    QSet<QString> names;
    QSet<QString> sections;
    // The key table is a contiguous array walked by pointer, from SettingKeysBegin up to, but not
    // including, SettingKeysEnd.
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        // Lower-casing folds names such as "Sys_Language" and "SYS_LANGUAGE" into one entry, so
        // they count as duplicates.
        const QString name = QString::fromLatin1(k->name).toLower();
        // Section names and key names go into separate sets, so a section may share a name with a
        // key without failing.
        auto& set = k->type == SettingType::Section ? sections : names;
        EXPECT_FALSE(set.contains(name)) << k->name;
        set.insert(name);
    }
}

} // namespace

namespace {

// SettingControlName maps a key to its control in the window: Opt_ becomes Options_, PlgOpt_
// becomes PluginOptions_ and Sys_ becomes System_, while PgOpt_ and PlugPanel names come back
// unchanged.
TEST(SettingsKeys, SettingsWindowBinding) {
    const QList<QPair<const char*, QString>> names = {
        {"Opt_System_CloseToTray", "Options_System_CloseToTray"},
        {"PlgOpt_Recognition_RecognitionLevel", "PluginOptions_Recognition_RecognitionLevel"},
        {"Sys_Language", "System_Language"},
        {"PgOpt_Torrents_KeepTorrentsLog", "PgOpt_Torrents_KeepTorrentsLog"},
        {"PlugPanelSounds", "PlugPanelSounds"},
    };
    for (const auto& [key, control] : names)
        EXPECT_EQ(SettingControlName(key), control) << key;

    // The keys that only their owners write never appear in the window.
    QStringList notShown;
    // Sections never count here; only keys whose inSettingsWindow is false are collected.
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k)
        if (k->type != SettingType::Section && !k->inSettingsWindow)
            notShown << k->name;
    notShown.sort();
    QStringList expected = {"ThemeStore", "LastOnlineTheme", "Sys_AccessToken", "Sys_RefToken", "Sys_AccTokenExpires",
                            "Sys_AccTokenLastRef", "PlugPanelRemoteControl", "Opt_System_UserBox", "PasswordBox_Text",
                            "Opt_System_SavePassword", "Opt_System_AutoReLogin",
                            "Opt_System_ReLoginThrottle", "Opt_System_AdvancedMode", "PlgOpt_AnimeList_LastViewed",
                            "PlgOpt_MangaList_LastViewed", "PlgOpt_Twitter_Username", "PlgOpt_Twitter_Password",
                            "PlgOpt_Twitter_CAuthenticated",
                            // kept in the file, but nothing acts on them, so the window does not offer them
                            "Opt_System_TipofthedayStartup", "PlgOpt_PlayNext_FindFilesMultiThreading",
                            "PlgOpt_PlayNext_FindFilesFullScan", "PlgOpt_Recognition_UseAlternateNameDetection",
                            "PlgOpt_NowPlaying_SetDiscussion", "PlgOpt_NowPlaying_AutoOpenChat",
                            // the client is chosen by its service name; the Parts tie nothing to
                            // these; no post about music exists
                            "PlgOpt_IRCVideo_IRCApp", "PlgOpt_IRCMusic_IRCApp", "PlgOpt_SysInfo_IRCApp",
                            "PlgOpt_NowPlaying_PublicWatching", "PlgOpt_Twitter_Music",
                            // one language only; statistics no one receives; a theme switch and
                            // list reloads nothing performs
                            "Sys_Language", "Opt_System_SendOSInfo", "Opt_Visual_ThemeAlpha", "PlgOpt_AnimeList_RefreshTime",
                            "PlgOpt_MangaList_RefreshTime"};
    expected.sort();
    // Both lists are sorted, so table order does not matter, but the match is exact: hiding one
    // more key or showing one of these fails the test.
    EXPECT_EQ(notShown, expected);
}

} // namespace
