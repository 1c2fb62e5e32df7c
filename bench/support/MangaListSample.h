#pragma once
// A manga list as the service's fetch delivers it, read by the manga list plug-in, for the
// benchmarks that need a large list (cache load and save, the exit with filled lists).
#include "ListSample.h"

// A fetched list of `count` entries; `variant` changes the read count of every tenth entry.
inline QString fetchedMangaList(int count, int variant)
{
    static const ListSampleShape manga {
        QStringLiteral("manga"),
        QStringLiteral("series_mangadb_id"),
        QStringLiteral("Manga Title Number %1"),
        {{"series_type", "1"}, {"series_chapters", "120"}, {"series_volumes", "12"}, {"series_status", "2"},
         {"series_start", "1262304000"}, {"series_end", "1277942400"}},
        QStringLiteral("manga"),
        {},
        QStringLiteral("my_read_chapters"),
        {{"my_read_volumes", "1"}},
        QStringLiteral("my_rereading"),
        1000};
    return fetchedListOf(manga, count, variant);
}
