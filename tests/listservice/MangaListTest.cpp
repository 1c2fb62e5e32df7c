// The manga list plug-in: its cache file, the merge of fetched lists, the list events and the
// queries.
#include <QFile>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginMangaList.h"
#include "support/FakeListService.h"
#include "ApiFixture.h"
#include "ListPluginFixture.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/MainCommands.h"

namespace {

// One "manga" node as a fetch gives it (the service's publishing status, no real counts).
struct MNode {
    // Builds a node from the fields the tests vary most; volumes, type, publishing status,
    // re-reading and synonyms keep their defaults and are set on the object afterwards.
    MNode(int id, const QString& title, int status = 1, int chapters = 50, int read = 0)
        : id(id), title(title), status(status), chapters(chapters), read(read)
    {
    }
    int id = 0;
    QString title;
    // User list status, passed to nodeUserTail; the tests group 1 as reading, 2 completed, 4
    // dropped and 6 plan to read, and a 0 is read back as 1.
    int status = 1;
    // A 0 here makes the chapter count unknown; the list then shows read + 10 instead.
    int chapters = 50;
    int volumes = 5;
    int read = 0;
    int type = 1;
    // Written as series_status; the parse reads 2 back as manga_publishing_status 22 and 1 as 21,
    // while the cache keeps the service value.
    int publishing = 2;
    bool rereading = false;
    // Semicolon-separated list; the reader trims items and drops empty ones and those equal to the
    // title, ignoring case, as the normalising test shows.
    QString synonyms;
};


// Serialises one node into the text a fetch leaves behind: the head from nodeHead, the series
// fields, then the user tail with a fixed last-updated value.
QString mnodeText(const MNode& n)
{
    QList<NodeChild> c = nodeHead("series_mangadb_id", n.id, n.title, n.synonyms);
    // The series fields in cache order; start and end are fixed for every node, and the image URL
    // ends in the id so the short image query can be checked against it.
    c += {{"series_type", QString::number(n.type)}, {"series_chapters", QString::number(n.chapters)},
          {"series_volumes", QString::number(n.volumes)}, {"series_status", QString::number(n.publishing)},
          {"series_start", "1704067200"}, {"series_end", "-2208988800"},
          {"series_image", QStringLiteral("https://cdn.example/images/manga/1/%1.jpg").arg(n.id)}, {"my_id", "0"},
          {"my_read_chapters", QString::number(n.read)}, {"my_read_volumes", "0"}};
    return listNodeText("manga", c + nodeUserTail(n.status, 0, "my_rereading", n.rereading, "", 1700000000));
}

// Traits the ListPluginTest fixture uses to reach the manga plug-in: the global instance slot, the
// live vector, the id member and the event code a parse sends.
struct MangaSide {
    using Plugin = TPlgMangaList;
    static Plugin*& instance() { return PlgMangaList; }
    static constexpr auto Live = &TPlgMangaList::CurrentMangas;
    static constexpr auto Id = &TManga::manga_mangadb_id;
    static constexpr int ParsedEvent = EvMangaListParsed;
};

class MangaListTest : public ListPluginTest<MangaSide> {
protected:
    // Stands in for a finished fetch: the node texts are concatenated into HTMLParseStrings and
    // ParseMangaList(false) merges them, so each call is one merge against the live list.
    void fetch(const QList<MNode>& nodes)
    {
        QString t;
        for (const MNode& n : nodes)
            t += mnodeText(n);
        // The parser reads this field, so it must be filled before ParseMangaList runs.
        PlgMangaList->HTMLParseStrings = t;
        PlgMangaList->ParseMangaList(false);
    }
    QString cacheText() const { return fileText("mlist4.xml"); }
    // Looks an entry up by id in the live list; an absent id records a test failure naming that
    // id.
    TManga& entry(int id)
    {
        const int i = PlgMangaList->GetIndexByMangaID(id);
        EXPECT_GE(i, 0) << id;
        return *PlgMangaList->CurrentMangas[static_cast<size_t>(i)];
    }
};

} // namespace

// A cache of an earlier run loads with the in-memory meanings and is written back byte for byte.
TEST_F(MangaListTest, CacheRoundTripKeepsTheStoredMeanings)
{
    // The cache has leading bytes, CRLF line ends, entity escapes and CDATA sections; unload must
    // reproduce all of them exactly, since the test compares bytes.
    const QByteArray cache =
        "\xEF\xBB\xBF<myanimelist>\r\n"
        "  <manga>\r\n"
        "    <series_mangadb_id>11</series_mangadb_id>\r\n"
        "    <series_title><![CDATA[Endless Road]]></series_title>\r\n"
        "    <series_synonyms><![CDATA[Caf\xC3\xA9 Road;ER]]></series_synonyms>\r\n"
        "    <series_type>5</series_type>\r\n"
        "    <series_chapters>47</series_chapters>\r\n"
        "    <series_volumes>13</series_volumes>\r\n"
        "    <series_Realchapters>0</series_Realchapters>\r\n"
        "    <series_Realvolumes>0</series_Realvolumes>\r\n"
        "    <series_status>2</series_status>\r\n"
        "    <series_start>939945600</series_start>\r\n"
        "    <series_end>-2208988800</series_end>\r\n"
        "    <series_image>https://cdn.example/images/manga/3/1234.jpg</series_image>\r\n"
        "    <my_id>0</my_id>\r\n"
        "    <my_read_chapters>37</my_read_chapters>\r\n"
        "    <my_read_volumes>3</my_read_volumes>\r\n"
        "    <my_start_date>1704153600</my_start_date>\r\n"
        "    <my_finish_date>-2208988800</my_finish_date>\r\n"
        "    <my_score>8</my_score>\r\n"
        "    <my_status>1</my_status>\r\n"
        "    <my_rereading>1</my_rereading>\r\n"
        "    <my_tags>long &amp; slow</my_tags>\r\n"
        "    <my_last_updated>1700000000</my_last_updated>\r\n"
        "  </manga>\r\n"
        "  <manga>\r\n"
        "    <series_mangadb_id>12</series_mangadb_id>\r\n"
        "    <series_title><![CDATA[Tom &amp; Jerry]]></series_title>\r\n"
        "    <series_type>2</series_type>\r\n"
        "    <series_chapters>20</series_chapters>\r\n"
        "    <series_volumes>2</series_volumes>\r\n"
        "    <series_Realchapters>20</series_Realchapters>\r\n"
        "    <series_Realvolumes>2</series_Realvolumes>\r\n"
        "    <series_status>1</series_status>\r\n"
        "    <series_start>-2208988800</series_start>\r\n"
        "    <series_end>-2208988800</series_end>\r\n"
        "    <series_image></series_image>\r\n"
        "    <my_id>0</my_id>\r\n"
        "    <my_read_chapters>20</my_read_chapters>\r\n"
        "    <my_read_volumes>2</my_read_volumes>\r\n"
        "    <my_start_date>-2208988800</my_start_date>\r\n"
        "    <my_finish_date>-2208988800</my_finish_date>\r\n"
        "    <my_score>0</my_score>\r\n"
        "    <my_status>2</my_status>\r\n"
        "    <my_rereading>0</my_rereading>\r\n"
        "    <my_tags></my_tags>\r\n"
        "    <my_last_updated>1600000000</my_last_updated>\r\n"
        "  </manga>\r\n"
        "</myanimelist>\r\n";
    dir.write("mlist4.xml", cache);

    TPlgMangaList& list = load();
    // Reading (11) comes before completed (12), the live list's group order.
    ASSERT_EQ(liveIds(), (QList<int>{11, 12}));
    // A load from the cache is reported as a first load, with flag 0.
    EXPECT_EQ(parsedFlags(), QList<int>{0});
    const TManga& m = entry(11);
    // Stored series_status 2 is held in memory as 22.
    EXPECT_EQ(m.manga_publishing_status, 22);
    EXPECT_EQ(m.manga_series_type, 5);
    // Real counts of 0 mark both counts unknown, while the stored series_chapters 47 is kept as
    // the shown guess.
    EXPECT_TRUE(m.data_UnknownChaps);
    EXPECT_TRUE(m.data_UnknownVols);
    EXPECT_EQ(m.manga_chapters, 47); // read + 10
    EXPECT_EQ(m.manga_volumes, 13);
    EXPECT_TRUE(m.my_rereading);
    // The synonyms are split at the semicolon; the two bytes inside the CDATA are read as UTF-8.
    EXPECT_EQ(m.manga_series_synonym, QStringList({"Café Road", "ER"}));
    EXPECT_EQ(m.my_start_date, QDate(2024, 1, 2));
    EXPECT_EQ(m.manga_series_imageurl_simple, "1234");
    // A cached title is not decoded a second time.
    EXPECT_EQ(entry(12).manga_title, "Tom &amp; Jerry");
    // Stored series_status 1 is held as 21.
    EXPECT_EQ(entry(12).manga_publishing_status, 21);
    EXPECT_EQ(list.AC, 1);
    EXPECT_EQ(list.ACP, 1);

    unload();
    // Unloading writes the cache again, and it must equal the input byte for byte.
    EXPECT_EQ(TestUtil::readAll(UserDir + "mlist4.xml"), cache);
}

TEST_F(MangaListTest, NodeReadingNormalisesTypeStatusAndUnknownCounts)
{
    load();
    // Types -1 and 0 are both normalised to 1.
    MNode typeMinus = MNode(1, "Minus");
    typeMinus.type = -1;
    MNode typeZero = MNode(2, "Zero");
    typeZero.type = 0;
    // Chapters 0 and read 4 give unknown chapters; volumes are zeroed too, with none read.
    MNode unknown = MNode(3, "Open Ended", 1, 0, 4);
    unknown.volumes = 0;
    MNode reread = MNode(4, "Again", 2, 30, 30);
    reread.rereading = true;
    reread.synonyms = "Again;again; Once More ;";
    // A node with id 0 is dropped by the merge.
    MNode noId = MNode(0, "No Id");
    // A user status of 0 is read as 1, reading.
    MNode statusZero = MNode(5, "Status Zero", 0);
    fetch({typeMinus, typeZero, unknown, reread, noId, statusZero});

    // Id 0 is absent, and all five remaining entries are in the reading group after the status
    // rules apply.
    EXPECT_EQ(liveIds(), (QList<int>{4, 1, 3, 5, 2}));
    EXPECT_EQ(entry(1).manga_series_type, 1);
    EXPECT_EQ(entry(2).manga_series_type, 1);
    EXPECT_TRUE(entry(3).data_UnknownChaps);
    EXPECT_TRUE(entry(3).data_UnknownVols);
    // The guesses are read + 10: 4 + 10 = 14 chapters, 0 + 10 = 10 volumes.
    EXPECT_EQ(entry(3).manga_chapters, 14);
    EXPECT_EQ(entry(3).manga_volumes, 10);
    EXPECT_EQ(entry(4).my_status, 1); // re-reading a completed manga reads as reading
    EXPECT_EQ(entry(4).manga_series_synonym, QStringList{"Once More"});
    EXPECT_EQ(entry(5).my_status, 1);
    // The default publishing value 2 becomes 22.
    EXPECT_EQ(entry(1).manga_publishing_status, 22);

    // The unknown counts survive the cache: the real counts stay 0 on disk.
    unload();
    // The cache keeps the service meanings: real counts 0 and series_status 2, not 22.
    const QString cache = cacheText();
    EXPECT_TRUE(cache.contains("<series_mangadb_id>3</series_mangadb_id>\r\n"));
    const qsizetype at = cache.indexOf("<series_mangadb_id>3<");
    // The 600-character window starting at entry 3's id covers that entry's fields and no others.
    EXPECT_TRUE(cache.mid(at, 600).contains("<series_Realchapters>0</series_Realchapters>"));
    EXPECT_TRUE(cache.mid(at, 600).contains("<series_status>2</series_status>"));
    // A reload rebuilds the unknown flag and the 14-chapter guess from the zero real count.
    load();
    EXPECT_TRUE(entry(3).data_UnknownChaps);
    EXPECT_EQ(entry(3).manga_chapters, 14);
}

TEST_F(MangaListTest, MergeReportsOnlyRealChangesAndGroupsByStatus)
{
    TPlgMangaList& list = load();
    const MNode one = MNode(1, "One", 1);
    const MNode two = MNode(2, "Two", 2, 20, 20);
    const MNode three = MNode(3, "Three", 6);
    const MNode four = MNode(4, "Four", 4);
    // Parse order here: 1 and 3 are reading and plan to read, then 2 completed, then 4 dropped.
    fetch({one, two, three, four}); // first load: no change reported
    EXPECT_EQ(liveIds(), (QList<int>{1, 3, 2, 4})); // reading, plan to read, completed, dropped
    // An identical fetch changes nothing, so it reports flag 0.
    fetch({one, two, three, four});
    MNode more = one;
    more.read = 7;
    // A changed read count makes the merge report a change, with flag 1.
    fetch({more, two, three, four});
    // A removal is also a change, and entry 3 leaves the live list.
    fetch({more, two, four}); // three left the service's list
    EXPECT_EQ(parsedFlags(), (QList<int>{0, 0, 1, 1}));
    EXPECT_EQ(liveIds(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(entry(1).my_read_chapters, 7);
    EXPECT_EQ(list.AC, 1);
    EXPECT_EQ(list.ACP, 1);
    EXPECT_EQ(list.ADP, 1);
    EXPECT_EQ(list.AP, 0);

    // Excluded groups never reach the live list (nor the cache).
    PlgOpt_MangaList_IncludeDropped = false;
    fetch({more, two, four});
    EXPECT_EQ(liveIds(), (QList<int>{1, 2}));
    // The removal of the dropped entry counts as a change.
    EXPECT_EQ(parsedFlags().last(), 1);
    // The matches table follows the filtered live list and holds two entries.
    EXPECT_EQ(MangaMatches.size(), 2);
}

TEST_F(MangaListTest, ListEventsChangeTheEntry)
{
    load();
    MNode open = MNode(1, "Open", 1, 0, 4);
    open.volumes = 0;
    MNode reread = MNode(2, "Reread", 2, 30, 30);
    reread.rereading = true;
    // Entry 1 has unknown chapter and volume counts; entry 2 is a completed manga being re-read.
    fetch({open, reread, MNode(3, "Done", 2, 10, 10)});

    // List events carry the manga id and then the new value in the next integer argument.
    SendEvent(EvChapterUpdated, 1, 9, 0, {}, {}, {});
    SendEvent(EvVolumeUpdated, 1, 2, 0, {}, {}, {});
    EXPECT_EQ(entry(1).my_read_chapters, 9);
    // The unknown chapter guess follows the new read count: 9 + 10 = 19; volumes 2 + 10 = 12.
    EXPECT_EQ(entry(1).manga_chapters, 19); // unknown count follows
    EXPECT_EQ(entry(1).manga_volumes, 12);
    // Any change stamps my_last_updated with the current time.
    EXPECT_GT(entry(1).my_last_updated, QDateTime::currentDateTimeUtc().addSecs(-60));

    SendEvent(EvMangaScoreUpdated, 1, 8, 0, {}, {}, {});
    EXPECT_EQ(entry(1).my_score, 8);
    // 2024 is a leap year, so the 29th of February is a valid start date.
    SendEvent(EvMangaStartDateUpdated, 1, 0, 0, "2024", "2", "29");
    SendEvent(EvMangaFinishDateUpdated, 1, 0, 0, "2024", "2", "30"); // no such day: ignored
    // A non-numeric year is ignored like an impossible day.
    SendEvent(EvMangaFinishDateUpdated, 1, 0, 0, "x", "1", "1");
    EXPECT_EQ(entry(1).my_start_date, QDate(2024, 2, 29));
    // Neither bad date was stored: the finish date stays unset, read as invalid or as 1900-01-01.
    EXPECT_FALSE(entry(1).my_finish_date.isValid() && entry(1).my_finish_date != QDate(1900, 1, 1));
    SendEvent(EvMangaTagsUpdated, 1, 0, 0, "a b", {}, {});
    EXPECT_EQ(entry(1).my_tags, "a b");

    // Completing ends the re-reading; the entry moves to its group.
    SendEvent(EvMangaStatusUpdated, 2, 2, 0, {}, {}, {});
    EXPECT_FALSE(entry(2).my_rereading);
    EXPECT_EQ(entry(2).my_status, 2);
    // Entry 2 now sits after 3 in the completed group, behind reading entry 1.
    EXPECT_EQ(liveIds(), (QList<int>{1, 3, 2}));
    // Starting to re-read a completed manga makes it a reading one.
    SendEvent(EvMangaStatusUpdated, 3, 9, 0, {}, {}, {});
    EXPECT_TRUE(entry(3).my_rereading);
    EXPECT_EQ(entry(3).my_status, 1);
    EXPECT_EQ(liveIds(), (QList<int>{3, 1, 2}));
    // Status 10 clears the re-reading flag again.
    SendEvent(EvMangaStatusUpdated, 3, 10, 0, {}, {}, {});
    EXPECT_FALSE(entry(3).my_rereading);

    // An event about a manga not in the list changes nothing.
    SendEvent(EvChapterUpdated, 99, 5, 0, {}, {}, {});
    EXPECT_EQ(liveIds(), (QList<int>{3, 1, 2}));
}

TEST_F(MangaListTest, DeletionNotifiesAndRemoves)
{
    load();
    fetch({MNode(1, "One"), MNode(2, "Two")});
    // Only the events the deletion sends are inspected below.
    recorder.clear();
    SendEvent(EvMangaDeleted, 1, 0, 0, {}, {}, {});
    EXPECT_EQ(liveIds(), QList<int>{2});
    QList<int> seen;
    // The tray notice must come before the removal event; the notice carries its text in st1 and
    // the removal carries the id in v1.
    for (const auto& c : recorder.calls())
        if (c.kind == RecordingPlugins::Event && (c.ev == EvTrayNotify || c.ev == EvMangaRemoved)) {
            seen.append(c.ev);
            if (c.ev == EvTrayNotify)
                EXPECT_EQ(c.st1, "Manga Deleted");
            else
                EXPECT_EQ(c.v1, 1);
        }
    EXPECT_EQ(seen, (QList<int>{EvTrayNotify, EvMangaRemoved}));

    // Dialogs are scripted from here on, so the message the second deletion shows is captured
    // instead of blocking.
    ScriptedDialogs dialogs;
    // Id 1 is already gone, so deleting it again ends in an error message rather than a second
    // removal.
    SendEvent(EvMangaDeleted, 1, 0, 0, {}, {}, {});
    EXPECT_EQ(dialogs.texts(), "unexpected error");
}

TEST_F(MangaListTest, LogOffEmptiesTheListAndTheCacheFollows)
{
    load();
    fetch({MNode(1, "One"), MNode(2, "Two")});
    // Logging off empties the live list.
    SendEventCode(EvLoggedOff);
    EXPECT_TRUE(PlgMangaList->CurrentMangas.empty());
    // The next parse is a first load again.
    recorder.clear();
    // After the log-off the next parse is reported as a first load again, with flag 0.
    fetch({MNode(1, "One")});
    EXPECT_EQ(parsedFlags(), QList<int>{0});
    SendEventCode(EvLoggedOff);
    unload();
    // With the list empty, unload writes only the leading bytes and an empty root element.
    EXPECT_EQ(cacheText(), QString::fromUtf8("\xEF\xBB\xBF<myanimelist>\r\n</myanimelist>\r\n"));
}

TEST_F(MangaListTest, QueriesAnswerNotFoundValues)
{
    TPlgMangaList& list = load();
    // Status 3 with chapters 0 makes chapters unknown; volumes keep their default of 5 and stay
    // known.
    MNode open = MNode(7, "Open", 3, 0);
    fetch({open});
    EXPECT_EQ(list.GetIndexByMangaID(7), 0);
    EXPECT_EQ(list.MangaInfobyID_series_title(7), "Open");
    // The true form returns only the image name, which here is the id at the end of the URL.
    EXPECT_EQ(list.MangaInfobyID_series_imageurl(7, true), "7");
    EXPECT_EQ(list.MangaInfobyID_series_imageurl(7, false), "https://cdn.example/images/manga/1/7.jpg");
    EXPECT_EQ(list.MangaInfobyID_my_status(7), 3);
    EXPECT_EQ(list.MangaInfobyID_my_id(7), 0);
    EXPECT_TRUE(list.MangaInfobyID_data_UnknownChps(7));
    EXPECT_FALSE(list.MangaInfobyID_data_UnknownVols(7));
    TManga copy;
    EXPECT_TRUE(list.FillTManga(copy, 7));
    EXPECT_EQ(copy.manga_title, "Open");

    // Each query has its own not-found answer: -1 for indices, status and my_id, an empty title
    // and false for flags.
    EXPECT_EQ(list.GetIndexByMangaID(8), -1);
    EXPECT_EQ(list.MangaInfobyID_series_title(8), "");
    EXPECT_EQ(list.MangaInfobyID_my_status(8), -1);
    EXPECT_EQ(list.MangaInfobyID_my_id(8), -1);
    EXPECT_FALSE(list.MangaInfobyID_data_UnknownChps(8));
    TManga untouched;
    untouched.manga_title = "keep";
    // On a miss FillTManga returns false and leaves the target as it was.
    EXPECT_FALSE(list.FillTManga(untouched, 8));
    EXPECT_EQ(untouched.manga_title, "keep");
    // The queries keep answering while the program shuts down.
    ShuttingDown = true;
    EXPECT_EQ(list.GetIndexByMangaID(7), 0);
    ShuttingDown = false;

    // Status 4 and the unknown status 0 both give an empty caption.
    const std::pair<int, const char*> captions[] = {{1, "Reading"}, {2, "Completed"}, {3, "On-Hold"},
                                                    {4, ""},        {6, "Plan to Read"}, {0, ""}};
    for (const auto& [status, caption] : captions)
        EXPECT_EQ(MangaStatusToStr(status), caption) << status;
}

// Entries the list settings hide stay known, count as in the user's list and stay in the cache,
// once, through every later fetch.
TEST_F(MangaListTest, HiddenEntriesStayInTheListAndInTheCache)
{
    // The option is saved and restored so later tests see the default.
    const bool saved = PlgOpt_MangaList_IncludeComplete;
    PlgOpt_MangaList_IncludeComplete = false;
    TPlgMangaList& list = load();
    // Two rounds show that a second merge neither loses the hidden entry nor writes it twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fetch({MNode(1, "Reading One", 1), MNode(2, "Finished Two", 2, 40, 40)});
        // Completed entries are hidden from the live list while the option is off.
        EXPECT_EQ(liveIds(), QList<int>{1});
        // Hidden entry 2 still counts as in the user's list; id 3 was never fetched.
        EXPECT_TRUE(list.InUserList(2));
        EXPECT_TRUE(list.InUserList(1));
        EXPECT_FALSE(list.InUserList(3));
        list.SaveMangaListCache();
        // The hidden entry is written to the cache exactly once.
        EXPECT_EQ(cacheText().count("Finished Two"), 1);
    }
    PlgOpt_MangaList_IncludeComplete = saved;
}

// With the loopback fake of the service: the fetch, its conversion and the retry while busy.
TEST_F(MangaListTest, FetchFromTheServiceConvertsTheEntries)
{
    // The fake service listens on loopback; the API signs in against it and is published through
    // the global MALApi, which is cleared again at the end.
    FakeListService fake;
    ASSERT_TRUE(fake.start());
    auto api = std::make_unique<TMALApi>();
    SignInWithFake(fake, *api);
    api->AuthReady = true;
    MALApi = api.get();
    // The escaped title, zero chapters and currently publishing test title decoding, the unknown
    // count and the status mapping.
    QJsonObject node = FakeListService::mangaNode(5, "Five &amp; More");
    node["num_chapters"] = 0;
    node["status"] = "currently_publishing";
    // Twelve chapters read with re-reading on: the entry becomes reading, and its unknown chapter
    // guess becomes 12 + 10 = 22.
    QJsonObject status = FakeListService::mangaListStatus("completed", 12, 1);
    status["is_rereading"] = true;
    fake.putManga(node, status);
    fake.putManga(FakeListService::mangaNode(6, "Six"), FakeListService::mangaListStatus("reading", 3));

    TPlgMangaList& list = load();
    // While Busy is set the retrieval is deferred and the list timer started; once Busy is
    // cleared, the timer's fetch fills the list within five seconds.
    Busy = true;
    list.RetrieveMangaList2();
    EXPECT_TRUE(list.ListTimer.isActive());
    Busy = false;
    ASSERT_TRUE(TestUtil::waitUntil([&] { return list.CurrentMangas.size() == 2; }, 5000));
    EXPECT_EQ(parsedFlags(), QList<int>{0});
    const TManga& m = entry(5);
    // A fetched title is decoded once, unlike a cached one.
    EXPECT_EQ(m.manga_title, "Five & More");
    EXPECT_EQ(m.manga_publishing_status, 22);
    EXPECT_TRUE(m.data_UnknownChaps);
    EXPECT_EQ(m.manga_chapters, 22);
    EXPECT_TRUE(m.my_rereading);
    EXPECT_EQ(m.my_status, 1);
    EXPECT_EQ(entry(6).my_read_chapters, 3);
    // The finished fetch clears Busy again.
    EXPECT_FALSE(Busy);

    // A failed fetch changes nothing.
    fake.failPage = 1;
    recorder.clear();
    list.RetrieveMangaList2();
    EXPECT_EQ(liveIds().size(), 2);
    EXPECT_TRUE(parsedFlags().isEmpty());
    unload();
    MALApi = nullptr;
}

// The main menu's export: the chosen file gets the list in the cache's form; without the
// plug-in the command only says so.
TEST_F(MangaListTest, ExportWritesTheListToTheChosenFile)
{
    ScriptedDialogs dialogs;
    // Without the plug-in loaded the command only shows this message.
    ExportMangaListClick();
    EXPECT_EQ(dialogs.texts(), "MangaList plugin is not enabled.");

    load();
    fetch({MNode(1, "One", 1, 0, 3), MNode(2, "Two", 2, 10, 10)});
    const QString target = dir.path() + "/exported.xml";
    ExportMangaListClick(); // unscripted: the chooser is cancelled
    EXPECT_FALSE(QFile::exists(target));
    // The chooser is scripted to confirm with the target path.
    dialogs.answer(Dialogs::IdOk, target);
    ExportMangaListClick();
    // The last dialog asked must be a save-file chooser with the export title.
    ASSERT_EQ(dialogs.asked().last().kind, Dialogs::Request::SaveFile);
    EXPECT_EQ(dialogs.asked().last().title, "Export Manga List (for import)");
    const QByteArray exported = TestUtil::readAll(target);
    unload();
    // The exported bytes equal the cache that unload writes for the same list.
    EXPECT_EQ(exported, TestUtil::readAll(UserDir + "mlist4.xml"));
}
