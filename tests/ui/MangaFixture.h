/*
 * Builds a fresh list of eight TManga entries from a table of Spec rows, one entry for each series
 * type 1 to 8, for tests of the manga page to filter, render and sort. Each call returns new
 * objects owned by the caller, so a test may edit them without touching another test's list. Each
 * Spec field is copied into its TManga field, except that a zero chapter count also marks the
 * count unknown, and every entry gets 1 of 3 volumes read.
 */
#pragma once
// A small manga list covering what the manga page's rules look at: every type, the three
// publishing states, unknown counts, re-reading, scores, read chapters, tags, synonyms and dates.
#include <memory>
#include <vector>

#include "listservice/TMangaObject.h"

namespace MangaFixture {

// One fixture entry; ids 1 to 8 follow the table order, which tests rely on when they index the
// list by position.
struct Spec {
    int id;
    const char* title;
    int type;
    int publishing; // stored meaning: 21 finished, 22 publishing, 23 not yet published
    int status;
    int read;
    int chapters;   // 0 = unknown
    int score;
    bool rereading;
    QDate start;
    QDate end;
    const char* tags;
    const char* synonym;
};

inline std::vector<std::unique_ptr<TManga>> List()
{
    // Marks an absent start or end date; entry 4 has it for both, and open-ended series have it as
    // their end.
    const QDate none(1900, 1, 1);
    const Spec specs[] = {
        {1, "Alpha Blade", 1, 21, 1, 5, 20, 7, false, QDate(2019, 4, 1), QDate(2020, 3, 1), "fav", ""},
        {2, "Bright Novel", 2, 22, 1, 0, 0, 0, false, QDate(2020, 5, 1), none, "", "Light Story"},
        {3, "Cold One Shot", 3, 21, 2, 1, 1, 9, false, QDate(2021, 1, 10), QDate(2021, 1, 10), "", ""},
        {4, "Doujin Days", 4, 23, 6, 0, 12, 0, false, none, none, "", ""},
        {5, "East Wind", 5, 22, 3, 30, 0, 6, true, QDate(2018, 12, 1), none, "", ""},
        {6, "Far Mountain", 6, 21, 4, 2, 40, 0, false, QDate(2049, 3, 1), none, "", ""},
        {7, "Green OEL", 7, 21, 2, 8, 8, 5, false, QDate(2015, 6, 1), QDate(2016, 6, 1), "", ""},
        {8, "Hidden Light", 8, 21, 1, 3, 10, 0, false, QDate(2022, 2, 1), QDate(2022, 9, 1), "", ""},
    };
    std::vector<std::unique_ptr<TManga>> list;
    for (const Spec& s : specs) {
        auto m = std::make_unique<TManga>();
        m->manga_mangadb_id = s.id;
        m->manga_title = QString::fromLatin1(s.title);
        m->manga_series_type = s.type;
        m->manga_publishing_status = s.publishing;
        m->my_status = s.status;
        m->my_read_chapters = s.read;
        // A zero count marks the total unknown; e.g. East Wind (read 30, chapters 0) gets
        // data_RealChaps 0 and manga_chapters 30 + 10 = 40.
        m->data_UnknownChaps = s.chapters == 0;
        m->data_RealChaps = s.chapters;
        m->manga_chapters = s.chapters == 0 ? s.read + 10 : s.chapters;
        m->manga_volumes = 3;
        m->data_RealVols = 3;
        m->my_read_volumes = 1;
        m->my_score = s.score;
        m->my_rereading = s.rereading;
        m->manga_series_start = s.start;
        m->manga_series_end = s.end;
        m->my_tags = QString::fromLatin1(s.tags);
        // An empty synonym string leaves the synonym list empty and data_hassynonym as it was.
        if (*s.synonym) {
            m->manga_series_synonym = QStringList{QString::fromLatin1(s.synonym)};
            m->data_hassynonym = true;
        }
        list.push_back(std::move(m));
    }
    return list;
}

} // namespace MangaFixture
