#pragma once
// The torrents window: the face of the torrents plug-in. It lists the items of the last feed
// check, lets the user fetch (double click), set aside (right click) or look up (middle click)
// each of them, shows the count-down to the next check and a log of fetched torrents. Closing
// only hides it; the plug-in keeps running. The rules it paints by are plain functions below.
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QTreeWidgetItem;
class SystemTray;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QGroupBox;
class TPlgTorrents;
class TTopMostWindow;

// The usage line under the buttons.
extern const char* const TorrentsUsageLine;
// The smallest size the window may have (on a smaller screen, the screen's room).
inline constexpr QSize TorrentsWindowMinimum{800, 500};
// Text colour of a row: blue, red, green or purple by its group; silver when set aside.
QColor TorrentRowColour(int group, bool setAside);
// Log panel height: 32 collapsed, 300 expanded.
int TorrentsLogPanelHeight(bool expanded);
// The log panel's mark colour after a fetch: while collapsed #FF80FF, else #FFB591.
QColor TorrentsLogMarkColour(bool expanded);
// The captions of the list's collapsible groups 0 to 3.
extern const char* const TorrentGroupNames[4];

// The torrents log file of the profile and its reading and writing (kept only with the option
// "keep the torrents log"; without it the file is deleted).
QString TorrentsLogFile();
void LoadTorrentsLog(QTreeWidget* log);
void SaveTorrentsLog(QTreeWidget* log);

class TTokyoToshoWindow : public QWidget {
public:
    explicit TTokyoToshoWindow(TPlgTorrents* plugin);
    ~TTokyoToshoWindow() override;

    QPushButton* ButtonTorrentCheck;
    QPushButton* TorrentsDownloadAll;
    QPushButton* TorrentsDiscardAll;
    QPushButton* ButtonSettings;
    QPushButton* ButtonTorrentClearLog;
    QProgressBar* TorrentsTimerBar;
    QLabel* TorrentTimerLabel;
    QLabel* Label1;
    QTreeWidget* ListView1;
    QGroupBox* CategoryPanel1;
    QTreeWidget* ListView2;
    QLabel* StatusBar1;
    // The window's own notification-area icon; a click brings the window up.
    SystemTray* TrayIcon2;
    // Keeps the window in the always-on-top band while the main window is in it.
    TTopMostWindow* TopMostWindow1;
    // Takes the main window's always-on-top state (at creation and after the settings changed).
    void FollowMainTopMost();

    // The list item showing plug-in row `row` (null when there is none), and the row an item
    // shows (-1 for a group heading).
    QTreeWidgetItem* RowItem(int row) const;
    int RowOf(const QTreeWidgetItem* item) const;
    // The heading of group 0 to 3 (its rows are its children; it can be collapsed).
    QTreeWidgetItem* GroupItem(int group) const { return groups_[group]; }

    // Paints the plug-in's rows, caption, count-down and log.
    void Refresh();
    // The window's commands, as its buttons and mouse clicks run them.
    void ListView1DblClick(int row);
    void ListView1MouseDown(int row, Qt::MouseButton button);
    void TorrentsDownloadAllClick();
    void TorrentsDiscardAllClick();
    void ButtonTorrentCheckClick();
    void ButtonTorrentClearLogClick();
    // Brings the window to the front (tray click, new-torrents balloon).
    void BringUp();
    // The log panel's gradient colour (kept with the window's place; invalid while none is set).
    QColor LogMark() const { return logMark_; }
    // How many times a row of the list was written since the window was made.
    qint64 RowsPainted() const { return rowsPainted_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fitColumns();
    void setLogExpanded(bool expanded);
    void setLogMark(const QColor& colour);
    QColor logMark_;
    int columnCut_ = -1; // what fitColumns last took from the name columns
    void rebuildRows();
    TPlgTorrents* plugin_;
    size_t loggedRows_ = 0;
    QTreeWidgetItem* groups_[4] = {};
    std::vector<QTreeWidgetItem*> rowItems_; // index for index the plug-in's rows
    std::vector<int> rowGroups_;             // the group each was filed under
    std::vector<QStringList> painted_;       // the texts each row was last written with
    qint64 rowsPainted_ = 0;
};
