#pragma once
// The anime list plug-in: the user's anime list in memory, grouped by list status, loaded from
// its cache file at once and merged with every fetch from the service so that the user's local
// data (name overrides, folders, disk counts, blocked related shows) survive. It answers the
// queries about the user's entries, keeps the episode bookmarks and lists the related shows the
// user does not have yet, from the offline title tables compiled into the program.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

#include "core/PluginsEngine_definitions.h"
#include "listservice/ListGrouping.h"
#include "listservice/TAnimeObject.h"

class TLibXML2;
class TAnimeDataObject;

// The record of an episode being played or about to be updated.
struct AnimeEpSet {
    QString Name;
    int Ep = 0;
    int EpTotal = 0;
    int Score = 0;
    QString Comments;
    QString GlobalScore;
    bool Timed = false;
    int MyAnimeDB = 0;
    int MyAnimeID = 0;
    int Status = 0;
    bool UnknownEps = false;
    int AiringStatus = 0;
    bool ReWatching = false;
    bool FullData = false;
    int Viewers = 0;
    int TotalPlays = 0;
    int Chatters = 0;
    QString PlayingFolder;
    QString PlayingFile;
    bool ScheduledUpdate = false;
    QString AType;
    QString ASeason;
    QString AAiring;
    QString SubGroup;
    bool IsRaw = false;
};

// One airing-schedule item (nothing fills them).
struct AiringData {
    QString Name;
    QString AirTime;
    QString AirTimeStr;
    QString Station;
    int MalID = 0;
    qint64 MinutesToAir = 0;
    QString Eta;
    QDateTime RawAirTime;
    int DayRaw = 0;
    int LastAirEp = 0;
};

// A show related to one of the user's entries that the user does not have.
struct RelatedEntry {
    int ShowID = 0;
    QString ShowName;
    int MainParentShowID = 0;
    QString MainParentShowName;
};

enum RelatedSortType { rlStName, rlStParent };

// One anime of a broadcast season as the season browser reads it from the season data.
struct SeasonAData {
    qint32 MalID = 0; // the list service's anime id, 0 when the anime has none
    QString Title;
    QString Synopsis;
    QString AType;
    QString ImgUrl;
    QString AirDate;
    QString AirEndDate;
    QString Episodes;
    QString HasRelated;
    QString Duration;
    QString Genres;
    QString Filename; // the picture's cache file name, empty when the anime has no picture
    qint32 MyID = 0;
};

using TAnimeList = std::vector<std::unique_ptr<TAnime>>;

// The packed offline tables compiled into the program: "XG" genres, "XN" titles, "XR" related
// ids. Empty for an unknown name.
QByteArray packedOfflineTable(const QString& name);

// Inflates one packed table (a zlib stream) into its lines, line n belonging to the anime with
// id n. Throws std::runtime_error when the stream is damaged or cut short.
QStringList inflateOfflineTable(const QByteArray& packed);

// Status caption of the tags editor: 1 "Watching", 2 "Completed", 3 "On-Hold", 6 "Plan to
// Watch", empty for any other status.
QString AnimeStatusToStr(int status);

class TPlgAnimeList {
public:
    TPlgAnimeList();
    ~TPlgAnimeList();
    TPlgAnimeList(const TPlgAnimeList&) = delete;
    TPlgAnimeList& operator=(const TPlgAnimeList&) = delete;

    QTimer ListTimer;           // one-shot retry of a fetch while the program is busy
    TAnimeList Animes;          // scratch list while parsing and regrouping
    QString HTMLParseStrings;   // the XML text about to be parsed
    int AC = 0, AH = 0, AP = 0, ACP = 0, ADP = 0; // live entries watching, on hold, plan, completed, dropped
    QStringList AnimeLocalGenres;
    QStringList AnimeLocalNames;
    QStringList AnimeLocalRelated;
    QTimer AiringTimer;
    // Writes the cache after the service accepted a change.
    ListCacheSaver CacheSaveTimer;
    TAnimeList CurrentAnimes;   // the live list, grouped by status
    QList<AiringData> AiringItems;
    QList<RelatedEntry> RelatedShows;
    QList<RelatedEntry> BlockedRelatedShows;
    QString LastRelatedFilter;
    // The open list data windows' objects, at most one per anime.
    std::vector<std::unique_ptr<TAnimeDataObject>> ADataList;

    // Loading, merging, cache.
    void RetrieveAnimeList2();
    // Turns the API client's last fetched list into the list text and parses it.
    void LoadSocketData();
    // KeepUnlisted (an imported file): entries the text does not hold stay as they are, with their
    // local data, instead of leaving the list as they do at a fetch.
    void ParseAnimeList(bool FromCache, bool KeepUnlisted = false);
    bool ParseAnimeNode(TLibXML2& xml, int node, TAnime& a, bool FromCache);
    // The merge step of ParseAnimeList: updates CurrentAnimes from the parsed entries in Animes
    // (new entries move out of Animes, which is discarded next).
    void MergeAnimes();
    // Adds to Animes a copy of every live or left-out entry whose id it does not hold.
    void AddUnlistedCopies();
    // Moves the live entries, and those the grouping left out, into Animes for regrouping.
    void CopyCurrentToAnimes();
    void BuildCurrentAnimes();
    void SaveAnimeListCache();
    // Writes the list, in the cache's form, to a file; false when it could not be written.
    bool WriteAnimeListFile(const QString& path) const;
    // The main menu's commands: write the list to a file the user chooses; read such a file
    // back into the live list.
    void ExportAnimeXML();
    void ImportXMLList();

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Queries (id = the service's anime id).
    int GetIndexByAnimeID(int id) const;
    bool IsADBidValid(int id) const;
    // Whether the user's list holds the anime, also when the list settings hide its group.
    bool InUserList(int id) const;
    // The entries of the user's list that the list settings hide (recognition asks them whether a
    // name it did not find is the user's all the same).
    TAnimeList& HiddenAnimes() { return ExcludedAnimes; }
    bool FillTAnime(TAnime& target, int id) const;
    QString AnimeInfobyID_series_title(int id) const;
    int AnimeInfobyID_series_episodes(int id) const;
    int AnimeInfobyID_series_airingstatus(int id) const;
    QString AnimeInfobyID_series_imageurl(int id, bool simple) const;
    int AnimeInfobyID_my_id(int id) const;
    int AnimeInfobyID_my_watched_episodes(int id) const;
    int AnimeInfobyID_my_score(int id) const;
    int AnimeInfobyID_my_status(int id) const;
    QString AnimeInfobyID_my_tags(int id) const;
    bool AnimeInfobyID_data_UnknownEps(int id) const;
    QString AnimeInfobyID_AnimeFolder(int id) const;
    QString AnimeInfobyID_NameOverride(int id) const;
    int GetAiredEpisodes(int id) const;
    QString GetAiringEta(int id) const;
    QString GetAiringCaption(int id) const;
    void ResetEpisodesCounters();
    void OpenMALInfoPage(int id) const;

    // Offline tables.
    void LoadLocalAnimeDB();
    QString LocalDBQueryName(int id) const;
    QString AnimeInfoByID_Related(int id) const;

    // Bookmarks (side list PlgAnimeListBookmarks).
    int FindAnimeBookmark(int id, int episode, QString& comment) const;
    void AddOrUpdateAnimeBookmark(int ID, int Ep);
    void DeleteBookmark(int AnID, int Ep);
    static bool DecodeAnimeBookmarkStorage(const QString& item, int& AnID, int& Ep, QString& comment);
    // Refills the bookmarks window while it is open and the list is not empty.
    void RedoBookmarksView();

    // Related shows.
    void ProcessRelatedList(const QString& Filter);
    void BlockRelatedShowClick(const RelatedEntry& Entry, int EntryIndex);
    void UnBlockRelatedShowClick(int EntryIndex);
    void SortRelated(RelatedSortType SortType);
    void SortBlockRelated(RelatedSortType SortType);

    // Local folders from the play-next folder list.
    void ApplyAnimeFolders();

    // Data windows: the open one of an anime brought to the front, or a new one opened and
    // loaded (6030); the data object of an anime, or nullptr; freeing it (false when none).
    void OpenAnimeDataWindow(int id);
    TAnimeDataObject* AnimeDataObjectOf(int id) const;
    bool FreeAnimeDataObject(int id);

private:
    void applyListEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    TAnime* liveEntry(int id) const;
    // A field of the live entry of id, or notFound.
    template <typename T, typename Entry>
    T fieldOf(int id, T Entry::*field, T notFound) const;

    // Entries of status groups left out of the live list by the list settings. They never reach
    // queries or panels, but the cache keeps them so that their local data survive, and they
    // count as in the user's list.
    TAnimeList ExcludedAnimes;
    bool ListChanged = false;
    // Expires with the plug-in: code that waited for an answer sees whether it still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The instance PlgAnimeList and the loaded flag PlgAnimeListLoaded live with the engine's
// plug-in table (core/PluginsEngine_definitions.h).
