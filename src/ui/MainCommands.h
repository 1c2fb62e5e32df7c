#pragma once
// The main window's commands outside the anime and manga pages: the main and tray menus with
// their links, the plug-in switches, the buttons of the notification bars, the Misc/Tools page,
// the owner-drawn look of every bar menu and the menu hint balloons.
#include <QColor>
#include <QStyledItemDelegate>
#include <QString>
#include <QUrl>

#include "core/PluginsEngine_definitions.h"

class QPushButton;
class TSorvMain;

// The web pages the commands open.
enum class MainLink { ServicePanel, MakerClub, ServiceForum, UserProfile, UserAnimeList, MakerSite, Help, ChangeLog };
QUrl MainLinkUrl(MainLink link);

// The plug-in a switch of the plug-in menu turns on and off, by the entry's object name; -1
// for any other name (the hidden remote control included).
int PluginOfSwitch(const QString& objectName);

// Row colours of the Misc/Tools lists, painted from the rows' texts (invalid = leave as it is).
// Friends: caption (the anime id, "-1" for none) and the "in the user's list" column. Most
// watched: whether the row's anime is in the user's list, and its "watching now" and "in chat"
// counts.
QColor FriendsRowBackground(const QString& caption, const QString& inListColumn);
QColor PlayStatsRowText(bool inUserList);
QColor PlayStatsRowBackground(const QString& nowColumn, const QString& chatColumn);

// Paints the rows of FriendsLV or PlayStatsLV in those colours.
class TMiscListPainter : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Kind { Friends, PlayStats };
    explicit TMiscListPainter(Kind kind, QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Kind kind_;
};

// One tick of the friends check's cool-down: the button's "Tag" property counts the seconds.
// Returns false when the cool-down ended (the timer is to stop).
bool FriendsCooldownTick(QPushButton* button);

// The colour schemes of a bar button while the mouse is over it and after it left, by the
// button's object name: update and send buttons 7 and 2, cancel and unplug buttons 10 and 4,
// setup buttons and the anime panel's episode buttons 8 and 1; {0, 0} for any other button.
struct HoverSchemes {
    int enter = 0;
    int leave = 0;
};
HoverSchemes BarButtonHoverSchemes(const QString& objectName);
// The face colour of a colour scheme (invalid for 0, the plain look).
QColor ButtonSchemeColour(int scheme);
// Gives the button scheme `scheme`: its "ColorScheme" property and its face colour.
void SetButtonScheme(QPushButton* button, int scheme);
// Gives every button under `root` that has hover schemes its resting scheme and switches it
// as the mouse enters and leaves.
void InstallHoverSchemes(QWidget* root);

// Adds the commands to the window's menus, buttons and bars.
void BuildMainCommands(TSorvMain* w);

// The friends check of the Misc/Tools page: needs the anime list.
void CheckFriendsClick(TSorvMain* w);
// The friends section's privacy label: the settings window on the now-playing group.
void PrivacyLabelClick();

// The message of a command that needs a plug-in that is off: `disabled` ("Twitter plugin is
// disabled") and where to turn it on, as the main window shows it ("Turn it on under Menu (≡) >
// Enable/Disable Plugins > Twitter Updates."), for a plug-in with a switch there.
QString PluginOffText(const QString& disabled, Plugins id);

// Menu commands that ask or tell something.
void SendTwitterMessageClick();
// "Log Window / Offline Mode": switches the logging plug-in on when it is off, then shows its window.
void LogWindowOfflineModeClick();
void NoThemeModeClick();
// The theme menu: its fixed entries, then "-- Load Themes --" and one entry per installed theme
// (ThemesList) that loads it.
void RebuildThemeMenu(TSorvMain* w);
void OfflineEditEpisodeClick();
// The list export and import commands: they need their list plug-in.
void ExportAnimeListClick();
void ExportMangaListClick();
void ImportAnimeListClick();
