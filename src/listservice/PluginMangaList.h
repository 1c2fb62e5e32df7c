#pragma once
// The manga list plug-in: the user's manga list in memory, grouped by list status for the manga
// panels, shown from its cache file at once and merged with every fetch from the service. It
// applies the manga list events of the update plug-in and answers the queries about the user's
// manga entries.
#include <QList>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

#include "core/PluginsEngine_definitions.h"
#include "listservice/ListGrouping.h"
#include "listservice/TMangaObject.h"

class TLibXML2;

// One publishing-schedule item (nothing fills them).
struct PublishingData {
    QString Name;
    QString AirTime;
    QString Station;
    int MalID = 0;
    qint64 MinutesToAir = 0;
};

using TMangaList = std::vector<std::unique_ptr<TManga>>;

// 1 "Reading", 2 "Completed", 3 "On-Hold", 6 "Plan to Read", empty for any other status.
QString MangaStatusToStr(int status);

class TPlgMangaList {
public:
    TPlgMangaList();
    ~TPlgMangaList();
    TPlgMangaList(const TPlgMangaList&) = delete;
    TPlgMangaList& operator=(const TPlgMangaList&) = delete;

    TMangaList Mangas;          // scratch list while parsing and regrouping
    QString HTMLParseStrings;   // the XML text about to be parsed
    int AC = 0, AH = 0, AP = 0, ACP = 0, ADP = 0; // live entries reading, on hold, plan, completed, dropped
    QTimer ListTimer;           // one-shot retry of a fetch while the program is busy
    TMangaList CurrentMangas;   // the live list, grouped by status
    QList<PublishingData> PublishingItems;
    // Writes the cache after the service accepted a change.
    ListCacheSaver CacheSaveTimer;

    void RetrieveMangaList2();
    // Turns the API client's last fetched manga list into the list text and parses it.
    void LoadMangaSocketData();
    void ParseMangaList(bool FromCache);
    bool ParseMangaNode(TLibXML2& xml, int node, TManga& m, bool FromCache);
    // The merge step of ParseMangaList: updates CurrentMangas from the parsed entries in Mangas.
    bool MergeMangas();
    void CopyCurrentToMangas();
    void BuildCurrentMangas();
    void SaveMangaListCache();
    // Writes the list, in the cache's form, to a file; false when it could not be written.
    bool WriteMangaListFile(const QString& path) const;
    // The main menu's export command: writes the list to a file the user chooses.
    void ExportMangaXML();

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Queries (id = the service's manga id).
    int GetIndexByMangaID(int id) const;
    // Whether the user's list holds the manga, also when the list settings hide its group.
    bool InUserList(int id) const;
    bool FillTManga(TManga& target, int id) const;
    QString MangaInfobyID_series_title(int id) const;
    QString MangaInfobyID_series_imageurl(int id, bool simple) const;
    int MangaInfobyID_my_id(int id) const;
    int MangaInfobyID_my_status(int id) const;
    bool MangaInfobyID_data_UnknownChps(int id) const;
    bool MangaInfobyID_data_UnknownVols(int id) const;
    QString MangaInfobyID_MangaFolder(int id) const;

private:
    TManga* liveEntry(int id) const;

    // Entries of status groups left out of the live list by the list settings. They never reach
    // queries or panels, but the cache keeps them, and they count as in the user's list.
    TMangaList ExcludedMangas;
};

// The instance PlgMangaList and the loaded flag PlgMangaListLoaded live with the engine's
// plug-in table (core/PluginsEngine_definitions.h).
