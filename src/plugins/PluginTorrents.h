#pragma once
// The torrents plug-in: reads the RSS feeds of two torrent index sites, recognises the series and
// episode of every item, keeps those that belong to anime of the user's list in the wanted list
// states, sets aside what was fetched, discarded or filtered out before, lists the rest (the
// torrents window shows that list), announces new items and fetches them on request or by itself,
// handing each .torrent file or magnet link to the torrent client.
#include <QColor>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "core/PluginsEngine_definitions.h"

class TLibXML2;
class TTokyoToshoWindow;
class TaskbarBackend;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// One feed item.
struct TTRSS {
    QString Name;            // series name from the release-name parser
    QString TorrentURL;      // the item's link after the link rewrite
    QString TorrentFilename; // the title, ending in ".torrent"
    QString Magnet;          // magnet link (first site only)
    int Episode = 0;
    bool IsBatch = false;
    QString FSize; // size text (first site only)
    bool UnNumbered = false;
    int MaxEps = -1;
    QString RawTTName;       // the title with blanks as "_"
    QString Cat;             // the feed's type name
    QString AType;           // "?" or the anime's type name
    bool Downloaded = false; // set aside: fetched, discarded or filtered out
    bool AutoDownload = false;
    QString Extension; // lower-case video extension of the title, else empty
    int ADBIndex = -1; // anime id found (-1 or -2: none)
    bool PreMatched = false;
};

// One feed: its address, type name and which site's item reader applies (1 or 2).
struct TorrentPack {
    QString RemoteFile;
    QString TypeName;
    quint8 Source = 1;
};

// One row of the torrents window's list, index for index with the listed items.
struct TorrentRow {
    int Group = -1;    // 0 Anime, 1 Raw, 2 Non-English, 3 Hentai, -1 none
    QStringList Texts; // Type, Anime Name, Episode, Torrent Name, Size, Torrent Link
};

// The seven feeds, in check order; feed hosts come from the service addresses.
std::vector<TorrentPack> TorrentFeeds();
// Whether feed `index` is switched on by the settings.
bool TorrentFeedEnabled(int index);

// The link rewrite of feed items (old site words, details pages, "&amp;").
QString FixTorrentLink(const QString& link);
// Fills Extension from the title and makes TorrentFilename end in ".torrent".
void SetTorrentExtension(TTRSS& item, const QString& name);
// The key of an item in the list of fetched or set-aside items.
QString TorrentKey(const TTRSS& item);
// Reads a subscription line; all outputs start as 0 or empty.
void ParseSubsLine(const QString& Line, int& ID, QString& Subs, QString& Extra, QString& Exclude);
// Sets anime `ID`'s subscription in `Lines` (the form of `PlgTorrentsSubs`): its line is replaced,
// or appended when it has none; with all three values empty its line is deleted. False, with
// nothing changed, for an id below 1 and for clearing a subscription that is not there.
bool SetSubsLine(QStringList& Lines, int ID, const QString& Subs, const QString& Extra, const QString& Exclude);
// Records a key in `list` unless its text holds it already; keeps at most 2500 lines (the first
// line stays).
void AddTorrentDiscardKey(QStringList& list, const QString& key);

// Reads every "item" of a loaded feed into `items` with the reader of the feed's site.
// `firstSiteCount` is the number of items that a new first-site item's link is compared with
// (duplicate links are dropped); a kept first-site item sets it to the item count.
void ReadTorrentFeed(TLibXML2& xml, const TorrentPack& feed, std::vector<TTRSS>& items, int& firstSiteCount);

// The set-aside tests of a check over the listed items: already recorded, not a video, globally
// discarded words, then (with filters) subscriptions, format preference and duplicates.
void ApplyTorrentSetAside(std::vector<TTRSS>& items);

// Where the plug-in meets the settings window; each does nothing while unset.
struct TorrentsSettingsLinks {
    std::function<QWidget*()> settingsWindow; // the settings window while it exists
    std::function<void()> showTorrentsPage;   // opens it on its torrents page
    // The subscriptions the settings window shows: `PlgTorrentsSubs` with its edits not yet
    // applied (null: the stored list).
    std::function<const QStringList*()> subscriptions;
};
extern TorrentsSettingsLinks TorrentsSettings;

// Fills the settings window's subscription list (one row per anime of the list, its
// subscription in columns 3 to 5). Reads the list page's filter boxes when they exist.
void FillTorrentFiltersList(QTreeWidget* list);
// The subscription list's headings: the anime types 1 to 5 ("TV", "OVA", "Movie", "Special",
// "ONA"), each a collapsible group of its rows.
inline constexpr int TorrentSubsGroupCount = 5;
inline constexpr const char* TorrentSubsGroupNames[TorrentSubsGroupCount] = {"TV", "OVA", "Movie", "Special", "ONA"};
// The text colour of a subscription row by its anime's type: TV blue, OVA red, Movie green,
// Special purple, ONA (and any other type) black.
QColor TorrentSubsTypeColour(int type);
// The anime rows of the subscription list (the headings left out), in list order.
QList<QTreeWidgetItem*> TorrentSubsRows(QTreeWidget* list);

class TPlgTorrents {
public:
    TPlgTorrents();
    ~TPlgTorrents();
    TPlgTorrents(const TPlgTorrents&) = delete;
    TPlgTorrents& operator=(const TPlgTorrents&) = delete;

    QNetworkAccessManager TorrentsSocket;
    QTimer TorrentsTimer;              // the 1000 ms count-down tick
    std::vector<TTRSS> TokyoStuff;     // items of the check in progress
    std::vector<TTRSS> TokyoStuff2;    // the listed items
    std::vector<TorrentRow> Rows;      // their rows in the window
    std::vector<TorrentPack> Torrents; // the seven feeds
    int TimerBarMax = 0;               // count-down length in seconds
    int TimerBarPos = 0;               // seconds left
    QString TimerText;                 // "HH:MM:SS" or "Idle"
    QString Caption;                   // the window caption
    bool CheckButtonEnabled = true;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    void DoCheck();
    void DownloadTorrent(int Index);
    void DiscardTorrent(int Index);
    void VisitAnimeInfo(int Index);
    void AddTorrentDiscardItem(const QString& Key);
    bool SetAnimeSubs(int AnimeID, const QString& Subs, const QString& Extra, const QString& Exclude,
                      bool RefreshWindow);
    void RedoCaption();
    void ResetTorrentsTimer();
    void TorrentsTimerTick();
    // A double click or right click in the window: fetch / set aside, then save the lists.
    void RowFetched(int Index);
    void RowDiscarded(int Index);
    // The rows "Download All" and "Discard All" act on: those not set aside, in list order.
    std::vector<int> OpenRows() const;
    // The keys of those rows, and the row not set aside that holds a key now (-1 when none):
    // code that waits (a fetch) finds its items again by their keys.
    std::vector<QString> OpenKeys() const;
    int RowOfKey(const QString& key) const;

    // The torrents window (made with the plug-in, freed with it).
    std::unique_ptr<TTokyoToshoWindow> Window;

    // The plug-in's own taskbar progress: the backend found at creation (null when the taskbar
    // cannot be reached) and the last state given (0 none, 1 indeterminate, 2 normal, 4 error).
    TaskbarBackend* TTTaskbarList3 = nullptr;
    quint8 TTLastTaskbarstatus = 0;
    // Each acts only with the taskbar option on (or Force) and a working backend; a state is
    // given only when it differs from the last one.
    void SetTorrentsTaskbarState(int State, bool Force = false);
    void SetTorrentsTaskbarValue(qint64 Completed, qint64 Total, bool Force = false);
    void ClearTorrentsTaskbarState(bool Force = false);

private:
    class QuietWindow;
    void AddToTorrentList(const TTRSS& item);
    void notify();
    void updateCheckButton();
    void savedLists();
    bool checking_ = false;
    int fetching_ = 0;   // fetches waiting for their file
    int quiet_ = 0;      // repaints held back while above 0
    bool notifyPending_ = false;
};

// The torrent log of the window: rows of Date, Anime, Episode, Torrent.
extern std::vector<QStringList> TorrentsLogRows;
