#pragma once
// A list as the service's fetch delivers it, read by the anime list plug-in, for the benchmarks
// that need a large list (cache load and save, merge, start-up with a filled cache).
#include "ListSample.h"

// A fetched list of `count` entries; `variant` changes the watched count of every tenth entry.
inline QString fetchedList(int count, int variant)
{
    static const ListSampleShape anime {
        QStringLiteral("anime"),
        QStringLiteral("series_animedb_id"),
        QStringLiteral("Series Title Number %1 (TV)"),
        {{"series_type", "1"}, {"series_episodes", "24"}, {"series_status", "1"}, {"series_start", "1262304000"},
         {"series_end", "1277942400"}, {"apiSeason", "winter"}, {"apiSeasonYear", "2010"}},
        QStringLiteral("anime"),
        {{"series_genres", "Action,Comedy,Drama"}},
        QStringLiteral("my_watched_episodes"),
        {},
        QStringLiteral("my_rewatching"),
        1200};
    return fetchedListOf(anime, count, variant);
}
