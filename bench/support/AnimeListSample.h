#pragma once
// A list as the service's fetch delivers it, read by the anime list plug-in, for the benchmarks
// that need a large list (cache load and save, merge, start-up with a filled cache).
#include <QString>

// A fetched list of `count` entries; `variant` changes the watched count of every tenth entry.
inline QString fetchedList(int count, int variant)
{
    QString t;
    t.reserve(count * 1200);
    const int statuses[] = {1, 2, 3, 4, 6};
    for (int i = 1; i <= count; ++i) {
        const int watched = (i % 10 == 0) ? variant : 1;
        t += QStringLiteral("  <anime>\r\n    <series_animedb_id>%1</series_animedb_id>\r\n").arg(i);
        t += QStringLiteral("    <series_title><![CDATA[Series Title Number %1 (TV)]]></series_title>\r\n").arg(i);
        t += QStringLiteral("    <series_synonyms><![CDATA[Alternative %1;Other Name %1;]]></series_synonyms>\r\n").arg(i);
        t += QStringLiteral("    <series_type>1</series_type>\r\n    <series_episodes>24</series_episodes>\r\n"
                            "    <series_status>1</series_status>\r\n    <series_start>1262304000</series_start>\r\n"
                            "    <series_end>1277942400</series_end>\r\n    <apiSeason>winter</apiSeason>\r\n"
                            "    <apiSeasonYear>2010</apiSeasonYear>\r\n");
        t += QStringLiteral("    <series_image>https://cdn.example/images/anime/1/%1l.jpg</series_image>\r\n").arg(i);
        t += QStringLiteral("    <series_genres>Action,Comedy,Drama</series_genres>\r\n    <my_id>0</my_id>\r\n");
        t += QStringLiteral("    <my_watched_episodes>%1</my_watched_episodes>\r\n").arg(watched);
        t += QStringLiteral("    <my_start_date>1262304000</my_start_date>\r\n"
                            "    <my_finish_date>-2208988800</my_finish_date>\r\n    <my_score>7</my_score>\r\n");
        t += QStringLiteral("    <my_status>%1</my_status>\r\n").arg(statuses[i % 5]);
        t += QStringLiteral("    <my_rewatching>0</my_rewatching>\r\n    <my_tags>one two</my_tags>\r\n"
                            "    <my_last_updated>1700000000</my_last_updated>\r\n  </anime>\r\n");
    }
    return t;
}

