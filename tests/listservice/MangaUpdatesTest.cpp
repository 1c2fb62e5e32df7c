// The update plug-in's manga requests: what goes to the service for a chapter, volume, score or
// status request, and the result events, which the manga list then applies.
#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "UpdatesFixture.h"
#include "core/LibraryXML2.h"
#include "core/PluginsEngine.h"
#include "listservice/PluginMALUpdates.h"
#include "listservice/PluginMangaList.h"

namespace {

// Runs the manga list and the update plug-in together against the fake service, so a request goes
// to the service and its result events are applied to the live list.
class MangaUpdates : public UpdatesFixture {
protected:
    struct MEntry {
        int id = 0;
        QString title;
        int chapters = 20;
        int volumes = 4;
        int read = 0;
        int readVolumes = 0;
        int status = 1; // 1 reading, 2 completed, 3 on hold, 4 dropped, 6 plan to read
        int score = 0;
        bool rereading = false;
        // Unknown chapters are stored with a real count of 0 and a guess of read + 10;
        // unknownVolumes does the same for volumes.
        bool unknown = false;
        bool unknownVolumes = false;
    };

    // The plug-in objects are not kept here; TearDown reaches them through the PlgMangaList and
    // PlgMALUpdates globals.
    void SetUp() override {
        UpdatesFixture::SetUp();
        new TPlgMangaList();
        new TPlgMALUpdates();
        core->plugins.clear();
    }
    // Each global is cleared before its object is deleted, the update plug-in first, then the
    // list.
    void TearDown() override {
        TPlgMALUpdates* u = PlgMALUpdates;
        PlgMALUpdates = nullptr;
        delete u;
        TPlgMangaList* m = PlgMangaList;
        PlgMangaList = nullptr;
        delete m;
        UpdatesFixture::TearDown();
    }

    // Puts the manga in the live list and in the service's list.
    void put(const MEntry& e) {
        // The live entry follows the same unknown-count rule as a parsed one: real count 0 and a
        // guess of the read count + 10.
        auto m = std::make_unique<TManga>();
        m->manga_mangadb_id = e.id;
        m->manga_title = e.title;
        m->data_UnknownChaps = e.unknown;
        m->data_RealChaps = e.unknown ? 0 : e.chapters;
        m->manga_chapters = e.unknown ? e.read + 10 : e.chapters;
        m->data_UnknownVols = e.unknownVolumes;
        m->data_RealVols = e.unknownVolumes ? 0 : e.volumes;
        m->manga_volumes = e.unknownVolumes ? e.readVolumes + 10 : e.volumes;
        m->my_read_chapters = e.read;
        m->my_read_volumes = e.readVolumes;
        m->my_status = e.status;
        m->my_score = e.score;
        m->my_rereading = e.rereading;
        // A fixed start date, so a test can see that a chapter-only update sends it (2024-01-05).
        m->my_start_date = QDate(2024, 1, 5);
        m->my_finish_date = MALNoDate;
        // Indexed by status; the empty words stand at 0 and 5, which no case uses.
        static const char* words[] = {"", "reading", "completed", "on_hold", "dropped", "", "plan_to_read"};
        QJsonObject status = FakeListService::mangaListStatus(words[e.status], e.read, e.readVolumes);
        status.insert("score", e.score);
        fake.putManga(FakeListService::mangaNode(e.id, e.title), status);
        PlgMangaList->CurrentMangas.push_back(std::move(m));
    }
    // Assumes the id is in the live list.
    const TManga& live(int id) {
        return *PlgMangaList->CurrentMangas[size_t(PlgMangaList->GetIndexByMangaID(id))];
    }
    // The forms of every PATCH sent to this manga's list-status path, in order; each case uses its
    // own id so the forms do not mix.
    QList<QUrlQuery> patches(int id) {
        QList<QUrlQuery> out;
        for (const auto& r : fake.http().requests("PATCH", QStringLiteral("/v2/manga/%1/my_list_status").arg(id)))
            out << r.form();
        return out;
    }
    // The manga result events with their value (v2), in order.
    QStringList results() const {
        return resultsOf({{EvChapterUpdated, Shown::Value},
                          {EvVolumeUpdated, Shown::Value},
                          {EvMangaScoreUpdated, Shown::Value},
                          {EvMangaStatusUpdated, Shown::Value},
                          {EvMangaStartDateUpdated, Shown::Date},
                          {EvMangaFinishDateUpdated, Shown::Date},
                          {EvMangaUpdateFailed, Shown::Code},
                          {EvTrayNotify, Shown::Text}});
    }
    // Request events carry the value in the third integer argument, unlike the list events, which
    // use the second.
    void request(int ev, int id, int value, const QString& title) {
        core->plugins.clear();
        SendEvent(ev, id, 0, value, title, QString(), QString());
    }
};

} // namespace

TEST_F(MangaUpdates, ChapterRequests) {
    const QString today = UpdatesFixture::today();
    // Sent fields are checked by name, one by one; the result events are compared whole, in order,
    // as event code and shown value.
    const struct {
        const char* name;
        MEntry entry;
        int chapter;
        QStringList sent;     // form fields that must be sent, "name=value"
        QStringList events;
    } cases[] = {
        {"last chapter of a known total",
         {.id = 1, .title = "Known", .chapters = 20, .volumes = 4, .read = 19, .readVolumes = 3, .score = 7},
         20,
         {"status=completed", "num_chapters_read=20", "num_volumes_read=4", "finish_date=" + today},
         {"7031:20", "7030:4", todayEvent(EvMangaFinishDateUpdated), "7033:2"}},
        {"unknown total never completes",
         {.id = 2, .title = "Open", .read = 30, .status = 3, .unknown = true},
         40,
         {"status=reading", "num_chapters_read=40"},
         {"7031:40", "7033:1"}},
        {"re-reading the last chapter ends the re-reading",
         {.id = 3, .title = "Again", .chapters = 10, .volumes = 1, .read = 9, .readVolumes = 1, .rereading = true},
         10,
         {"status=completed", "is_rereading=false", "num_chapters_read=10"},
         {"7031:10", "7033:2", "7033:10"}},
        {"chapter 1 sets the start date, even after earlier reading",
         {.id = 4, .title = "Restart", .read = 5},
         1,
         {"status=reading", "num_chapters_read=1", "start_date=" + today},
         {"7031:1", todayEvent(EvMangaStartDateUpdated)}},
    };
    for (const auto& c : cases) {
        put(c.entry);
        request(EvUpdateChapterRequest, c.entry.id, c.chapter, c.entry.title);
        // Each request sends exactly one PATCH.
        ASSERT_EQ(patches(c.entry.id).size(), 1) << c.name;
        const QUrlQuery form = patches(c.entry.id)[0];
        for (const QString& field : c.sent) {
            // Each expected field is split at its first '='; the value is the rest of the string.
            const QString name = field.section('=', 0, 0);
            EXPECT_EQ(form.queryItemValue(name), field.section('=', 1)) << c.name << " " << name.toStdString();
        }
        EXPECT_EQ(results(), c.events) << c.name;
        // The list applied the chapter result to the live entry.
        EXPECT_EQ(live(c.entry.id).my_read_chapters, c.chapter) << c.name;
    }
    // The manga list applied the results.
    EXPECT_EQ(live(1).my_status, 2);
    EXPECT_EQ(live(1).my_read_volumes, 4);
    EXPECT_EQ(live(1).my_finish_date, QDate::currentDate());
    EXPECT_EQ(live(2).manga_chapters, 50); // unknown total: read + 10
    EXPECT_FALSE(live(3).my_rereading);
    // A chapter-only update starts from the live entry: its score and start date go along.
    EXPECT_EQ(patches(2)[0].queryItemValue("start_date"), "2024-01-05");
    EXPECT_EQ(patches(1)[0].queryItemValue("score"), "7");
}

TEST_F(MangaUpdates, VolumeAndScoreRequests) {
    // A volume update sends the new volume count together with the unchanged chapters and the
    // reading status.
    put({.id = 10, .title = "Vol", .read = 3, .readVolumes = 1, .score = 6});
    request(EvUpdateVolumeRequest, 10, 2, "Vol");
    ASSERT_EQ(patches(10).size(), 1);
    EXPECT_EQ(patches(10)[0].queryItemValue("num_volumes_read"), "2");
    EXPECT_EQ(patches(10)[0].queryItemValue("num_chapters_read"), "3");
    EXPECT_EQ(patches(10)[0].queryItemValue("status"), "reading");
    EXPECT_EQ(results(), QStringList{"7030:2"});

    // Scoring a manga whose chapters are all read completes it.
    put({.id = 11, .title = "All Read", .chapters = 8, .volumes = 2, .read = 8, .readVolumes = 1});
    request(EvUpdateMangaScoreRequest, 11, 9, "All Read");
    ASSERT_EQ(patches(11).size(), 1);
    EXPECT_EQ(patches(11)[0].queryItemValue("status"), "completed");
    EXPECT_EQ(patches(11)[0].queryItemValue("score"), "9");
    EXPECT_EQ(results(), (QStringList{"7032:9", "7030:2", todayEvent(EvMangaFinishDateUpdated), "7033:2"}));
    EXPECT_EQ(live(11).my_score, 9);

    // A manga not in the list: nothing is sent, and the score request shows nothing.
    request(EvUpdateMangaScoreRequest, 99, 5, "Gone");
    request(EvUpdateChapterRequest, 99, 5, "Gone");
    EXPECT_TRUE(results().isEmpty());
    EXPECT_TRUE(patches(99).isEmpty());
}

TEST_F(MangaUpdates, StatusRequests) {
    // Completing with score 0 (and the option off) only shows the notice.
    put({.id = 20, .title = "Unscored", .chapters = 12, .read = 5});
    request(EvUpdateMangaStatusRequest, 20, 2, "Unscored");
    EXPECT_TRUE(patches(20).isEmpty());
    // The notice is the only result: a tray text naming the title.
    EXPECT_EQ(results(), QStringList{"17026:Score pending for Unscored"});

    // With a score: all chapters and volumes and the finish date go along.
    put({.id = 21, .title = "Scored", .chapters = 12, .volumes = 3, .read = 5, .score = 8});
    request(EvUpdateMangaStatusRequest, 21, 2, "Scored");
    ASSERT_EQ(patches(21).size(), 1);
    EXPECT_EQ(patches(21)[0].queryItemValue("num_chapters_read"), "12");
    EXPECT_EQ(patches(21)[0].queryItemValue("num_volumes_read"), "3");
    EXPECT_EQ(results(), (QStringList{"7033:2", todayEvent(EvMangaFinishDateUpdated), "7031:12", "7030:3"}));

    // Status 9 starts re-reading: no status sent, counts back to 0.
    request(EvUpdateMangaStatusRequest, 21, 9, "Scored");
    // Re-reading sends a second PATCH: status stays completed, is_rereading true, counts 0;
    // locally the entry reads as reading with 0 chapters.
    ASSERT_EQ(patches(21).size(), 2);
    EXPECT_EQ(patches(21)[1].queryItemValue("is_rereading"), "true");
    EXPECT_EQ(patches(21)[1].queryItemValue("status"), "completed");
    EXPECT_EQ(patches(21)[1].queryItemValue("num_chapters_read"), "0");
    EXPECT_EQ(results(), (QStringList{"7033:9", "7031:0", "7030:0"}));
    EXPECT_TRUE(live(21).my_rereading);
    EXPECT_EQ(live(21).my_status, 1);
    EXPECT_EQ(live(21).my_read_chapters, 0);

    // A manga not in the list is a failed status update; date requests change nothing (tags
    // requests are sent: see the tags tests).
    request(EvUpdateMangaStatusRequest, 99, 3, "Gone");
    SendEvent(EvUpdateMangaFinishDateRequest, 21, 0, 0, "2024", "1", "1");
    // The only result is the failure event of the status request; the date request sends nothing.
    EXPECT_EQ(results(), QStringList{"7046"});
    EXPECT_EQ(patches(21).size(), 2);
}

// Completing a manga whose volume count is unknown leaves its volumes read as they are: the stored
// count is only a guess (read + 10) and is never sent nor applied.
TEST_F(MangaUpdates, CompletingWithUnknownVolumesKeepsTheVolumesRead) {
    // Each of the three ways to complete must send and keep the 3 volumes read, because the stored
    // total is only a guess.
    const struct {
        const char* name;
        int ev;
        int value;
        MEntry entry;
        QStringList events;
    } cases[] = {
        {"by the last chapter", EvUpdateChapterRequest, 20,
         {.id = 50, .title = "ByChapter", .chapters = 20, .read = 19, .readVolumes = 3, .unknownVolumes = true},
         {"7031:20", todayEvent(EvMangaFinishDateUpdated), "7033:2"}},
        {"by the score", EvUpdateMangaScoreRequest, 8,
         {.id = 51, .title = "ByScore", .chapters = 20, .read = 20, .readVolumes = 3, .unknownVolumes = true},
         {"7032:8", todayEvent(EvMangaFinishDateUpdated), "7033:2"}},
        {"by the status", EvUpdateMangaStatusRequest, 2,
         {.id = 52, .title = "ByStatus", .chapters = 20, .read = 5, .readVolumes = 3, .score = 7,
          .unknownVolumes = true},
         {"7033:2", todayEvent(EvMangaFinishDateUpdated), "7031:20"}},
    };
    for (const auto& c : cases) {
        put(c.entry);
        request(c.ev, c.entry.id, c.value, c.entry.title);
        ASSERT_EQ(patches(c.entry.id).size(), 1) << c.name;
        const QUrlQuery form = patches(c.entry.id)[0];
        EXPECT_EQ(form.queryItemValue("status"), "completed") << c.name;
        EXPECT_EQ(form.queryItemValue("num_volumes_read"), "3") << c.name;
        EXPECT_EQ(results(), c.events) << c.name;
        EXPECT_EQ(live(c.entry.id).my_read_volumes, 3) << c.name;
        EXPECT_EQ(live(c.entry.id).my_status, 2) << c.name;
    }
}

TEST_F(MangaUpdates, AFailedUpdateChangesNothingLocally) {
    put({.id = 30, .title = "Down", .read = 2});
    // Every PATCH is answered with a 503 error.
    fake.http().route("PATCH", "/v2/manga/{id}/my_list_status", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::json(503, QJsonObject{{"error", "maintenance"}});
    });
    request(EvUpdateChapterRequest, 30, 3, "Down");
    // The failure event is the only result, and the live entry keeps its 2 chapters.
    EXPECT_EQ(results(), QStringList{"7046"});
    EXPECT_EQ(live(30).my_read_chapters, 2);
    // Queued events run first, so a save that had been scheduled would have written the cache
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(UserDir + "mlist4.xml")); // nothing was accepted
}

TEST_F(MangaUpdates, AcceptedUpdateReachesTheCacheAtOnce) {
    put({.id = 31, .title = "Cached", .read = 6});
    // An accepted update is expected to write the cache without waiting for the program to exit.
    request(EvUpdateChapterRequest, 31, 7, "Cached");
    ASSERT_EQ(results(), QStringList{"7031:7"});
    // No exit needed: a crash now must not bring chapter 6 back.
    ASSERT_TRUE(TestUtil::waitUntil([] { return QFileInfo::exists(UserDir + "mlist4.xml"); }));
    // The cache holds one manga element; LoadNode(1) reads it, and it must show the new chapter
    // count.
    TLibXML2 cache(UserDir + "mlist4.xml");
    cache.SetMainNode("manga");
    ASSERT_EQ(cache.Nodes, 1u);
    ASSERT_TRUE(cache.LoadNode(1));
    EXPECT_EQ(cache.GetItemInt("my_read_chapters"), 7);
}

TEST_F(MangaUpdates, DeletingAMangaNamesItsTitle) {
    put({.id = 40, .title = "Leaving"});
    // A delete request leads to the deletion event, which carries the title in st1, and the entry
    // leaves the live list.
    request(EvDeleteMangaRequest, 40, 0, QString());
    QString title;
    for (const auto& c : core->events())
        if (c.ev == EvMangaDeleted)
            title = c.st1;
    EXPECT_EQ(title, "Leaving");
    EXPECT_EQ(PlgMangaList->GetIndexByMangaID(40), -1);
}
