#pragma once
// The main window's commands outside the anime and manga pages: the main and tray menus with
// their links, the plug-in switches, the buttons of the notification bars, the Misc/Tools page,
// the owner-drawn look of every bar menu and the menu hint balloons.
#include <QColor>
#include <QString>
#include <QUrl>

class QPushButton;
class QTreeWidgetItem;
class TSorvMain;

// The web pages the commands open.
enum class MainLink { ServicePanel, MakerClub, ServiceForum, UserProfile, UserAnimeList, MakerSite, Help, ChangeLog };
QUrl MainLinkUrl(MainLink link);

// The plug-in a switch of the plug-in menu turns on and off, by the entry's object name; -1
// for any other name (the hidden remote control included).
int PluginOfSwitch(const QString& objectName);

// Row colours of the Misc/Tools lists: the friends list by its second and fourth columns, the
// most-watched list by whether the anime is in the user's list and its third and fourth columns.
// Invalid colours mean "leave as it is".
QColor FriendsRowBackground(const QString& secondColumn, const QString& fourthColumn);
QColor PlayStatsRowText(bool inUserList);
QColor PlayStatsRowBackground(const QString& thirdColumn, const QString& fourthColumn);
// Colours a filled row of FriendsLV or PlayStatsLV by those rules.
void ColourFriendsRow(QTreeWidgetItem* item);
void ColourPlayStatsRow(QTreeWidgetItem* item, bool inUserList);

// One tick of the friends check's cool-down: the button's "Tag" property counts the seconds.
// Returns false when the cool-down ended (the timer is to stop).
bool FriendsCooldownTick(QPushButton* button);

// Adds the commands to the window's menus, buttons and bars.
void BuildMainCommands(TSorvMain* w);

// Menu commands that ask or tell something.
void SendTwitterMessageClick();
void NoThemeModeClick();
void OfflineEditEpisodeClick();
