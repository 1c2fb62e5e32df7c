#pragma once
// The anime list plug-in: the user's anime list in memory and its offline title tables.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The packed offline tables compiled into the program: "XG" genres, "XN" titles, "XR" related
// ids. Empty for an unknown name.
QByteArray packedOfflineTable(const QString& name);

// Inflates one packed table (a zlib stream) into its lines, line n belonging to the anime with
// id n. Throws std::runtime_error when the stream is damaged or cut short.
QStringList inflateOfflineTable(const QByteArray& packed);

class TPlgAnimeList {
public:
    // Offline tables, read-only after LoadLocalAnimeDB.
    QStringList AnimeLocalGenres;
    QStringList AnimeLocalNames;
    QStringList AnimeLocalRelated;

    void LoadLocalAnimeDB();
    // Title of any anime id from the offline table; empty when the table has none.
    QString LocalDBQueryName(int id) const;
    // Comma-separated ids of anime related to id, from the offline table; empty when none.
    QString AnimeInfoByID_Related(int id) const;
};
