#pragma once
// The settings: one global variable per key (all declared from SettingsKeys.def), the side lists
// held beside them, and the store that loads and saves them in the profile's Settings folder.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "core/PluginsEngine_definitions.h"

class QWidget;

#define SETTINGS_SECTION(name)
#define SETTING_STR(name, def, shown) extern QString name;
#define SETTING_SECRET(name, def, shown) extern QString name;
#define SETTING_INT(name, def, shown) extern int name;
#define SETTING_INT64(name, def, shown) extern qint64 name;
#define SETTING_BOOL(name, def, shown) extern bool name;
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
    bool inSettingsWindow = false; // edited by the settings window
    QString* str = nullptr;        // String, Secret
    int* i32 = nullptr;
    qint64* i64 = nullptr;
    bool* b = nullptr;
};
// The rows in file order: each section row is followed by its keys.
const SettingKey* SettingKeysBegin();
const SettingKey* SettingKeysEnd();
// The name of the settings window's control bound to `key`: the key with its prefix spelled out
// ("Opt_" as "Options_", "PlgOpt_" as "PluginOptions_", "Sys_" as "System_").
QString SettingControlName(const char* key);

// Empties the side lists and sets every setting to its default.
void SetDefaults();
// Empties the side lists at exit.
void FreeSettingsLists();

// The PlugPanel setting that stores whether plug-in `id` is on, or nullptr for plug-ins that
// have none (the remote control's value is kept in the file but never acted on).
int* PlugPanelOf(Plugins id);

// The settings side of a plug-in signal: records in memory whether the plug-in is on.
void PluginStateChanged(int ev, Plugins plug);

// ---- the store (files in UserDir + "Settings/") ----

// The profile's settings folder, UserDir + "Settings/"; empty while no profile is chosen
// (ProfilePath): nothing is then read or written.
QString SettingsFolder();
// A file of the settings folder; empty while there is no settings folder (opening it fails).
QString SettingsFile(const QString& name);
// Name masks ("*" wild) of every file the store keeps in a settings folder: the settings file
// (which holds the tokens and the password) and its kept-aside unreadable copies, the window
// placements, "PreInit", the side lists, and the note of an exit that could not save everything
// with its reserve. What "Reset All" removes.
QStringList SettingsFileMasks();

// Reads SettingsExtended.xml and the side lists. A missing file, section or key leaves defaults
// as the loading rules say: a missing section keeps all its defaults; in a present section a
// missing string key reads empty, a missing or non-numeric integer 0, and a missing Boolean
// keeps its default ("1" is True, any other text False).
void LoadSettings();

// Side-list groups of SaveSettings.
enum SettingsListId : int {
    ListBookmarks = 4,
    ListPlayNextFolders = 7,
    ListRecognitionPlayers = 8,
    ListTorrents = 16,
};

// Sends EvSettingsSaved (st1 "1" when forced, else "0"); then, unless the save is not forced and
// Opt_System_SSDSafe is on, writes the settings file and every side list (OnlyList False), or
// only the side lists of group ListId (OnlyList True). Every file is replaced whole. A side list
// that cannot be written does not stop the rest; all failures are reported in one message
// "Failed to save settings: ...". Returns whether everything it had to write was written; before
// a profile is chosen nothing is written (and false returned) without a word.
bool SaveSettings(bool OnlyList, int ListId, bool Force);
// Writes the settings file now with the values in memory, without the side lists and without
// the event: for values that must survive a crash, such as fresh sign-in tokens. A failure is
// reported like the whole save's. Returns whether the file was written.
bool SaveSettingsFileNow();

// The two pre-init flags of the file "PreInit": each is on exactly when the file holds the line
// "System_JoinedClub=1" or "System_WizardUsed=1" (whole line, case ignored). Without the file,
// `joinedClub` and `wizardUsed` are left as the caller set them. Returns whether it exists.
bool ReadPreInit(bool& joinedClub, bool& wizardUsed);
// Writes "PreInit" with the club line on when `clubAsked` (the club question was asked), and the
// wizard line on when `wizardUsed` (start-up does so when it is missing or damaged, and after the
// setup wizard ran). Says nothing when it fails: the next whole save of the settings (the exit's
// at the latest) writes it again and reports a second failure with its own. Returns whether it
// was written.
bool WritePreInit(bool wizardUsed = true, bool clubAsked = true);

// What the program's end could not save, told at the next start. The note "LastExitNote" in the
// settings folder holds the text to tell. So that it can be written on a full disk, the file
// "LastExitNote.reserve" keeps room for it from the start before: the reserve goes first, and the
// note takes its place. When the settings folder takes no note (made read-only, or full without a
// reserve), the note goes outside the profile: to the cache folder, else the runtime folder.
// Writes the note telling `untold` (the messages of the failed saves); false when no note could
// be written anywhere (the messages have gone to the standard error already).
bool WriteExitNote(const QStringList& untold);
// The text of the notes the last end left (empty when there is none), each removed once read. A
// note that cannot be removed (its folder is read-only) is remembered as told outside the profile
// and not told again. The reserve is made again when it is missing.
QString TakeExitNote();

// Rebuilds ThemesList from the "*.sorv2theme" files of ThemesFolder, in the order the folder
// lists them, each name without its extension.
void RefreshThemesList();

// Writes the desktop's autostart entry of the program when Opt_System_StartUpWindows is on,
// otherwise removes it. Failures are ignored.
void SetAutorun();
// The autostart entry's path.
QString AutorunEntryPath();

// The window placements and stored control states of the profile, kept in "Settings.xml"
// (root "Configuration"). Every window shares the one file: storing one entry rewrites the file
// with every other entry as it was; a store that changes nothing leaves the file as it is.
namespace WindowPlacements {
// Stores `window`'s placement under `path` (e.g. "Software/Sorvane2/SettingsWindow"), with the
// stored control states `more` of the same path in the same rewrite.
bool store(const QString& path, const QWidget* window, const QMap<QString, QString>& more = {});
// Gives `window` the placement stored under `path`; false when there is none.
bool restore(const QString& path, QWidget* window);
// A stored control state: any text, and Booleans as "TRUE" / "FALSE".
bool storeValue(const QString& path, const QString& name, const QString& value);
QString value(const QString& path, const QString& name, const QString& fallback = {});
bool storeBool(const QString& path, const QString& name, bool value);
// "TRUE", "YES", "Y" read as True and "FALSE", "NO", "N" as False, case ignored; anything
// else gives `fallback`.
bool boolValue(const QString& path, const QString& name, bool fallback);
} // namespace WindowPlacements
