#pragma once
// The rules of the settings window, the setup wizard and the about box as plain functions of
// explicit inputs: which control shows which setting, what the labels beside the bars read,
// the announcement style builder, the IRC client's service name, the subscription answers, the
// older folder list, the wizard's steps and the about texts. The windows only apply them.
#include <QList>
#include <QString>
#include <functional>
#include <QStringList>
#include <optional>

#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"

// ---- Binding of controls to the key table ----

enum class SettingsControlKind {
    Check,        // Boolean: checked
    Radio,        // Boolean: checked, one of a set on its page
    Edit,         // string: text
    Password,     // string: text, shown as dots
    Spin,         // integer: value
    Bar,          // integer: position
    Combo,        // integer: item index
    PluginButton, // integer PlugPanel value: 1 while the button is not greyed
};

// One key of the table that the settings window edits, with the control that shows it.
struct SettingsBinding {
    const SettingKey* key = nullptr;
    QString section; // the key's section in the settings file
    QString control; // the control's object name
    QString page;    // the group box (page) that holds the control
    SettingsControlKind kind = SettingsControlKind::Check;
};

// Every key of the table marked as edited by the settings window, in table order. Built from the
// one key table: the control is named by the naming rule or, for a few keys, by the exceptions.
const QList<SettingsBinding>& SettingsBindings();

// The control name of a key: the exceptions first, else the key with its prefix spelled out.
QString SettingsControlNameOf(const QString& key);

// The set a radio button belongs to (exactly one of a set is on), or -1 for a control that is
// not a radio button.
int SettingsRadioSet(const QString& control);

// Boxes inside a page whose controls a check box enables and disables.
struct SettingsSubGroup {
    const char* group;
    const char* switchControl;
    QStringList members;
};
const QList<SettingsSubGroup>& SettingsSubGroups();
// The box that holds a control, or empty when it sits on its page directly.
QString SettingsSubGroupOf(const QString& control);

// Value ranges of the bars and spin boxes ({min, max}) and the items of the combo boxes.
struct SettingsRange {
    int min = 0;
    int max = 0;
};
SettingsRange SettingsControlRange(const QString& control);
QStringList SettingsComboItems(const QString& control);
// The caption of a control bound to a key (SettingsTexts: the key's caption; a plug-in button:
// its plug-in's name), or empty for any other control name.
QString SettingsCaptionOf(const QString& control);

// ---- Pages and plug-in buttons ----

// The 24 page groups in the window's order.
const QStringList& SettingsPages();

struct SettingsPageButton {
    const char* button;
    const char* caption;
    const char* page;
    const char* hint;
};
const QList<SettingsPageButton>& SettingsPageButtons();

struct PluginButtonRow {
    const char* button;
    const char* caption;
    Plugins plugin;
    const char* page;
};
// The 15 plug-in buttons of the Plugins page.
const QList<PluginButtonRow>& PluginButtonRows();

// ---- Labels beside the bars ----

QString AlphaBarLabel(int value);         // "No Transparency" at 255, else "N (255 = none)"
QString UpdateDelayLabel(int minutes);    // "N minute" / "N minutes"
QString BroadcastDelayLabel(int seconds); // "N second" / "N seconds"
QString RecognitionLevelLabel(int level); // "Level 1 (max)" at 1, else "Level N"

// ---- Page tools ----

// IRC formatting characters of the announcement texts.
inline constexpr QChar IrcBold = QChar(2);
inline constexpr QChar IrcColour = QChar(3);
inline constexpr QChar IrcPlain = QChar(15);

// The elements the style builder offers ("01# Fansub name (group)" .. "11# URL of Anime info").
const QStringList& IrcStyleElements();
// Builds announcement style 1, 2 or 3 from the chosen elements' texts: an element is taken when
// the chosen texts hold its code; runs of blanks are collapsed.
QString BuildIrcStyle(int style, const QStringList& chosen);

// The preset texts of the template buttons, by button name (empty for an unknown one), and the
// edit each one fills.
QString TemplatePresetText(const QString& button);
QString TemplatePresetTarget(const QString& button);

// The IRC client's service name from the lines of its "mirc.ini": the text after the first "="
// of the first line holding "ServiceName=" (case ignored); nothing when no line holds it.
std::optional<QString> MircServiceName(const QStringList& iniLines);

// A subscription answer as it is stored: commas become blanks, and the list's field markers
// "[|" and "|]" are removed so that an answer cannot break its line.
QString CleanSubsAnswer(const QString& answer);

// The custom sound files of the nine sound test buttons, in the buttons' order.
struct SoundTestRow {
    const char* button;
    const char* combo;
    const char* customFile;
};
const QList<SoundTestRow>& SoundTestRows();

// ---- Setup wizard ----

inline constexpr int WizardSteps = 10;
struct WizardStepView {
    QString title;
    bool previousEnabled = false;
    QString nextCaption;
};
// Step `step` of the ten: its title numbered among them ("4 / 10: Media Player"), "Previous" off
// on the first, "SAVE" on the last.
WizardStepView WizardStepViewOf(int step);
// Why the controls of step `step` cannot be used here, in one line (the page shows them greyed
// under it), or nullptr for a page that works: the import when no older version's settings were
// found (always, on this system), the privacy choices and the Messenger line.
const char* WizardPageUnusableText(int step, bool olderSettingsFound);

// One row of the wizard's player list: the player's name, the entry the recognition's player
// list stores for it ("24# MPV"), and whether it starts ticked.
struct WizardPlayerRow {
    QString name;
    QString stored;
    bool ticked = false;
};
// The player list: the players of this system first (mpv, VLC, SMPlayer, Kodi), then the others,
// all by name without their codes. With players already watched, exactly those are ticked;
// on a profile watching none, the players of this system that `installed` finds (by program
// name: "mpv", "vlc", "smplayer", "kodi").
QList<WizardPlayerRow> WizardPlayerRows(const QStringList& watched,
                                        const std::function<bool(const QString& program)>& installed);

// The folder list of the oldest program version converted to play-next folder lines: an entry
// "|" + id + "|" + folder + "|"... becomes "[|id|][|folder|]"; any other entry is dropped.
QStringList ConvertOldFolderEntries(const QStringList& entries);

// ---- About box ----

QString AboutBuildLine(const QString& versionText);
struct AboutThemeLines {
    QString themeLine;
    bool showComments = false;
    QString comments;
};
AboutThemeLines AboutThemeLinesFor(const QString& themeStore, const QString& name, const QString& author,
                                   const QString& comments);
