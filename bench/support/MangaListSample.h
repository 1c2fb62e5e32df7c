#pragma once
// A manga list as the service's fetch delivers it, read by the manga list plug-in, for the
// benchmarks that need a large list (cache load and save, the exit with filled lists).
#include <QString>

// A fetched list of `count` entries; `variant` changes the read count of every tenth entry.
inline QString fetchedMangaList(int count, int variant)
{
    QString t;
    t.reserve(count * 1000);
    const int statuses[] = {1, 2, 3, 4, 6};
    for (int i = 1; i <= count; ++i) {
        const int read = (i % 10 == 0) ? variant : 1;
        t += QStringLiteral("  <manga>\r\n    <series_mangadb_id>%1</series_mangadb_id>\r\n").arg(i);
        t += QStringLiteral("    <series_title><![CDATA[Manga Title Number %1]]></series_title>\r\n").arg(i);
        t += QStringLiteral("    <series_synonyms><![CDATA[Alternative %1;Other Name %1;]]></series_synonyms>\r\n").arg(i);
        t += QStringLiteral("    <series_type>1</series_type>\r\n    <series_chapters>120</series_chapters>\r\n"
                            "    <series_volumes>12</series_volumes>\r\n    <series_status>2</series_status>\r\n"
                            "    <series_start>1262304000</series_start>\r\n    <series_end>1277942400</series_end>\r\n");
        t += QStringLiteral("    <series_image>https://cdn.example/images/manga/1/%1l.jpg</series_image>\r\n").arg(i);
        t += QStringLiteral("    <my_id>0</my_id>\r\n    <my_read_chapters>%1</my_read_chapters>\r\n").arg(read);
        t += QStringLiteral("    <my_read_volumes>1</my_read_volumes>\r\n    <my_start_date>1262304000</my_start_date>\r\n"
                            "    <my_finish_date>-2208988800</my_finish_date>\r\n    <my_score>7</my_score>\r\n");
        t += QStringLiteral("    <my_status>%1</my_status>\r\n").arg(statuses[i % 5]);
        t += QStringLiteral("    <my_rereading>0</my_rereading>\r\n    <my_tags>one two</my_tags>\r\n"
                            "    <my_last_updated>1700000000</my_last_updated>\r\n  </manga>\r\n");
    }
    return t;
}
