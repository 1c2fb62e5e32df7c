#pragma once
// One entry of the user's manga list as the program keeps it in memory.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

#include "listservice/TAnimeObject.h"

inline constexpr std::array<const char*, 9> MangaTypeNames = {"",       "Manga",  "Novel", "One Shot",   "Doujin",
                                                               "Manhwa", "Manhua", "OEL",   "Light Novel"};

class TManga : public TListEntry {
public:
    TManga();

    // Copies every field of src; the year-first season cache stays this entry's own.
    void Assign(const TManga& src);
    // Season caption from the start date ("Winter 2023"; January and February count to the
    // winter of the year before); empty when the start date is empty. Not cached.
    QString ReadSeason();
    // The same with the year first ("2023 Winter"); "?" when there is no caption.
    QString ReadSeasonReverse();

    // Computes the name keys from the title and the synonym keys from the synonyms.
    void BuildNameKeys();
    void BuildSynonymKeys();

    int manga_mangadb_id = 0;
    QString manga_title;
    QStringList manga_series_synonym;
    int manga_series_type = 0;
    int manga_chapters = 0;
    int manga_volumes = 0;
    int manga_publishing_status = 0;
    QDate manga_series_start;
    QDate manga_series_end;
    QString manga_series_imageurl;
    QString manga_series_imageurl_simple;
    int my_read_chapters = 0;
    int my_read_volumes = 0;
    bool my_rereading = false;
    int extra_chpsDled = 0;
    int extra_TimesRead = 0;
    int extra_Reread_value = 0;
    bool data_UnknownChaps = false;
    bool data_UnknownVols = false;
    int data_RealChaps = 0;
    int data_RealVols = 0;
    QString pd_MangaFolder;
    int pd_DiskChapters = 0;
};

// Sort order of the manga list: titles, ordinal and case-sensitive (<0, 0, >0).
int CompareMangaTitle(const TManga& a, const TManga& b);
