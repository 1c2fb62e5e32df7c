// The anime list plug-in: its cache file, the merge of fetched lists, the list events, the
// queries, bookmarks and related shows.
#include <QFile>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

#include "app/AppLogin.h"
#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "support/FakeHttpServer.h"
#include "support/FakeListService.h"
#include "ApiFixture.h"
#include "ListPluginFixture.h"
#include "ui/AnimePanels.h"
#include "ui/Bookmarks.h"
#include "core/ServiceAddresses.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/MainCommands.h"

#include <limits>

namespace {

// One "anime" node as the fetched list or the cache holds it. Only the children a test cares
// about need to be set; the rest take the values below.
struct Node {
    Node(int id, const QString& title, int status = 1, int episodes = 12, int watched = 0)
        : id(id), title(title), status(status), episodes(episodes), watched(watched)
    {
    }
    int id = 0;
    QString title;
    int status = 1;
    int episodes = 12;
    int watched = 0;
    QString synonyms;
    int score = 0;
    QString tags;
    qint64 updated = 1700000000;
    QString season = "winter";
    QString image; // the cover's address; empty: one at an address of no host
};


QString nodeText(const Node& n)
{
    QList<NodeChild> c = nodeHead("series_animedb_id", n.id, n.title, n.synonyms);
    c += {{"series_type", "1"}, {"series_episodes", QString::number(n.episodes)}, {"series_status", "2"},
          {"series_start", "1704067200"}, {"series_end", "-2208988800"}, {"apiSeason", n.season},
          {"apiSeasonYear", "2024"},
          {"series_image", n.image.isEmpty() ? QStringLiteral("https://cdn.example/images/anime/1/%1.jpg").arg(n.id) : n.image},
          {"series_genres", "Action,Drama"}, {"my_id", "0"}, {"my_watched_episodes", QString::number(n.watched)}};
    return listNodeText("anime", c + nodeUserTail(n.status, n.score, "my_rewatching", false, n.tags, n.updated));
}

QString fetchText(const QList<Node>& nodes)
{
    QString t;
    for (const Node& n : nodes)
        t += nodeText(n);
    return t;
}

struct AnimeSide {
    using Plugin = TPlgAnimeList;
    static Plugin*& instance() { return PlgAnimeList; }
    static constexpr auto Live = &TPlgAnimeList::CurrentAnimes;
    static constexpr auto Id = &TAnime::series_animedb_id;
    static constexpr int ParsedEvent = EvAnimeListParsed;
};

class AnimeListTest : public ListPluginTest<AnimeSide> {
protected:
    void fetch(const QList<Node>& nodes)
    {
        PlgAnimeList->HTMLParseStrings = fetchText(nodes);
        PlgAnimeList->ParseAnimeList(false);
    }
    QString cacheText() const { return fileText("alist4.xml"); }
    TAnime& entry(int id) { return *PlgAnimeList->CurrentAnimes[static_cast<size_t>(PlgAnimeList->GetIndexByAnimeID(id))]; }
};

// The same with the loopback fake of the service, whose client is the program's client and is
// signed in with tokens that are not yet due.
class AnimeListServiceTest : public AnimeListTest {
protected:
    void SetUp() override
    {
        AnimeListTest::SetUp();
        ASSERT_TRUE(fake.start());
        api = std::make_unique<TMALApi>();
        SignInWithFake(fake, *api);
        api->AuthReady = true;
        MALApi = api.get();
    }
    void TearDown() override
    {
        AnimeListTest::TearDown();
        MALApi = nullptr;
    }
    int listRequests() { return int(fake.http().requests("GET", "/v2/users/@me/animelist").size()); }

    FakeListService fake;
    std::unique_ptr<TMALApi> api;
};

} // namespace

// A cache written by an earlier run loads with its local data and is written back unchanged.
TEST_F(AnimeListTest, CacheRoundTripKeepsLocalDataAndFormat)
{
    const QByteArray cache =
        "\xEF\xBB\xBF<myanimelist>\r\n"
        "  <anime>\r\n"
        "    <series_animedb_id>21</series_animedb_id>\r\n"
        "    <series_title><![CDATA[Long Voyage]]></series_title>\r\n"
        "    <series_synonyms><![CDATA[Caf\xC3\xA9 Voyage;LV]]></series_synonyms>\r\n"
        "    <series_type>1</series_type>\r\n"
        "    <series_episodes>17</series_episodes>\r\n"
        "    <series_Realepisodes>0</series_Realepisodes>\r\n"
        "    <series_status>2</series_status>\r\n"
        "    <series_start>939945600</series_start>\r\n"
        "    <series_end>-2208988800</series_end>\r\n"
        "    <apiSeason>fall</apiSeason>\r\n"
        "    <apiSeasonYear>1999</apiSeasonYear>\r\n"
        "    <series_image>https://cdn.example/images/anime/6/73245.jpg</series_image>\r\n"
        "    <series_genres>Action,Adventure</series_genres>\r\n"
        "    <my_id>0</my_id>\r\n"
        "    <my_watched_episodes>7</my_watched_episodes>\r\n"
        "    <my_start_date>1704153600</my_start_date>\r\n"
        "    <my_finish_date>-2208988800</my_finish_date>\r\n"
        "    <my_score>9</my_score>\r\n"
        "    <my_status>1</my_status>\r\n"
        "    <my_rewatching>0</my_rewatching>\r\n"
        "    <my_tags>fun long</my_tags>\r\n"
        "    <my_last_updated>1700000000</my_last_updated>\r\n"
        "    <pd_DiskEpisodes>5</pd_DiskEpisodes>\r\n"
        "    <pd_NameOverride>My Voyage</pd_NameOverride>\r\n"
        "  </anime>\r\n"
        "  <anime>\r\n"
        "    <series_animedb_id>30</series_animedb_id>\r\n"
        "    <series_title><![CDATA[Short Film]]></series_title>\r\n"
        "    <series_type>3</series_type>\r\n"
        "    <series_episodes>1</series_episodes>\r\n"
        "    <series_Realepisodes>1</series_Realepisodes>\r\n"
        "    <series_status>1</series_status>\r\n"
        "    <series_start>-2208988800</series_start>\r\n"
        "    <series_end>-2208988800</series_end>\r\n"
        "    <apiSeason></apiSeason>\r\n"
        "    <apiSeasonYear>0</apiSeasonYear>\r\n"
        "    <series_image></series_image>\r\n"
        "    <series_genres></series_genres>\r\n"
        "    <my_id>0</my_id>\r\n"
        "    <my_watched_episodes>1</my_watched_episodes>\r\n"
        "    <my_start_date>-2208988800</my_start_date>\r\n"
        "    <my_finish_date>-2208988800</my_finish_date>\r\n"
        "    <my_score>0</my_score>\r\n"
        "    <my_status>2</my_status>\r\n"
        "    <my_rewatching>0</my_rewatching>\r\n"
        "    <my_tags></my_tags>\r\n"
        "    <my_last_updated>1600000000</my_last_updated>\r\n"
        "    <pd_DiskEpisodes>0</pd_DiskEpisodes>\r\n"
        "    <pd_NameOverride></pd_NameOverride>\r\n"
        "  </anime>\r\n"
        "  <BlockedRelated>\r\n"
        "    <ShowName><![CDATA[Another Voyage]]></ShowName>\r\n"
        "    <MainParentShowName><![CDATA[Long Voyage]]></MainParentShowName>\r\n"
        "    <ShowID>22</ShowID>\r\n"
        "    <MainParentShowID>21</MainParentShowID>\r\n"
        "  </BlockedRelated>\r\n"
        "</myanimelist>\r\n";
    // A blocked show whose parent left the list is dropped on loading.
    QByteArray withOrphan = cache;
    withOrphan.replace("</myanimelist>",
                       "  <BlockedRelated>\r\n"
                       "    <ShowName><![CDATA[Orphan]]></ShowName>\r\n"
                       "    <MainParentShowName><![CDATA[Gone]]></MainParentShowName>\r\n"
                       "    <ShowID>41</ShowID>\r\n"
                       "    <MainParentShowID>40</MainParentShowID>\r\n"
                       "  </BlockedRelated>\r\n"
                       "</myanimelist>");
    dir.write("alist4.xml", withOrphan);

    TPlgAnimeList& list = load();
    ASSERT_EQ(liveIds(), (QList<int>{21, 30}));
    EXPECT_EQ(parsedFlags(), QList<int>{0});
    const TAnime& a = entry(21);
    EXPECT_EQ(a.DisplayName(), "My Voyage");
    EXPECT_EQ(list.AnimeInfobyID_series_title(21), "My Voyage");
    EXPECT_EQ(a.pd_DiskEpisodes, 5);
    EXPECT_TRUE(a.data_UnknownEps);
    EXPECT_EQ(a.series_episodes, 17); // watched + 10
    EXPECT_EQ(a.series_synonym, QStringList({"Café Voyage", "LV"}));
    EXPECT_EQ(a.my_start_date, QDate(2024, 1, 2));
    EXPECT_EQ(a.my_finish_date, QDate(1900, 1, 1));
    EXPECT_EQ(a.series_start, QDate(1999, 10, 15));
    EXPECT_EQ(a.my_tags, "fun long");
    EXPECT_EQ(a.series_imageurl_simple, "73245");
    ASSERT_EQ(list.BlockedRelatedShows.size(), 1);
    EXPECT_EQ(list.BlockedRelatedShows[0].ShowID, 22);

    unload();
    EXPECT_EQ(TestUtil::readAll(UserDir + "alist4.xml"), cache);
}

TEST_F(AnimeListTest, MergeKeepsLocalDataAndReportsRealChanges)
{
    TPlgAnimeList& list = load(); // no cache yet
    const Node one = Node(1, "One", 1, 12, 3);
    const Node two = Node(2, "Two", 2, 24, 24);
    const Node three = Node(3, "Three", 6, 10, 0);

    fetch({one, two, three});
    EXPECT_EQ(liveIds(), (QList<int>{1, 3, 2})); // watching, plan to watch, completed

    // Local data of entry 1: a name override, a folder, episodes on disk.
    SendEvent(EvNameOverrideChanged, 1, 0, 0, "Mine", {}, {});
    SendEvent(EvAnimeFolderUpdated, 1, 0, 0, "/videos/one", {}, {});
    SendEvent(EvNewEpisodesFound, 1, 6, 0, {}, {}, {});

    fetch({one, two, three}); // identical
    Node renamed = one;
    renamed.title = "One Renamed";
    renamed.episodes = 13;
    fetch({renamed, two, three});
    fetch({renamed, two}); // three left the service's list
    EXPECT_EQ(parsedFlags(), (QList<int>{0, 0, 1, 1}));

    EXPECT_EQ(liveIds(), (QList<int>{1, 2}));
    const TAnime& a = entry(1);
    EXPECT_EQ(a.show_title, "One Renamed");
    EXPECT_EQ(a.series_episodes, 13);
    EXPECT_EQ(a.DisplayName(), "Mine");
    EXPECT_EQ(a.process_name_CleanW, "mine");
    EXPECT_EQ(a.pd_AnimeFolder, "/videos/one");
    EXPECT_EQ(a.pd_DiskEpisodes, 6);
    EXPECT_EQ(list.AC, 1);
    EXPECT_EQ(list.ACP, 1);
    EXPECT_EQ(list.AP, 0);
}

// The year-first season caption is kept once worked out; a fetch that changes the season, or
// a status change that regroups the list, must not leave the old caption behind.
TEST_F(AnimeListTest, SeasonCaptionFollowsFetchesAndRegrouping)
{
    load();
    Node one = Node(1, "One", 1);
    fetch({one, Node(2, "Two", 2)});
    EXPECT_EQ(entry(1).ReadSeasonReverse(), "2024 Winter");
    one.season = "spring";
    fetch({one, Node(2, "Two", 2)});
    EXPECT_EQ(entry(1).ReadSeasonReverse(), "2024 Spring");

    // The status change goes through the regrouping alone.
    entry(1).apiSeason = "summer";
    SendEvent(EvStatusUpdated, 1, 2, 0, {}, {}, {});
    EXPECT_EQ(entry(1).my_status, 2);
    EXPECT_EQ(entry(1).ReadSeasonReverse(), "2024 Summer");
}

TEST_F(AnimeListTest, ExcludedGroupStaysOutOfTheLiveListButKeepsItsLocalData)
{
    load();
    const Node kept = Node(1, "Kept", 1);
    const Node dropped = Node(2, "Dropped Show", 4);
    fetch({kept, dropped});
    SendEvent(EvNameOverrideChanged, 2, 0, 0, "My Dropped", {}, {});
    SendEvent(EvNewEpisodesFound, 2, 4, 0, {}, {}, {});

    PlgOpt_AnimeList_IncludeDropped = false;
    recorder.clear();
    fetch({kept, dropped});
    fetch({kept, dropped});
    // Every fetch adds the dropped entry and drops it again.
    EXPECT_EQ(parsedFlags(), (QList<int>{1, 1}));
    EXPECT_EQ(liveIds(), QList<int>{1});
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_series_title(2), "");

    unload();
    EXPECT_TRUE(cacheText().contains("<pd_NameOverride>My Dropped</pd_NameOverride>"));

    PlgOpt_AnimeList_IncludeDropped = true;
    load();
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_series_title(2), "My Dropped");
    EXPECT_EQ(entry(2).pd_DiskEpisodes, 4);
}

TEST_F(AnimeListTest, ListEventsChangeTheEntry)
{
    load();
    Node unknown = Node(5, "Ongoing", 1, 0, 3);
    fetch({unknown, Node(6, "Other", 1, 12, 2)});
    ASSERT_TRUE(entry(5).data_UnknownEps);
    EXPECT_EQ(entry(5).series_episodes, 13);

    SendEvent(EvEpisodeUpdated, 5, 4, 0, "Ongoing", {}, {});
    EXPECT_EQ(entry(5).my_watched_episodes, 4);
    EXPECT_EQ(entry(5).series_episodes, 14);
    EXPECT_GT(entry(5).my_last_updated, QDateTime::currentDateTimeUtc().addSecs(-60));

    SendEvent(EvScoreUpdated, 5, 8, 0, {}, {}, {});
    EXPECT_EQ(entry(5).my_score, 8);

    SendEvent(EvStatusUpdated, 5, 9, 0, {}, {}, {});
    EXPECT_TRUE(entry(5).my_rewatching);
    EXPECT_EQ(entry(5).my_status, 1);
    SendEvent(EvStatusUpdated, 5, 10, 0, {}, {}, {});
    EXPECT_FALSE(entry(5).my_rewatching);
    SendEvent(EvStatusUpdated, 5, 2, 0, {}, {}, {});
    EXPECT_EQ(entry(5).my_status, 2);
    EXPECT_EQ(liveIds(), (QList<int>{6, 5})); // regrouped: completed after watching

    const struct {
        const char* y;
        const char* m;
        const char* d;
        QDate expected;
    } dates[] = {
        {"2024", "3", "9", QDate(2024, 3, 9)},
        {"2023", "2", "30", QDate(2024, 3, 9)}, // no such day: ignored
        {"x", "1", "1", QDate(2024, 3, 9)},     // not a number: ignored
        {"", "", "", QDate(2024, 3, 9)},
    };
    for (const auto& d : dates) {
        SendEvent(EvStartDateUpdated, 5, 0, 0, d.y, d.m, d.d);
        SendEvent(EvFinishDateUpdated, 5, 0, 0, d.y, d.m, d.d);
        EXPECT_EQ(entry(5).my_start_date, d.expected) << d.y << "-" << d.m << "-" << d.d;
        EXPECT_EQ(entry(5).my_finish_date, d.expected) << d.y << "-" << d.m << "-" << d.d;
    }

    // Episodes on disk: never above the count unless it is unknown; a scan start resets them.
    SendEvent(EvNewEpisodesFound, 6, 20, 0, {}, {}, {});
    EXPECT_EQ(entry(6).pd_DiskEpisodes, 0);
    SendEvent(EvNewEpisodesFound, 5, 40, 0, {}, {}, {});
    EXPECT_EQ(entry(5).pd_DiskEpisodes, 40);
    SendEventCode(EvNewEpisodesScanStart);
    EXPECT_EQ(entry(5).pd_DiskEpisodes, 0);

    // Events for ids that are not in the list change nothing.
    SendEvent(EvEpisodeUpdated, 999, 4, 0, {}, {}, {});
    EXPECT_EQ(liveIds().size(), 2);
}

TEST_F(AnimeListTest, DeletedEntryLeavesWithNotice)
{
    load();
    fetch({Node(7, "Seven")});
    recorder.clear();
    ScriptedDialogs dialogs;
    SendEvent(EvAnimeDeleted, 7, 0, 0, {}, {}, {});
    EXPECT_TRUE(liveIds().isEmpty());
    QList<int> seen;
    for (const auto& c : recorder.calls())
        if (c.kind == RecordingPlugins::Event)
            seen.append(c.ev);
    EXPECT_TRUE(seen.contains(EvTrayNotify));
    EXPECT_TRUE(seen.contains(EvAnimeRemoved));
    EXPECT_EQ(dialogs.count(), 0);

    SendEvent(EvAnimeDeleted, 7, 0, 0, {}, {}, {});
    EXPECT_EQ(dialogs.texts(), "unexpected error (2)");
}

// The deletion's notice runs other handlers, which may change the list; the entry is erased where it
// is after them, and not at all when they removed it already.
TEST_F(AnimeListTest, ADeletionFindsItsEntryAgainAfterTheNotice)
{
    const struct {
        const char* name;
        std::function<void(std::vector<std::unique_ptr<TAnime>>&)> duringNotice;
        QList<int> left;
    } cases[] = {
        {"a handler removed it", [](auto& live) { live.erase(live.begin() + 1); }, {6, 8}},
        {"a handler put another entry before it",
         [](auto& live) {
             auto a = std::make_unique<TAnime>();
             a->series_animedb_id = 5;
             live.insert(live.begin(), std::move(a));
         },
         {5, 6, 8}},
    };
    for (const auto& c : cases) {
        load();
        fetch({Node(6, "A Six"), Node(7, "B Seven"), Node(8, "C Eight")});
        ASSERT_EQ(liveIds(), (QList<int>{6, 7, 8})) << c.name;
        bool once = true;
        recorder.onEvent = [&](Plugins, int ev) {
            if (ev == EvTrayNotify && std::exchange(once, false))
                c.duringNotice(PlgAnimeList->CurrentAnimes);
        };
        ScriptedDialogs dialogs;
        SendEvent(EvAnimeDeleted, 7, 0, 0, {}, {}, {});
        recorder.onEvent = nullptr;
        EXPECT_FALSE(once) << c.name;
        EXPECT_EQ(liveIds(), c.left) << c.name;
        unload();
    }
}

TEST_F(AnimeListTest, QueriesAnswerNotFoundForUnknownIdsAndDuringShutDown)
{
    TPlgAnimeList& list = load();
    Node eight = Node(8, "Eight", 1, 12, 4);
    eight.score = 7;
    eight.tags = "a b";
    fetch({eight});
    EXPECT_EQ(list.AnimeInfobyID_my_score(8), 7);
    EXPECT_EQ(list.AnimeInfobyID_my_tags(8), "a b");
    EXPECT_EQ(list.GetAiringCaption(8), "Currently Airing, ? of 12 [Next ep in: unknown]");
    TAnime copy;
    EXPECT_TRUE(list.FillTAnime(copy, 8));
    EXPECT_EQ(copy.show_title, "Eight");

    for (int id : {0, -1, 9}) {
        EXPECT_EQ(list.GetIndexByAnimeID(id), -1);
        EXPECT_EQ(list.AnimeInfobyID_series_episodes(id), -1);
        EXPECT_EQ(list.AnimeInfobyID_my_status(id), -1);
        EXPECT_EQ(list.AnimeInfobyID_series_title(id), "");
        EXPECT_FALSE(list.FillTAnime(copy, id));
        EXPECT_EQ(list.GetAiringCaption(id), "Airing status error.");
    }
    ShuttingDown = true;
    EXPECT_EQ(list.GetIndexByAnimeID(8), -1);
    EXPECT_EQ(list.AnimeInfobyID_series_title(8), "");
    ShuttingDown = false;
}

TEST(AnimeListBookmarks, DecodeTable)
{
    const struct {
        const char* line;
        bool ok;
        int id, ep;
        const char* comment;
    } cases[] = {
        {"[|21|][|5|][|great fight|]", true, 21, 5, "great fight"},
        {"[|21|][|5|][||]", true, 21, 5, ""},
        {"[|21|][|x|][|a|]", false, 0, 0, ""},
        {"[|-3|][|5|][|a|]", false, 0, 0, ""},
        {"[|21|][|5|]", false, 0, 0, ""},
        {"|][|21|][|5|][|a|]", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        {"[|99999999999|][|5|][|a|]", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        int id = 0, ep = 0;
        QString comment;
        EXPECT_EQ(TPlgAnimeList::DecodeAnimeBookmarkStorage(c.line, id, ep, comment), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.line;
            EXPECT_EQ(ep, c.ep) << c.line;
            EXPECT_EQ(comment, c.comment) << c.line;
        }
    }
}

TEST_F(AnimeListTest, BookmarksAddUpdateAndDelete)
{
    TPlgAnimeList& list = load();
    AnimePanelsLoaded = 1;
    PlgAnimeListBookmarks = QStringList {"[|21|][|x|][|a|]", "[|21|][|5|][|old|]"};
    ScriptedDialogs dialogs;

    // Changing the episode of an existing bookmark replaces its line.
    dialogs.answer(Dialogs::IdOk, "6");
    dialogs.answer(Dialogs::IdOk, "new |] text\nmore");
    list.AddOrUpdateAnimeBookmark(21, 5);
    EXPECT_EQ(dialogs.asked()[1].value, "old"); // the old comment prefills the dialog
    EXPECT_EQ(PlgAnimeListBookmarks, QStringList({"[|21|][|x|][|a|]", "[|21|][|6|][|new  text more|]"}));
    QString comment;
    EXPECT_EQ(list.FindAnimeBookmark(21, 6, comment), 1);
    EXPECT_EQ(comment, "new  text more");
    EXPECT_EQ(list.FindAnimeBookmark(21, 5, comment), -1);

    // A cancelled dialog or an episode that is not a number changes nothing.
    dialogs.answer(Dialogs::IdCancel);
    list.AddOrUpdateAnimeBookmark(30, 1);
    dialogs.answer(Dialogs::IdOk, "1a");
    dialogs.answer(Dialogs::IdOk, "c");
    list.AddOrUpdateAnimeBookmark(30, 1);
    EXPECT_EQ(PlgAnimeListBookmarks.size(), 2);

    dialogs.answer(Dialogs::IdOk, "2");
    dialogs.answer(Dialogs::IdOk, "");
    list.AddOrUpdateAnimeBookmark(30, 1);
    EXPECT_EQ(PlgAnimeListBookmarks.last(), "[|30|][|2|][||]");

    list.DeleteBookmark(21, 6);
    list.DeleteBookmark(21, 77); // none: nothing happens
    EXPECT_EQ(PlgAnimeListBookmarks, QStringList({"[|21|][|x|][|a|]", "[|30|][|2|][||]"}));
    // Each change reached the side list's file at once.
    EXPECT_EQ(TestUtil::readAll(UserDir + "Settings/PlgAnimeListBookmarks").trimmed(),
              QByteArray("[|21|][|x|][|a|]\r\n[|30|][|2|][||]"));

    AnimePanelsLoaded = 0;
    list.AddOrUpdateAnimeBookmark(30, 3);
    EXPECT_TRUE(dialogs.texts().contains("Animelist plugin is disabled."));
}

TEST_F(AnimeListTest, RelatedShowsFirstParentWinsFilterIgnoresCase)
{
    TPlgAnimeList& list = load();
    fetch({Node(1, "Mecha War"), Node(3, "Quiet Days"), Node(6, "Listed")});
    list.AnimeLocalNames = QStringList {"Mecha War", "Mecha War II", "Quiet Days", "GUNDAM Side", "Blocked One",
                                        "Listed", "Quiet Days Movie"};
    // 1 -> 2, 4, 5, 6; 3 -> 4, 7 (4 already found through 1)
    list.AnimeLocalRelated = QStringList {"2,4,,5,6", "", "4,7", "", "", "", ""};
    list.BlockedRelatedShows = {RelatedEntry {5, "Blocked One", 1, "Mecha War"}};

    list.ProcessRelatedList({});
    QList<QPair<int, int>> got;
    for (const RelatedEntry& r : list.RelatedShows)
        got.append({r.ShowID, r.MainParentShowID});
    // Sorted by name: GUNDAM Side, Mecha War II, Quiet Days Movie.
    EXPECT_EQ(got, (QList<QPair<int, int>>{{4, 1}, {2, 1}, {7, 3}}));

    list.ProcessRelatedList("gundam");
    ASSERT_EQ(list.RelatedShows.size(), 1);
    EXPECT_EQ(list.RelatedShows[0].ShowName, "GUNDAM Side");
    EXPECT_EQ(list.RelatedShows[0].MainParentShowID, 1);
    // The parent's title counts too: 4, filtered out under "Mecha War", now comes through "Quiet Days".
    list.ProcessRelatedList("QUIET");
    got.clear();
    for (const RelatedEntry& r : list.RelatedShows)
        got.append({r.ShowID, r.MainParentShowID});
    EXPECT_EQ(got, (QList<QPair<int, int>>{{4, 3}, {7, 3}}));

    list.ProcessRelatedList({});
    list.BlockRelatedShowClick(list.RelatedShows[0], 0);
    EXPECT_EQ(list.RelatedShows.size(), 2);
    list.UnBlockRelatedShowClick(1);
    EXPECT_EQ(list.RelatedShows.size(), 3);
}

// Fetched texts: entities are decoded, every letter of the alternative titles is kept, the
// display name is not repeated among them, and the service's oddities are normalised.
TEST_F(AnimeListTest, FetchedEntryIsNormalised)
{
    load();
    Node n = Node(11, "Tom &amp; Jerry &quot;Classic&quot;", 2, 0, 5);
    n.synonyms = QString::fromUtf8("Caf\xC3\xA9 &amp; Chat; tom & jerry \"classic\" ;;\xE7\x8C\xAB\xE3\x81\xA8\xE3\x83\x8D\xE3\x82\xBA\xE3\x83\x9F;");
    n.tags = "undefined";
    QString text = fetchText({n});
    text.replace("<series_type>1</series_type>", "<series_type>0</series_type>");
    text.replace("<my_rewatching>0</my_rewatching>", "<my_rewatching>1</my_rewatching>");
    PlgAnimeList->HTMLParseStrings = text;
    PlgAnimeList->ParseAnimeList(false);

    const TAnime& a = entry(11);
    EXPECT_EQ(a.show_title, "Tom & Jerry \"Classic\"");
    EXPECT_EQ(a.series_synonym, QStringList({QString::fromUtf8("Café & Chat"), QString::fromUtf8("猫とネズミ")}));
    EXPECT_TRUE(a.data_hassynonym);
    EXPECT_EQ(a.series_type, 1);       // unknown type
    EXPECT_EQ(a.my_status, 1);         // re-watching a completed series
    EXPECT_TRUE(a.my_rewatching);
    EXPECT_EQ(a.my_tags, "");
    EXPECT_TRUE(a.data_UnknownEps);
    EXPECT_EQ(a.series_episodes, 15);
    EXPECT_EQ(a.data_RealEps, 0);
}

// Folders come from the play-next folder list when play-next starts and after every parse while
// it runs; 12031 keeps a single entry in step.
TEST_F(AnimeListTest, FoldersFollowThePlayNextList)
{
    RecordingPlugins playNext {{PlugPlayNext}};
    load();
    fetch({Node(1, "One"), Node(2, "Two")});
    PlgPlayNextFolders = QStringList {"[|1|][|/videos/one/|]", "[|x|][|/bad|]", "[|99|][|/videos/gone|]", "junk"};
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_AnimeFolder(1), "");

    playNext.load(PlugPlayNext);
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_AnimeFolder(1), "/videos/one/");

    PlgPlayNextFolders.append("[|2|][|/videos/two|]");
    fetch({Node(1, "One"), Node(2, "Two")});
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_AnimeFolder(2), "/videos/two");

    SendEvent(EvAnimeFolderUpdated, 2, 0, 0, "", {}, {});
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_AnimeFolder(2), "");
}

// End to end: the fake service serves the list in three pages; the fetch reports a first load,
// and unloading the plug-in writes the cache from what the service sent.
TEST_F(AnimeListServiceTest, FetchFromTheServiceThenUnloadWritesTheCache)
{
    fake.pageSize = 2;
    for (int id = 1; id <= 5; ++id)
        fake.putAnime(FakeListService::animeNode(id, QStringLiteral("Show %1").arg(id)),
                      FakeListService::animeListStatus("watching", id, 7));

    load();
    recorder.clear();
    SendEventCode(EvAnimeListRefreshRequest);
    EXPECT_EQ(listRequests(), 3);
    EXPECT_EQ(parsedFlags(), QList<int>{0});
    EXPECT_EQ(liveIds(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(Busy);

    // A second fetch with one entry gone reports the change.
    fake.removeAnime(2);
    SendEventCode(EvAnimeListRefreshRequest);
    EXPECT_EQ(parsedFlags(), (QList<int>{0, 1}));

    unload();
    const QString cache = cacheText();
    EXPECT_TRUE(cache.startsWith(QString::fromUtf8("\xEF\xBB\xBF<myanimelist>\r\n")));
    EXPECT_TRUE(cache.endsWith("</myanimelist>\r\n"));
    EXPECT_EQ(cache.count("<anime>"), 4);
    EXPECT_FALSE(cache.contains("<series_animedb_id>2</series_animedb_id>"));
    const QString show3 = QString::fromUtf8(
        "  <anime>\r\n"
        "    <series_animedb_id>3</series_animedb_id>\r\n"
        "    <series_title><![CDATA[Show 3]]></series_title>\r\n"
        "    <series_synonyms><![CDATA[Show 3 (en);\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB;Show 3 TV;Short, Title]]></series_synonyms>\r\n"
        "    <series_type>1</series_type>\r\n"
        "    <series_episodes>12</series_episodes>\r\n"
        "    <series_Realepisodes>12</series_Realepisodes>\r\n"
        "    <series_status>1</series_status>\r\n"
        "    <series_start>1554508800</series_start>\r\n"
        "    <series_end>1561766400</series_end>\r\n"
        "    <apiSeason>spring</apiSeason>\r\n"
        "    <apiSeasonYear>2019</apiSeasonYear>\r\n"
        "    <series_image>https://cdn.example/images/anime/3l.jpg</series_image>\r\n"
        "    <series_genres>Action,Fantasy</series_genres>\r\n"
        "    <my_id>0</my_id>\r\n"
        "    <my_watched_episodes>3</my_watched_episodes>\r\n"
        "    <my_start_date>1704412800</my_start_date>\r\n"
        "    <my_finish_date>-2208988800</my_finish_date>\r\n"
        "    <my_score>7</my_score>\r\n"
        "    <my_status>1</my_status>\r\n"
        "    <my_rewatching>0</my_rewatching>\r\n"
        "    <my_tags></my_tags>\r\n"
        "    <my_last_updated>1709294400</my_last_updated>\r\n"
        "    <pd_DiskEpisodes>0</pd_DiskEpisodes>\r\n"
        "    <pd_NameOverride></pd_NameOverride>\r\n"
        "  </anime>\r\n");
    EXPECT_TRUE(cache.contains(show3)) << cache.toStdString();
}

TEST_F(AnimeListServiceTest, FetchWaitsWhileBusyAndAFailedFetchChangesNothing)
{
    fake.putAnime(FakeListService::animeNode(1, "One"), FakeListService::animeListStatus("watching", 1));
    TPlgAnimeList& list = load();

    Busy = true;
    list.RetrieveAnimeList2();
    EXPECT_TRUE(list.ListTimer.isActive());
    EXPECT_EQ(listRequests(), 0);
    Busy = false;
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !list.CurrentAnimes.empty(); }, 5000));
    EXPECT_EQ(liveIds(), QList<int>{1});

    fake.failPage = 1;
    recorder.clear();
    list.RetrieveAnimeList2();
    EXPECT_EQ(liveIds(), QList<int>{1});
    EXPECT_TRUE(parsedFlags().isEmpty());
    EXPECT_FALSE(Busy);
}

// A finished sign-in fetches the anime list while the plug-in is loaded.
TEST_F(AnimeListServiceTest, RefreshAfterSignInFetchesTheList)
{
    fake.putAnime(FakeListService::animeNode(42, "Answer"), FakeListService::animeListStatus("completed", 12));
    load();
    RefreshAfterLogin();
    EXPECT_EQ(liveIds(), QList<int>{42});
}

TEST_F(AnimeListTest, InfoPageLinkCarriesTheReferer)
{
    RecordingUrlOpener opener;
    load().OpenMALInfoPage(1535);
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].toString(), ServiceAddresses::malWebUrl() + "/anime/1535?referer=sorvane");
}

// The plug-in starts the anime panels, which show the parsed list, and fills the bookmarks
// window while it is open.
TEST_F(AnimeListTest, PanelsAndBookmarksWindowFollowTheList)
{
    load();
    ASSERT_EQ(AnimePanelsLoaded, 1);
    ASSERT_TRUE(AnimePanelsPage);
    AnimePanelsPage->AnimeTabs->setCurrentIndex(0); // the page outlives earlier tests
    fetch({Node(1, "One"), Node(2, "Two"), Node(3, "Three", 2)});
    EXPECT_EQ(AnimePanelsPage->AnimeListModel->rowCount(), 2); // the watching tab

    PlgAnimeListBookmarks = QStringList {"[|2|][|4|][|good part|]", "[|77|][|1|][|gone|]", "[|1|][|x|][|bad|]"};
    OpenEpisodeBookmarks();
    ASSERT_TRUE(EpisodeBookmarks);
    QTreeWidget* view = EpisodeBookmarks->ABookmarksListview;
    ASSERT_EQ(view->topLevelItemCount(), 2);
    const QStringList first {view->topLevelItem(0)->text(0), view->topLevelItem(0)->text(1),
                             view->topLevelItem(0)->text(2), view->topLevelItem(0)->text(3)};
    EXPECT_EQ(first, QStringList({"2", "Two", "4", "good part"}));
    EXPECT_EQ(view->topLevelItem(1)->text(0), "-1");
    EXPECT_EQ(view->topLevelItem(1)->text(1), "Invalid Entry");

    ScriptedDialogs dialogs;
    PlgAnimeList->DeleteBookmark(2, 4);
    EXPECT_EQ(view->topLevelItemCount(), 1);

    // Every list read refills the open window: the entry of the bookmark has arrived, and a
    // renamed one shows its new title.
    PlgAnimeListBookmarks = QStringList {"[|2|][|4|][|good part|]", "[|77|][|1|][|back|]"};
    fetch({Node(1, "One"), Node(2, "Two, renamed"), Node(3, "Three", 2), Node(77, "Seventy-seven")});
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(0)->text(1), "Two, renamed");
    EXPECT_EQ(view->topLevelItem(1)->text(1), "Seventy-seven");
    delete EpisodeBookmarks.data();

    unload();
    EXPECT_EQ(AnimePanelsLoaded, 0);
    EXPECT_EQ(AnimePanelsData.Entries, nullptr);
}

// The info panel's cover fetch lets other handlers run. When a fetched list changes the anime
// the panel shows, the panel is refreshed once the merge is done: a handler that removes an
// entry meanwhile must not leave the merge holding it.
TEST_F(AnimeListTest, AHandlerRunDuringTheInfoPanelsCoverFetchFindsTheMergeDone)
{
    TestUtil::TempDir data;
    const QString savedRoot = DataRoot;
    DataRoot = data.path() + "/";
    FakeHttpServer web;
    ASSERT_TRUE(web.listen());
    bool deleteDuringFetch = false;
    web.route("GET", "/img/{name}", [&](const FakeHttpServer::Request&) {
        if (deleteDuringFetch) {
            deleteDuringFetch = false;
            ScriptedDialogs dialogs;
            SendEvent(EvAnimeDeleted, 8, 0, 0, {}, {}, {});
        }
        return FakeHttpServer::Response::text(404, "no"); // the cover stays missing
    });
    load();
    ASSERT_TRUE(AnimePanelsPage);
    Node seven = Node(7, "Alpha"); // first in the merge: the others are merged after its refresh
    seven.image = web.baseUrl() + "/img/7.jpg";
    fetch({seven, Node(8, "Eight"), Node(9, "Nine")});
    SelectAnimeInfo(7);
    ASSERT_EQ(AnimeInfoPanelID, 7);

    deleteDuringFetch = true;
    seven.watched = 3;
    fetch({seven, Node(8, "Eight", 1, 12, 4), Node(9, "Nine", 1, 12, 5)});
    EXPECT_FALSE(deleteDuringFetch);
    EXPECT_EQ(liveIds(), QList<int>({7, 9}));
    EXPECT_EQ(entry(7).my_watched_episodes, 3);
    EXPECT_EQ(entry(9).my_watched_episodes, 5);
    unload();
    DataRoot = savedRoot;
}

// A damaged cache gives entries with zero fields rather than an error; nodes without an id and
// an unclosed last node are skipped.
TEST_F(AnimeListTest, DamagedCacheLoadsWhatItCan)
{
    dir.write("alist4.xml",
              "\xEF\xBB\xBF<myanimelist>\r\n"
              "  <anime>\r\n    <series_title><![CDATA[No Id]]></series_title>\r\n  </anime>\r\n"
              "  <anime>\r\n    <series_animedb_id>9</series_animedb_id>\r\n"
              "    <series_title>Nine</series_title>\r\n    <series_episodes>many</series_episodes>\r\n"
              "    <my_watched_episodes>-</my_watched_episodes>\r\n    <my_status>x</my_status>\r\n  </anime>\r\n"
              "  <anime>\r\n    <series_animedb_id>10</series_animedb_id>\r\n");
    load();
    ASSERT_EQ(liveIds(), QList<int>{9});
    const TAnime& a = entry(9);
    EXPECT_EQ(a.show_title, "Nine");
    EXPECT_EQ(a.my_status, 1);
    EXPECT_EQ(a.series_type, 1);
    EXPECT_TRUE(a.data_UnknownEps);
    EXPECT_EQ(a.series_episodes, 10);
}

TEST_F(AnimeListTest, UnknownTotalNearTheIntegerLimitIsHeldThere)
{
    // A hand-edited cache and an accepted update, each with a watched count near 2^31.
    dir.write("alist4.xml",
              "\xEF\xBB\xBF<myanimelist>\r\n  <anime>\r\n    <series_animedb_id>9</series_animedb_id>\r\n"
              "    <series_title>Nine</series_title>\r\n    <series_episodes>0</series_episodes>\r\n"
              "    <my_watched_episodes>2147483640</my_watched_episodes>\r\n  </anime>\r\n</myanimelist>\r\n");
    load();
    EXPECT_EQ(entry(9).series_episodes, std::numeric_limits<int>::max());
    SendEvent(EvEpisodeUpdated, 9, 2147483647, 0, QString(), QString(), QString());
    EXPECT_EQ(entry(9).series_episodes, std::numeric_limits<int>::max());
    SendEvent(EvEpisodeUpdated, 9, 4, 0, QString(), QString(), QString());
    EXPECT_EQ(entry(9).series_episodes, 14);
}

TEST_F(AnimeListTest, TextsHoldingTagsComeBackExactlyFromTheCache)
{
    // Texts of the service may hold anything: none of them may change another field.
    load();
    Node n = Node(50, "Plain", 1, 12, 3);
    n.score = 7;
    fetch({n});
    TAnime& a = entry(50);
    const QString title = "A </anime> B <my_status>4</my_status>";
    const QStringList synonyms = {"<series_episodes>3</series_episodes>", "x</series_synonyms>y ]]> <![CDATA[z"};
    a.show_title = title;
    a.series_synonym = synonyms;
    a.data_hassynonym = true;
    a.my_tags = "</my_tags><my_score>9</my_score>";
    a.series_genres = "&lt; & <b>";
    a.pd_NameOverride = "</pd_NameOverride><pd_DiskEpisodes>99</pd_DiskEpisodes>";
    unload();

    load();
    ASSERT_EQ(liveIds(), QList<int>{50});
    const TAnime& b = entry(50);
    EXPECT_EQ(b.show_title, title);
    EXPECT_EQ(b.series_synonym, synonyms);
    EXPECT_EQ(b.my_tags, "</my_tags><my_score>9</my_score>");
    EXPECT_EQ(b.series_genres, "&lt; & <b>");
    EXPECT_EQ(b.pd_NameOverride, "</pd_NameOverride><pd_DiskEpisodes>99</pd_DiskEpisodes>");
    EXPECT_EQ(b.series_episodes, 12);
    EXPECT_EQ(b.my_watched_episodes, 3);
    EXPECT_EQ(b.my_status, 1);
    EXPECT_EQ(b.my_score, 7);
    EXPECT_EQ(b.pd_DiskEpisodes, 0);
}

// An instance switched off is freed later; when a new one has started meanwhile, freeing the old
// one leaves the new one's panels, links and loaded flag alone.
TEST_F(AnimeListTest, FreeingAnOldInstanceLeavesTheNewOneRunning)
{
    TPlgAnimeList* old = &load();
    PlgAnimeList = nullptr; // switched off: detached now, freed later
    TPlgAnimeList& current = load();
    delete old;
    EXPECT_EQ(PlgAnimeList, &current);
    EXPECT_TRUE(PlgAnimeListLoaded);
    EXPECT_EQ(AnimePanelsLoaded, 1);
    EXPECT_EQ(AnimePanelsData.Entries, &current.CurrentAnimes);
}

// Export writes the live list with its local data to a chosen file; import reads such a file
// back into the live list like a fetch, and refuses a file without entries.
TEST_F(AnimeListTest, ExportAndImportRoundTrip)
{
    ScriptedDialogs dialogs;
    load();
    fetch({Node(1, "One", 1, 12, 3), Node(2, "Two", 2, 24, 24)});
    SendEvent(EvNameOverrideChanged, 1, 0, 0, "Mine", {}, {});
    const QString target = dir.path() + "/anime-export.xml";
    dialogs.answer(Dialogs::IdOk, target);
    ExportAnimeListClick();
    ASSERT_TRUE(QFile::exists(target));

    fetch({Node(3, "Three")});
    EXPECT_EQ(liveIds(), QList<int>{3});
    recorder.clear();
    PlgAnimeList->ImportXMLList(); // cancelled: nothing happens
    EXPECT_TRUE(parsedFlags().isEmpty());
    dialogs.answer(Dialogs::IdOk, target);
    PlgAnimeList->ImportXMLList();
    EXPECT_EQ(dialogs.asked().last().title, "Select the EXTRACTED XML file (not gzipped)");
    EXPECT_EQ(liveIds(), (QList<int>{1, 3, 2})); // "Mine", "Three", "Two"
    EXPECT_EQ(entry(1).DisplayName(), "Mine");
    EXPECT_EQ(parsedFlags(), QList<int>{1});

    const QString empty = dir.write("empty.xml", "\xEF\xBB\xBF<myanimelist>\r\n</myanimelist>\r\n");
    dialogs.answer(Dialogs::IdOk, empty);
    PlgAnimeList->ImportXMLList();
    EXPECT_TRUE(dialogs.texts().startsWith("No anime list entries found in "));
    EXPECT_EQ(liveIds(), (QList<int>{1, 3, 2}));
}

// An import adds and updates entries and removes none: entries the file does not hold keep their
// place and their local data, those the list settings leave out of the live list included.
TEST_F(AnimeListTest, AnImportRemovesNoEntry)
{
    ScriptedDialogs dialogs;
    load();
    fetch({Node(1, "One", 1, 12, 3), Node(2, "Two", 2, 24, 24)});
    const QString file = dir.path() + "/two-only.xml";
    dialogs.answer(Dialogs::IdOk, file);
    ExportAnimeListClick(); // the file holds "One" at 3 and "Two"

    SendEvent(EvEpisodeUpdated, 1, 5, 0, {}, {}, {});
    fetch({Node(1, "One", 1, 12, 5), Node(2, "Two", 2, 24, 24), Node(3, "Three"), Node(4, "Four", 4)});
    SendEvent(EvNameOverrideChanged, 3, 0, 0, "My Three", {}, {});
    SendEvent(EvAnimeFolderUpdated, 3, 0, 0, "/videos/three", {}, {});
    SendEvent(EvNameOverrideChanged, 4, 0, 0, "My Four", {}, {});
    PlgOpt_AnimeList_IncludeDropped = false;
    fetch({Node(1, "One", 1, 12, 5), Node(2, "Two", 2, 24, 24), Node(3, "Three"), Node(4, "Four", 4)});
    ASSERT_EQ(liveIds(), (QList<int>{3, 1, 2})); // "My Three", "One", "Two"; 4 is left out

    dialogs.answer(Dialogs::IdOk, file);
    PlgAnimeList->ImportXMLList();
    EXPECT_EQ(liveIds(), (QList<int>{3, 1, 2}));
    EXPECT_EQ(entry(1).my_watched_episodes, 3); // updated from the file
    EXPECT_EQ(entry(3).DisplayName(), "My Three");
    EXPECT_EQ(entry(3).pd_AnimeFolder, "/videos/three");

    PlgOpt_AnimeList_IncludeDropped = true;
    fetch({Node(1, "One", 1, 12, 3), Node(2, "Two", 2, 24, 24), Node(3, "Three"), Node(4, "Four", 4)});
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_series_title(4), "My Four");
}
