#pragma once
// The settings: one global variable per key (all declared from SettingsKeys.def), the side lists
// held beside them, and the store that loads and saves them in the profile's Settings folder.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "core/PluginsEngine_definitions.h"

#define SETTINGS_SECTION(name)
#define SETTING_STR(name, def) extern QString name;
#define SETTING_SECRET(name, def) extern QString name;
#define SETTING_INT(name, def) extern int name;
#define SETTING_INT64(name, def) extern qint64 name;
#define SETTING_BOOL(name, def) extern bool name;
#include "core/SettingsKeys.def"

// Side lists, one entry per line, each in a file of its own beside the settings file.
extern QStringList PlgAnimeListBookmarks;
extern QStringList PlgPlayNextRootFolders;
extern QStringList PlgPlayNextFolders;
extern QStringList PlgRecognitionPlayers;
extern QStringList PlgTorrentsSubs;
extern QStringList PlgTorrentsDownloaded;
extern QStringList PlgTorrentsGlobalDiscardStorage;
// Names of the installed themes (RefreshThemesList).
extern QStringList ThemesList;

// One row of the key table: a section start, or a key with its type and its variable.
enum class SettingType { Section, String, Secret, Int, Int64, Bool };
struct SettingKey {
    SettingType type;
    const char* name;
    QString* str = nullptr; // String, Secret
    int* i32 = nullptr;
    qint64* i64 = nullptr;
    bool* b = nullptr;
};
// The rows in file order: each section row is followed by its keys.
const SettingKey* SettingKeysBegin();
const SettingKey* SettingKeysEnd();

// Empties the side lists and sets every setting to its default.
void SetDefaults();
// Empties the side lists at exit.
void FreeSettingsLists();

// The PlugPanel setting that stores whether plug-in `id` is on, or nullptr for plug-ins that
// have none (the remote control's value is kept in the file but never acted on).
int* PlugPanelOf(Plugins id);

// The settings side of a plug-in signal: records in memory whether the plug-in is on.
void PluginStateChanged(int ev, Plugins plug);
