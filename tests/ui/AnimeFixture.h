#pragma once
// A small anime list that exercises every filter rule: one entry per type, airing status and
// list status of interest, with genres, tags, synonyms, seasons, dates and update times apart.
#include <QDateTime>

#include <memory>
#include <vector>

#include "listservice/TAnimeObject.h"

namespace AnimeFixture {

// The moment the fixture's update times are measured from.
inline QDateTime Now() { return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC); }

struct Spec {
    int id;
    const char* title;
    int type, airing, status, score, watched, disk, episodes;
    const char* genres;
    const char* tags;
    const char* synonym;
    const char* season;
    int year;
    int daysSinceUpdate;
    QDate start, end;
};

inline std::unique_ptr<TAnime> make(const Spec& s)
{
    auto a = std::make_unique<TAnime>();
    a->series_animedb_id = s.id;
    a->show_title = QString::fromUtf8(s.title);
    a->series_type = s.type;
    a->series_airingstatus = s.airing;
    a->my_status = s.status;
    a->my_id = s.id * 10;
    a->my_score = s.score;
    a->my_watched_episodes = s.watched;
    a->pd_DiskEpisodes = s.disk;
    a->series_episodes = s.episodes;
    a->series_genres = QString::fromUtf8(s.genres);
    a->my_tags = QString::fromUtf8(s.tags);
    if (*s.synonym) {
        a->series_synonym = QStringList {QString::fromUtf8(s.synonym)};
        a->data_hassynonym = true;
    }
    a->apiSeason = QString::fromUtf8(s.season);
    a->apiSeasonYear = s.year;
    a->my_last_updated = Now().addDays(-s.daysSinceUpdate);
    a->series_start = s.start;
    a->series_end = s.end;
    return a;
}

// Ids 1..10; status 5 and 0 for ids 5 and 6; id 7 is the one played in the tests that need one.
inline std::vector<std::unique_ptr<TAnime>> List()
{
    const Spec specs[] = {
        {1, "Alpha Saga", 1, 1, 1, 7, 12, 12, 12, "Action, Drama", "fav rewatch", "", "spring", 2020, 2,
         {2020, 4, 1}, {2020, 6, 30}},
        {2, "Bravo Days", 2, 2, 1, 0, 3, 5, 6, "Comedy", "", "", "summer", 2021, 31, {2021, 7, 1}, {2021, 9, 30}},
        {3, "Charlie", 3, 3, 6, 0, 0, 0, 1, "Mecha", "", "", "fall", 2022, 30, {2022, 10, 1}, {2022, 10, 1}},
        {4, "Delta", 4, 1, 2, 9, 2, 2, 2, "Drama", "", "Echo Quest", "spring", 2020, 1, {2020, 4, 5},
         {2020, 4, 5}},
        {5, "Foxtrot", 5, 1, 5, 0, 0, 0, 10, "Drama", "", "", "", 0, 1, {2019, 1, 1}, {2019, 3, 1}},
        {6, "Golf", 6, 1, 0, 0, 0, 0, 1, "Music", "", "", "", 0, 1, {2018, 1, 1}, {2018, 1, 1}},
        {7, "Hotel Nights", 1, 2, 4, 0, 4, 4, 24, "Drama", "", "", "winter", 2024, 1, {2024, 1, 5},
         {2024, 6, 20}},
        {8, "India Ink", 1, 1, 3, 5, 8, 10, 13, "Slice of Life", "", "", "spring", 2020, 1, {2020, 4, 2},
         {2020, 6, 25}},
        {9, "Juliet", 2, 1, 1, 0, 0, 3, 3, "Romance", "", "", "summer", 2020, 1, {2020, 7, 1}, {2020, 7, 1}},
        {10, "Kilo", 1, 1, 2, 8, 26, 26, 26, "Action", "", "", "fall", 2019, 1, {2019, 10, 1}, {2020, 3, 31}},
    };
    std::vector<std::unique_ptr<TAnime>> list;
    for (const Spec& s : specs)
        list.push_back(make(s));
    return list;
}

} // namespace AnimeFixture
