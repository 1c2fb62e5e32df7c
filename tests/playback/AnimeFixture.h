#pragma once
// A small anime list for the recognition and now-playing tests.
#include <QStringList>

#include <memory>
#include <vector>

#include "core/MyStrStuff.h"
#include "listservice/TAnimeObject.h"
#include "playback/ReleaseParser.h"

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

inline void keysOf(const QString& name, QString& cleanW, QString& fourChars, QStringList& words) {
    cleanW = asciiLower(CleanTitleChars(name));
    fourChars = TrimRightBlanksOf(LongWordsOf(cleanW));
    words = fourChars.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
inline void buildKeys(TAnime& a) {
    keysOf(a.DisplayName(), a.process_name_CleanW, a.process_name_4chars, a.process_name_4chars_delimited);
    for (const QString& syn : a.series_synonym) {
        QString c, f;
        QStringList w;
        keysOf(syn, c, f, w);
        a.process_series_synonym_CleanW << c;
        a.process_series_synonym_4chars << f;
        a.process_series_synonym_4chars_delimited << w;
    }
}

inline std::vector<std::unique_ptr<TAnime>> fixtureList() {
    std::vector<std::unique_ptr<TAnime>> list;
    for (const EntrySpec& s : kFixture) {
        auto a = std::make_unique<TAnime>();
        a->series_animedb_id = s.id;
        a->show_title = QString::fromUtf8(s.title);
        a->series_synonym = s.synonyms;
        a->data_hassynonym = !s.synonyms.isEmpty();
        a->series_episodes = s.episodes;
        a->data_UnknownEps = s.episodes == 0;
        a->my_status = s.status;
        a->series_airingstatus = s.airing;
        a->my_watched_episodes = s.watched;
        buildKeys(*a);
        list.push_back(std::move(a));
    }
    return list;
}

} // namespace AnimeFixture
