// The anime data window: its texts, the live refresh's requests step by step against a loopback
// list service, the anime's details from its API, and list windows opened and closed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCloseEvent>
#include <QImageWriter>
#include <QJsonArray>
#include <QPushButton>
#include <QTimeZone>

#include "app/AppReactions.h"
#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/PostedMessages.h"
#include "playback/AnimeFixture.h"
#include "listservice/AiringText.h"
#include "listservice/MALApi.Helpers.h"
#include "listservice/ApiFixture.h"
#include "listservice/MALApiV3.h"
#include "support/FakeHttpServer.h"
#include "support/FakeListService.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"
#include "ui/AnimeDataWindow_unit.h"

namespace {

// Builds a 225x350 single-colour JPEG in memory, which the loopback server serves as the cover.
// The window is later expected to show it at 175x230.
QByteArray jpegCover() {
    QImage img(225, 350, QImage::Format_RGB32);
    img.fill(QColor(200, 100, 50));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(img);
    return bytes;
}

// Each case copies the base record r before applying its change, so changes never carry over to
// the next case.
TEST(AnimeDataTexts, CaptionsFollowTheRecord) {
    AnimeEpSet r;
    r.Name = "Show Name";
    r.Ep = 5;
    r.EpTotal = 12;
    r.Status = 1;
    r.Score = 0;
    r.AType = "TV";
    r.ASeason = "Spring 2020";
    const struct {
        const char* what;
        std::function<void(AnimeEpSet&)> change;
        QString name, npName, playNext, details, score;
    } cases[] = {
        {"plain", [](AnimeEpSet&) {}, "Show Name", "[5] Show Name", "Play Next Ep. [6]",
         "Status: Watching\r\nEpisodes: 5/12", "Score: ?/10 - Click to Change"},
        {"raw, scored", [](AnimeEpSet& a) { a.IsRaw = true; a.Score = 8; }, "Show Name", "[5][Raw] Show Name",
         "Play Next Ep. [6]", "Status: Watching\r\nEpisodes: 5/12", "Score: 8/10 - Click to Change"},
        {"all watched", [](AnimeEpSet& a) { a.Ep = 12; a.Status = 2; }, "Show Name", "[12] Show Name", "Play Next Ep.",
         "Status: Completed\r\nEpisodes: 5/12", "Score: ?/10 - Click to Change"},
        {"unknown total, re-watching", [](AnimeEpSet& a) { a.Ep = 40; a.UnknownEps = true; a.ReWatching = true; },
         "Show Name", "[40] Show Name", "Play Next Ep. [41]", "Status: [Re] Watching\r\nEpisodes: 5/?",
         "Score: ?/10 - Click to Change"},
    };
    for (const auto& c : cases) {
        AnimeEpSet a = r;
        c.change(a);
        // The now-playing name adds "[Ep]" and then "[Raw]". Play-next shows Ep+1 until Ep reaches
        // EpTotal (12 of 12 drops the number), but an unknown total lets it count on (40 gives
        // [41]).
        EXPECT_EQ(DataWindowNameCaption(a, false), c.name) << c.what;
        EXPECT_EQ(DataWindowNameCaption(a, true), c.npName) << c.what;
        EXPECT_EQ(PlayNextCaption(a), c.playNext) << c.what;
        // The details text takes its watched count from the second argument (5), not from a.Ep, so
        // the re-watch case still shows 5/? with the unknown total as "?". A score of 0 is shown
        // as "?".
        EXPECT_EQ(YourDetailsCaption(a, 5), c.details) << c.what;
        EXPECT_EQ(ScoreCaption(a), c.score) << c.what;
    }
    // With no info, InfoStatsCaption gives only type and season. With info it adds global score,
    // members and genres, joined by \r\n, and leaves the synopsis out.
    LiveInfoSet info;
    info.Synopsis = "s";
    info.GlobalScore = "8.1";
    info.Members = "100";
    info.Genres = "Drama";
    EXPECT_EQ(InfoStatsCaption(r, nullptr), "Type: TV\r\nSeason: Spring 2020");
    EXPECT_EQ(InfoStatsCaption(r, &info), "Type: TV\r\nSeason: Spring 2020\r\nGlobal Score: 8.1\r\nMembers: 100\r\nGenres: Drama");
    // The name caption's font drops from 13 to 10 points once the text is longer than 33
    // characters.
    EXPECT_EQ(NameCaptionPointSize(QString(33, 'x')), 13);
    EXPECT_EQ(NameCaptionPointSize(QString(34, 'x')), 10);
}

// The details of an anime at the list service, as its API answers them.
QJsonObject detailsNode(int id) {
    // Starts from the fake service's node, which supplies the fields not inserted here (genres,
    // rank, studios, broadcast and so on), and adds synopsis, mean, member count, airing status
    // and one prequel.
    QJsonObject n = FakeListService::animeNode(id, "Alpha Saga");
    n.insert("synopsis", "A boy finds a sword.");
    n.insert("mean", 8.12);
    n.insert("num_list_users", 56789);
    n.insert("status", "currently_airing");
    n.insert("related_anime", QJsonArray{QJsonObject{{"node", QJsonObject{{"id", 7}, {"title", "Alpha Zero"}}},
                                                     {"relation_type", "prequel"},
                                                     {"relation_type_formatted", "Prequel"}}});
    return n;
}

// The mean 8.12 is kept as "8.12" and 56789 members become "56,789". The extra rows go into More,
// joined by '\n' in this fixed order, with the relation shown by its formatted name.
TEST(AnimeDataTexts, DetailsFromTheApiFillTheRowsAndLeaveUnknownsEmpty) {
    TAnimeEntry e;
    ParseAnimeEntry("101", e, detailsNode(101), true);
    const LiveInfoSet info = LiveInfoFromApi(e);
    EXPECT_EQ(info.Synopsis, "A boy finds a sword.");
    EXPECT_EQ(info.GlobalScore, "8.12");
    EXPECT_EQ(info.Members, "56,789");
    EXPECT_EQ(info.Genres, "Action, Fantasy");
    EXPECT_EQ(info.BroadcastDay, "saturday");
    EXPECT_EQ(info.BroadcastTime, "23:30");
    EXPECT_EQ(info.More.split('\n'),
              QStringList({"Rank: #812", "Popularity: #455", "Studios: Studio A", "Source: Manga", "Rating: PG-13",
                           "Broadcast: Saturday 23:30 (JST)", "Aired: 2019-04-06 to 2019-06-29",
                           "Also known as: Alpha Saga (en); タイトル; Alpha Saga TV; Short, Title",
                           "Related: Alpha Zero (Prequel)"}));

    // An entry with only id and title leaves each text empty, so a missing number is never shown
    // as 0.
    TAnimeEntry bare;
    ParseAnimeEntry("5", bare, QJsonObject{{"id", 5}, {"title", "Bare"}}, true);
    const LiveInfoSet none = LiveInfoFromApi(bare);
    for (const QString& v : {none.Synopsis, none.GlobalScore, none.Members, none.Genres, none.More, none.BroadcastDay})
        EXPECT_TRUE(v.isEmpty()) << v.toStdString();
}

TEST(AnimeDataTexts, AiringTextCountsDownToTheNextBroadcastInJapanTime) {
    // Monday 2026-12-14 09:00 UTC is 18:00 in Japan.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
    // A broadcast equal to now counts as a week away, not zero. Day names ignore case and
    // one-digit hours are read (Sunday 9:05 is 5 days 15 h 05 min ahead). An empty or unknown day,
    // an empty time or hour 25 gives "unknown".
    const struct {
        const char* day;
        const char* time;
        const char* eta;
    } cases[] = {
        {"wednesday", "23:00", "2 days 5 hours"},
        {"monday", "18:30", "30 minutes"},
        {"monday", "20:15", "2 hours 15 minutes"},
        {"monday", "18:00", "7 days 0 hours"},    // airing now: the next one is a week away
        {"monday", "17:00", "6 days 23 hours"},
        {"tuesday", "00:30", "6 hours 30 minutes"}, // just after midnight in Japan
        {"Sunday", "9:05", "5 days 15 hours"},
        {"", "23:00", "unknown"},
        {"someday", "23:00", "unknown"},
        {"monday", "", "unknown"},
        {"monday", "25:00", "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextBroadcastEta(c.day, c.time, now), c.eta) << c.day << " " << c.time;
    // The local time zone of the machine plays no part.
    EXPECT_EQ(NextBroadcastEta("wednesday", "23:00", now.toTimeZone(QTimeZone("America/Los_Angeles"))), "2 days 5 hours");

    LiveInfoSet info;
    info.BroadcastDay = "wednesday";
    info.BroadcastTime = "23:00";
    // Status 2 means airing and adds the countdown; 1 means finished. A total of -1 prints as "?".
    // AiringCaptionText turns a status it does not handle, such as 7, into the error text.
    EXPECT_EQ(DataWindowAiringCaption(2, 12, info, now), "Currently Airing, ? of 12 [Next ep in: 2 days 5 hours]");
    EXPECT_EQ(DataWindowAiringCaption(2, -1, info, now), "Currently Airing, ? of ? [Next ep in: 2 days 5 hours]");
    EXPECT_EQ(DataWindowAiringCaption(1, 12, info, now), "Finished Airing");
    EXPECT_EQ(AiringCaptionText(2, -1, 12, "unknown"), "Currently Airing, ? of 12 [Next ep in: unknown]");
    EXPECT_EQ(AiringCaptionText(7, 1, 12, "x"), "Airing status error.");
}

// A data object of the fixture's anime 101 against a loopback list service that serves its page
// and its cover, counting the requests.
class AnimeDataRefresh : public ::testing::Test {
protected:
    // DataRoot points at a temp dir, so cached covers land there. The environment variable sends
    // web requests to the loopback server, whose route serves the JPEG for any image name. The
    // simple name "1234" then becomes part of the cached file name.
    void SetUp() override {
        SetDefaults();
        recorder.load(PlugLogging);
        savedDataRoot = DataRoot;
        DataRoot = dataDir.path() + "/";
        ASSERT_TRUE(web.listen());
        savedWeb = qgetenv("SORVANE_MAL_WEB_URL");
        qputenv("SORVANE_MAL_WEB_URL", web.baseUrl().toUtf8());
        web.route("GET", "/images/anime/{name}", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::text(200, jpegCover(), "image/jpeg");
        });
        list.entry(101).series_imageurl = web.baseUrl() + "/images/anime/1234.jpg";
        list.entry(101).series_imageurl_simple = "1234";
        // The details come from the list service's API, signed in.
        ASSERT_TRUE(service.start());
        service.putCatalogueAnime(detailsNode(101));
        SignInWithFake(service, api);
        MALApi = &api;
    }
    // MALApi is cleared before the fixture's api member is destroyed, and the data root and
    // environment variable get their saved values back.
    void TearDown() override {
        MALApi = nullptr;
        DataRoot = savedDataRoot;
        qputenv("SORVANE_MAL_WEB_URL", savedWeb);
    }
    // Returns the recorded events of one kind, in call order.
    QList<RecordingPlugins::Call> events(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }
    // The GET requests the fake list service received for anime 101's details.
    QList<FakeHttpServer::Request> detailRequests() { return service.http().requests("GET", "/v2/anime/101"); }

    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
    TestUtil::TempDir dataDir;
    QString savedDataRoot;
    QByteArray savedWeb;
    FakeHttpServer web;
    FakeListService service;
    TMALApi api;
};

// Eleven refreshes run steps 0 to 10. The cover is fetched once, at step 0, and the details at
// steps 0, 5 and 10, which gives three requests and three EvFullMediaLoaded events whose v1 is the
// step.
TEST_F(AnimeDataRefresh, PictureOnTheFirstStepExtendedInformationEveryFifth) {
    TAnimeDataObject object(101, false);
    for (int step = 0; step <= 10; ++step)
        object.ProcessLivePlay();

    EXPECT_EQ(web.requests("GET", "/images/anime/1234.jpg").size(), 1);
    const auto pages = detailRequests();
    ASSERT_EQ(pages.size(), 3);
    // The details request carries the signed-in token and asks for every field the window shows.
    EXPECT_TRUE(pages[0].header("Authorization").startsWith("Bearer "));
    const QStringList fields = pages[0].queryValue("fields").split(',');
    for (const char* f : {"synopsis", "mean", "rank", "popularity", "num_list_users", "genres", "studios", "source",
                          "rating", "broadcast", "start_date", "end_date", "alternative_titles", "related_anime"})
        EXPECT_TRUE(fields.contains(f)) << f;

    QStringList gathered, loaded;
    for (const auto& c : events(EvLivePlayGathered))
        gathered << c.st1 + "/" + c.st2;
    for (const auto& c : events(EvFullMediaLoaded))
        loaded << QString("%1/%2").arg(c.v1).arg(c.v2);
    EXPECT_EQ(gathered, (QStringList{"0/101", "1/101", "2/101", "3/101", "4/101", "5/101", "6/101", "7/101", "8/101",
                                     "9/101", "10/101"}));
    EXPECT_EQ(loaded, (QStringList{"0/101", "5/101", "10/101"}));
    EXPECT_EQ(object.LiveInfo.GlobalScore, "8.12");
    EXPECT_EQ(object.ADataWindow->NPElements_Image->pixmap().size(), QSize(175, 230));
    // The downloaded cover is cached under DataRoot as id_simple-name_AP3.jpg and shown scaled in
    // the window.
    EXPECT_TRUE(QFile::exists(DataRoot + "AnimePics/101_1234_AP3.jpg"));
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(object.NPLiveTimerRefresh.isActive());
    EXPECT_TRUE(object.ADataWindow->NPElements_LoadingLabel->isHidden());

    // Extended information switched off: refreshes only tell the program.
    recorder.clear();
    // The logs are cleared so the counts below cover only the second object. Its cover comes from
    // the file the first object cached, with no download.
    web.clearLog();
    service.http().clearLog();
    PlgOpt_NowPlaying_DisableExtendedInfo = true;
    TAnimeDataObject quiet(101, false);
    for (int step = 0; step <= 5; ++step)
        quiet.ProcessLivePlay();
    EXPECT_TRUE(detailRequests().isEmpty());
    EXPECT_TRUE(web.requests("GET", "/images/anime/1234.jpg").isEmpty()); // cached by the first object
    EXPECT_EQ(events(EvLivePlayGathered).size(), 6);
    EXPECT_TRUE(events(EvFullMediaLoaded).isEmpty());
    EXPECT_EQ(quiet.ADataWindow->NPElements_Image->pixmap().size(), QSize(175, 230));
}

// The details are asked for compressed (Qt decodes them) only while the setting says so; the
// client's other requests are not touched.
TEST_F(AnimeDataRefresh, DetailsAskForCompressedAnswersOnlyWhileTheSettingSaysSo) {
    // Without an image URL each refresh makes only the details request. The loop checks both
    // settings: gzip is asked for when the setting is on, and exactly "identity" when it is off.
    // The API client's own CompressedAnswers flag stays true either way.
    list.entry(101).series_imageurl.clear();
    for (const bool compressed : {true, false}) {
        Opt_System_UseGzip2 = compressed;
        service.http().clearLog();
        TAnimeDataObject object(101, false);
        object.ProcessLivePlay();
        ASSERT_EQ(detailRequests().size(), 1);
        const QByteArray asked = detailRequests()[0].header("Accept-Encoding");
        EXPECT_EQ(asked.contains("gzip"), compressed) << asked.constData();
        EXPECT_EQ(asked == "identity", !compressed) << asked.constData();
        EXPECT_EQ(object.LiveInfo.GlobalScore, "8.12");
        EXPECT_TRUE(api.mAuth->CompressedAnswers);
    }
}

// Each case either keeps the fake's own answer or replaces the details route. "normal" comes
// first, before any case has replaced the route. A failed or unreadable answer leaves LiveInfo as
// it was (score 7), sends no EvFullMediaLoaded and still clears Busy.
TEST_F(AnimeDataRefresh, AnswersOfTheDetailsRequest) {
    LiveInfoSet before;
    before.GlobalScore = "7";
    before.Synopsis = "old";
    const struct {
        const char* what;
        std::function<FakeHttpServer::Response()> answer; // none: the fake's own answer
        QString score;  // GlobalScore afterwards
        int fullLoaded; // 6062 sent
    } cases[] = {
        {"normal", {}, "8.12", 1},
        {"not found", [] { return FakeHttpServer::Response::json(404, QJsonObject{{"error", "not_found"}}); }, "7", 0},
        {"server error", [] { return FakeHttpServer::Response::json(500, QJsonObject{{"error", "x"}}); }, "7", 0},
        {"not JSON", [] { return FakeHttpServer::Response::text(200, "<html>maintenance</html>", "text/html"); }, "7", 0},
    };
    list.entry(101).series_imageurl.clear(); // no picture: only the details are asked for
    // Airing status 2 makes the window show "Currently Airing" with a countdown.
    list.entry(101).series_airingstatus = 2;
    for (const auto& c : cases) {
        // The route captures the table element by reference; the table lives for the whole loop.
        if (c.answer) service.http().route("GET", "/v2/anime/{id}", [&c](const FakeHttpServer::Request&) { return c.answer(); });
        recorder.clear();
        TAnimeDataObject object(101, false);
        object.LiveInfo = before;
        object.ProcessLivePlay();
        EXPECT_EQ(object.LiveInfo.GlobalScore, c.score) << c.what;
        EXPECT_EQ(events(EvFullMediaLoaded).size(), c.fullLoaded) << c.what;
        EXPECT_FALSE(Busy) << c.what;
        if (c.fullLoaded) {
            // The window shows the details, and the airing text the time to the next episode.
            object.SetModeMediaFull();
            EXPECT_TRUE(object.ADataWindow->NPElements_InfoStats->text().contains("Global Score: 8.12\r\nMembers: 56,789"));
            EXPECT_TRUE(object.ADataWindow->NPElements_InfoStats->toolTip().contains("Related: Alpha Zero (Prequel)"));
            const QString airing = object.ADataWindow->NPElements_AiringStatus->text();
            EXPECT_TRUE(airing.startsWith("Currently Airing, ? of ")) << airing.toStdString();
            EXPECT_TRUE(airing.contains("[Next ep in: ") && !airing.contains("unknown") && !airing.contains("-1"))
                << airing.toStdString();
        }
    }
    // Not signed in: nothing is asked and nothing changes.
    MALApi = nullptr;
    // With the image URL cleared and no API, a refresh makes no request of any kind.
    service.http().clearLog();
    TAnimeDataObject object(101, false);
    object.LiveInfo = before;
    object.ProcessLivePlay();
    EXPECT_TRUE(service.http().requests().isEmpty());
    EXPECT_EQ(object.LiveInfo.GlobalScore, "7");
}

// The receiver calls ProcessLivePlay three times while step 0 is still running. None of these
// calls runs a step; they only mark that one more refresh is owed, and it runs as step 1 when the
// outer call ends.
TEST_F(AnimeDataRefresh, ARefreshAskedForDuringARefreshRunsOnceAfterIt) {
    list.entry(101).series_imageurl.clear();
    TAnimeDataObject object(101, false);
    bool asked = false;
    recorder.onEvent = [&](Plugins, int ev) {
        if (ev != EvLivePlayGathered || asked) return;
        asked = true;
        for (int i = 0; i < 3; ++i)
            object.ProcessLivePlay();
        EXPECT_EQ(object.LiveStep, 0); // nothing ran inside
    };
    object.ProcessLivePlay();
    recorder.onEvent = nullptr;
    QStringList steps;
    for (const auto& c : events(EvLivePlayGathered))
        steps << c.st1;
    // Three asks while running collapse into one more refresh after it.
    EXPECT_EQ(steps, (QStringList{"0", "1"}));
    EXPECT_FALSE(Busy);
}

// Posted messages go to AppMessage, so the open events reach the list. A second open of 101 reuses
// its object, and an id missing from the list opens nothing.
TEST_F(AnimeDataRefresh, ListWindowsOpenOnceAndCloseThroughTheList) {
    list.entry(101).series_imageurl.clear();
    PlgOpt_NowPlaying_DisableExtendedInfo = true;
    auto saved = PostedMessages::setReceiver(AppMessage);
    SendEvent(EvAnimeDataWindowOpen, 101, 0, 0, {}, {}, {});
    SendEvent(EvAnimeDataWindowOpen, 101, 0, 0, {}, {}, {});
    SendEvent(EvAnimeDataWindowOpen, 999, 0, 0, {}, {}, {}); // not in the list
    ASSERT_EQ(PlgAnimeList->ADataList.size(), 1u);
    TAnimeDataObject* object = PlgAnimeList->AnimeDataObjectOf(101);
    EXPECT_EQ(object->LivePlayStat, lpsMediaFull);
    EXPECT_TRUE(object->ADataWindow->isVisible());
    EXPECT_EQ(object->ADataWindow->windowTitle(), "Show Name");
    EXPECT_EQ(object->ADataWindow->NPElements_AnimeName->text(), "Show Name");
    // The fixture entry has 5 watched, so play-next offers 6.
    EXPECT_EQ(object->ADataWindow->NPElements_PlayNextButton->text(), "Play Next Ep. [6]");

    // An update of the entry reaches the open window.
    SendEvent(EvEpisodeUpdated, 101, 12, 0, {}, {}, {});
    EXPECT_EQ(object->ADataWindow->NPElements_PlayNextButton->text(), "Play Next Ep.");

    // Closing hides the window and, from the event loop, frees object and window once.
    object->ADataWindow->close();
    EXPECT_EQ(PlgAnimeList->ADataList.size(), 1u);
    // The object leaves ADataList only after the event loop has run. The extra pumping lets
    // deferred deletions finish before the window is opened again.
    ASSERT_TRUE(TestUtil::waitUntil([] { return PlgAnimeList->ADataList.empty(); }));
    TestUtil::pumpEvents(20);

    // Closing the last list window from a click inside it, and the entry removed while open.
    SendEvent(EvAnimeDataWindowOpen, 101, 0, 0, {}, {}, {});
    ASSERT_EQ(PlgAnimeList->ADataList.size(), 1u);
    // Removing the entry drops its open object from the list at once.
    SendEvent(EvAnimeRemoved, 101, 0, 0, {}, {}, {});
    EXPECT_TRUE(PlgAnimeList->ADataList.empty());
    TestUtil::pumpEvents(20);
    // The earlier receiver is put back so later tests are not routed to AppMessage.
    PostedMessages::setReceiver(saved);
}

} // namespace
