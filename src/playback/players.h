#pragma once
// Media player detection: which watched player runs and what it plays, as one text that the
// release-name parser can read.
#include <QString>
#include <QStringList>

class TProcessInfo;

// The executable of the last player whose media was read ("mplayerc.exe", "vlc.exe", …).
extern QString CurrentPlayerExe;
// The title suffix of the last detection (" - VLC media player", …).
extern QString LastPlayerTitleSuffix;

// The text of the last poll's answer when no player shows media.
inline constexpr char NoPlayersFound[] = "No players/media found";

// The poll over the watched players (and the browser when that source is on). Leaves `result`
// untouched while the application is busy.
void GetPlayingMedia(QString& result);
// One player by its code ("01#" … "24#"): its media text, empty when it does not run or shows none.
void DetectPlayerMedia(const QString& code, QString& suffix, QString& media);
// One browser ("Firefox", "Chrome", "IE", "Opera", "Safari", "Luna") showing a title with `pattern`.
void GetBrowserMedia(const QString& browser, const QString& pattern, QString& suffix, QString& media);
// The marks by which a streaming site's tab title is known, as the sites write them today, by the
// site choice (PlgOpt_Recognition_WebStreamingSite: 0 Crunchyroll, 2 YouTube); none for a choice
// whose site no longer exists (1 Veoh, 3 the former anime site), so such a choice finds nothing.
QStringList StreamingSiteTitleMarks(int site);
// The title up to and including the first video extension in it; empty when none.
QString CutAfterVideoExtension(const QString& title);

// The players the user can choose to watch, as the settings window and the setup wizard list
// them: the code, a blank and the player's name ("01# MPC (all versions)" .. "24# MPV").
const QStringList& PlayerDisplayNames();
// The newest entry of Windows Media Player's recent files: none is kept here, so always "abc.avi".
void GetWmpRecentFile(QString& result);
// The file BSPlayer plays, asked by window messages: none reach it here, so always empty.
void GetBSPlayerFile(QString& result);
// The main window of the last detected player; 0 when unknown.
quint32 GetCurrentPlayerWindow();
// The full path under which the current player holds a file named `fileName` open; empty when
// play-next is not loaded, has no root folder, or no such file is open.
void LocatePlayerOpenFile(const QString& fileName, QString& path);
// True when a running process of one of the watched players holds the file at `path` open
// (through a descriptor or a mapping). Such a file is in use: it is neither renamed nor moved.
bool IsFileOpenByPlayer(const QString& path);
