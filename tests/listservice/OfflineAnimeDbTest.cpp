// The offline title tables: packed by the build's own packer, inflated and looked up by id.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <stdexcept>

#include "listservice/PluginAnimeList.h"
#include "support/TestUtil.h"

namespace {

// Packs a table text with the packer the build uses for the program's own tables.
QByteArray packWithBuildTool(const TestUtil::TempDir& dir, const QByteArray& table)
{
    const QString in = dir.write("table.txt", table);
    const QString out = dir.file("table.z");
    QProcess tool;
    tool.start(TestUtil::binaryDir() + "/tools/tablepack", {"--raw", in, out});
    EXPECT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return TestUtil::readAll(out);
}

} // namespace

TEST(OfflineAnimeDb, LookupsFollowTheLineNumberAndStayEmptyOutsideTheTable)
{
    TestUtil::TempDir dir;
    // LF line ends without a byte-order mark in the source; line 3 is empty; accented text.
    const QByteArray packed = packWithBuildTool(dir, "First Show\nSecond Show\n\nFourth Caf\xC3\xA9\n");
    TPlgAnimeList list;
    list.AnimeLocalNames = inflateOfflineTable(packed);
    list.AnimeLocalRelated = inflateOfflineTable(packWithBuildTool(dir, "2,4\n\n1\n"));
    ASSERT_EQ(list.AnimeLocalNames.size(), 4);

    const struct {
        int id;
        const char* name;
        const char* related;
    } cases[] = {
        {0, "", ""},           {-1, "", ""},       {1, "First Show", "2,4"}, {2, "Second Show", ""},
        {3, "", "1"},          {4, "Fourth Café", ""}, {5, "", ""},         {INT_MIN, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.LocalDBQueryName(c.id), QString::fromUtf8(c.name)) << c.id;
        EXPECT_EQ(list.AnimeInfoByID_Related(c.id), QString::fromUtf8(c.related)) << c.id;
    }
}

TEST(OfflineAnimeDb, SourceLineEndsAndByteOrderMarkDoNotChangeThePackedTable)
{
    TestUtil::TempDir dir;
    const QByteArray crlf = packWithBuildTool(dir, "\xEF\xBB\xBF" "A\r\nB\r\n");
    const QByteArray lf = packWithBuildTool(dir, "A\nB");
    EXPECT_EQ(crlf, lf);
    EXPECT_EQ(inflateOfflineTable(lf), QStringList({"A", "B"}));
    EXPECT_TRUE(inflateOfflineTable(packWithBuildTool(dir, "")).isEmpty());
}

TEST(OfflineAnimeDb, LinesEndAtCrLfOnly)
{
    const struct {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\nB", {"A", "B"}},
        {"a\rb\r\n\nc\r\r\n", {"a\rb", "\nc\r"}}, // lone CRs and LFs stay in their lines
        {"\r\n\r\n", {"", ""}},
        {"\n\r\n", {"\n"}},
        {"\xEF\xBB\xBF" "Caf\xC3\xA9\r\n", {QString::fromUtf8("Caf\xC3\xA9")}},
    };
    for (const auto& c : cases) // a bare zlib stream, as the packer writes
        EXPECT_EQ(inflateOfflineTable(qCompress(c.text).mid(4)), c.lines) << c.text.toPercentEncoding().toStdString();
}

TEST(OfflineAnimeDb, DamagedOrTruncatedStreamRaises)
{
    TestUtil::TempDir dir;
    const QByteArray packed = packWithBuildTool(dir, "Some title\nAnother title\n");
    QByteArray flipped = packed;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
    const QByteArray broken[] = {flipped, packed.left(packed.size() - 5), QByteArray(),
                                 QByteArray("not a zlib stream")};
    for (const QByteArray& b : broken)
        EXPECT_THROW(inflateOfflineTable(b), std::runtime_error) << b.toHex().toStdString();
}

TEST(OfflineAnimeDb, BuiltInTablesLoad)
{
    TPlgAnimeList list;
    list.LoadLocalAnimeDB();
    EXPECT_GT(list.AnimeLocalNames.size(), 50000);
    EXPECT_EQ(list.LocalDBQueryName(1), "COWBOY BEBOP");
    EXPECT_EQ(list.LocalDBQueryName(list.AnimeLocalNames.size() + 1), "");
    // No source of genres and relations is bundled: those tables are empty.
    EXPECT_TRUE(list.AnimeLocalGenres.isEmpty());
    EXPECT_EQ(list.AnimeInfoByID_Related(1), "");
}
