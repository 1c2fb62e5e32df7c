#pragma once
// A small anime list for the recognition and now-playing tests.
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/AppCore.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/TAnimeObject.h"
#include "support/TestUtil.h"

namespace AnimeFixture {

struct EntrySpec {
    int id;
    const char* title;
    QStringList synonyms;
    int episodes;
    int status;
    int airing;
    int watched;
};

// Six entries: exact titles, synonyms, a title that only reduces to letters, a season-2 title,
// a title of unknown length whose synonym repeats another title, and a show not yet aired.
inline const EntrySpec kFixture[] = {
    {101, "Show Name", {}, 12, 1, 2, 5},
    {102, "Kanon", {"Kanon 2006", "Kanon Kyoto Animation"}, 24, 2, 2, 24},
    {103, "Working!!", {"Wagnaria!!"}, 13, 6, 2, 0},
    {104, "Xyz Season 2", {}, 12, 3, 2, 3},
    {105, "Show Name Extended", {"Show Name"}, 0, 1, 1, 40},
    {106, "Future Show", {}, 12, 1, 3, 0},
};

// One entry of a test list with its match keys built: watching, airing, none watched unless
// said; an episode count of 0 is an unknown count.
inline std::unique_ptr<TAnime> makeEntry(int id, const QString& title, const QStringList& synonyms = {},
                                         int episodes = 12, int status = 1, int airing = 2, int watched = 0) {
    auto a = std::make_unique<TAnime>();
    a->series_animedb_id = id;
    a->show_title = title;
    a->series_synonym = synonyms;
    a->data_hassynonym = !synonyms.isEmpty();
    a->series_episodes = episodes;
    a->data_UnknownEps = episodes == 0;
    a->my_status = status;
    a->series_airingstatus = airing;
    a->my_watched_episodes = watched;
    a->BuildNameKeys();
    a->BuildSynonymKeys();
    return a;
}

inline std::vector<std::unique_ptr<TAnime>> fixtureList() {
    std::vector<std::unique_ptr<TAnime>> list;
    for (const EntrySpec& s : kFixture)
        list.push_back(makeEntry(s.id, QString::fromUtf8(s.title), s.synonyms, s.episodes, s.status, s.airing, s.watched));
    return list;
}

// The anime list plug-in, loaded for real (its cache in a temporary profile folder) and holding
// the fixture entries as its live list.
class LoadedList {
public:
    LoadedList() : savedUserDir_(UserDir) {
        UserDir = dir_.path() + "/";
        list_ = new TPlgAnimeList();
        list_->CurrentAnimes = fixtureList();
    }
    ~LoadedList() {
        if (PlgAnimeList == list_) delete list_;
        UserDir = savedUserDir_;
    }
    LoadedList(const LoadedList&) = delete;
    LoadedList& operator=(const LoadedList&) = delete;

    TAnime& entry(int id) const {
        for (auto& a : list_->CurrentAnimes)
            if (a->series_animedb_id == id) return *a;
        throw std::out_of_range("no such fixture entry");
    }

private:
    TestUtil::TempDir dir_;
    QString savedUserDir_;
    TPlgAnimeList* list_;
};

} // namespace AnimeFixture
