#pragma once
// Synthetic entries of an anime list for the recognition benchmarks: titles of one to five words
// from a small vocabulary and a number, a third of them with two synonyms, as list titles vary.
#include <QString>
#include <QStringList>

#include <memory>

#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"

// Appends `count` entries with ids from `firstId` on.
inline void addSyntheticEntries(TitleMatcher::Entries& list, int count, int firstId) {
    const char* const words[] = {"Shingeki", "Kyojin",     "Clannad",   "After",       "Story",
                                 "Natsume",  "Yuujinchou", "Mahou",     "Shoujo",      "Madoka",
                                 "Magica",   "Haikyuu",    "Second",    "Season",      "Gintama",
                                 "Mushishi", "Nichijou",   "Toradora!", "Steins;Gate", "Hajimeru"};
    constexpr int nWords = sizeof(words) / sizeof(words[0]);
    for (int i = 0; i < count; ++i) {
        auto a = std::make_unique<TAnime>();
        a->series_animedb_id = firstId + i;
        QStringList title;
        for (int w = 0; w <= i % 5; ++w)
            title << QString::fromUtf8(words[(i / (w + 1) + w * 7) % nWords]);
        a->show_title = title.join(' ') + QStringLiteral(" %1").arg(i);
        if (i % 3 == 0) {
            a->series_synonym = {QStringLiteral("Alt Title %1").arg(i), QStringLiteral("%1 Another Name").arg(i)};
            a->data_hassynonym = true;
        }
        a->series_episodes = 12 + i % 40;
        a->my_status = 1 + i % 3;
        a->series_airingstatus = 2;
        a->BuildNameKeys();
        a->BuildSynonymKeys();
        list.push_back(std::move(a));
    }
}
