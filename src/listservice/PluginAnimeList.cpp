#include "listservice/PluginAnimeList.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// Line id of a table (ids count from 1); empty outside the table.
QString tableLine(const QStringList& table, int id)
{
    if (id < 1 || id > table.size())
        return {};
    return table.at(id - 1);
}

} // namespace

QStringList inflateOfflineTable(const QByteArray& packed)
{
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        throw std::runtime_error("offline table: cannot start inflating");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = static_cast<uInt>(packed.size());
    QByteArray text;
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof(chunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        text.append(chunk, static_cast<qsizetype>(sizeof(chunk) - zs.avail_out));
        // Z_BUF_ERROR with all input consumed means the stream was cut short.
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("offline table: damaged zlib stream");

    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (text.isEmpty())
        return {};
    QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    // Every line ends in CR LF, so the text after the last one is no line.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TPlgAnimeList::LoadLocalAnimeDB()
{
    AnimeLocalGenres = inflateOfflineTable(packedOfflineTable(QStringLiteral("XG")));
    AnimeLocalNames = inflateOfflineTable(packedOfflineTable(QStringLiteral("XN")));
    AnimeLocalRelated = inflateOfflineTable(packedOfflineTable(QStringLiteral("XR")));
}

QString TPlgAnimeList::LocalDBQueryName(int id) const
{
    return tableLine(AnimeLocalNames, id);
}

QString TPlgAnimeList::AnimeInfoByID_Related(int id) const
{
    return tableLine(AnimeLocalRelated, id);
}
