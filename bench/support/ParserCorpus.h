#pragma once
// The public corpus of release names the parser benchmarks share: 20 titles in 12 forms (player
// titles, file names, paths, scene names), 240 names.
#include <QString>
#include <QStringList>

inline QStringList ParserCorpus() {
    const char* const titles[] = {
        "Show Name", "Fullmetal Alchemist Brotherhood", "Toradora!", "Steins;Gate", "Kimi no Na wa",
        "Shingeki no Kyojin", "Pokémon", "進撃の巨人", "Clannad After Story", "Higurashi no Naku Koro ni Kai",
        "K-On!!", "Mahou Shoujo Madoka Magica", "Code Geass R2", "Ano Hi Mita Hana", "Gintama'",
        "Natsume Yuujinchou Shi", "Haikyuu!! Second Season", "Re:Zero kara Hajimeru", "Nichijou", "Mushishi"};
    const char* const forms[] = {
        "[Group] %1 - %2 [720p].mkv",
        "[Group] %1 - %2v2 [1080p][ABCD1234].mkv",
        "[Grp]_%1_-_%2_(1280x720_h264).mkv",
        "%1 Episode %2 - VLC media player",
        "%1 - %2 END.avi",
        "/home/user/Videos/%1/[Sub] %1 - %2 (BD 1920x1080 x264).mkv",
        "%2 %1.mp4",
        "%1.S01E%2.DVDRip.XviD.avi",
        "[Raw] %1 %2 RAW.mp4",
        "%1 [%2 of 24].ogm",
        "[Group] %1 OAV%2 [DVD].mkv",
        "%1 Ep %2 (Part 1) {Remastered}.wmv",
    };
    QStringList names;
    int ep = 1;
    for (const char* t : titles)
        for (const char* f : forms) {
            names << QString::fromUtf8(f).replace("%1", QString::fromUtf8(t)).replace("%2",
                                                                                  QString("%1").arg(ep, 2, 10, QChar('0')));
            ep = ep % 26 + 1;
        }
    return names;
}

// A title of at least `size` characters made of one piece repeated, ended as an episode's file
// name: outside input of any size, for checking that the parse grows in proportion to it.
inline QString RepeatedTitle(const QString& piece, qsizetype size) {
    QString title;
    title.reserve(size + piece.size() + 16);
    while (title.size() < size)
        title += piece;
    title += QStringLiteral(" - 05.mkv");
    return title;
}
