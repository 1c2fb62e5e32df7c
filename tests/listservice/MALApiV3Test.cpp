// The API client against the loopback fake: paged list fetches with faults, updates, deletions,
// the signed-in state and re-entry while a request waits.
#include <QJsonArray>
#include <QTimer>

#include "support/TestUtil.h"
#include "listservice/ApiFixture.h"

namespace {
// Returns the map's keys in ascending text order, because QHash gives no fixed order; keys
// {"3","1","2"} come back as {"1","2","3"}, so the tests can compare with a literal list.
QStringList sortedKeys(const QHash<QString, TAnimeEntry>& h) {
    QStringList k = h.keys();
    std::sort(k.begin(), k.end());
    return k;
}
} // namespace

// A signed-in client and five listed anime that the fake serves two per page, so one full read of
// the list takes three pages (ids 1-2, 3-4, 5).
class ListFetch : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        signedIn();
        fake.pageSize = 2;
        // Only id 3 is "completed", and the other two values grow with the id, so entry 3 can be
        // checked on its own: 3 watched episodes and score 5.
        for (int id = 1; id <= 5; ++id)
            fake.putAnime(FakeListService::animeNode(id, QString("Show %1").arg(id)),
                          FakeListService::animeListStatus(id == 3 ? "completed" : "watching", id, id + 2));
    }
    // Counts only the GETs of the user's anime list, so the number equals the pages fetched,
    // whatever else the client sends.
    int listRequests() { return int(fake.http().requests("GET", "/v2/users/@me/animelist").size()); }
};

TEST_F(ListFetch, AllPagesAreReadThenMissingEntriesRemoved) {
    api->Api_GetUserAList("@me");
    ASSERT_TRUE(response().Success) << response().ErrorMsg.toStdString();
    // Five entries at two per page: pages of 2, 2 and 1.
    EXPECT_EQ(listRequests(), 3);
    const auto first = fake.http().requests("GET", "/v2/users/@me/animelist")[0];
    // The client asks for 1000 at a time, yet the fake still pages by two, so the three requests
    // show that the client follows the next-page links.
    EXPECT_EQ(first.queryValue("limit"), "1000");
    EXPECT_EQ(first.queryValue("nsfw"), "1");
    EXPECT_TRUE(first.queryValue("fields").endsWith(
        ",my_list_status{status,score,num_watched_episodes,is_rewatching,start_date,finish_date,priority,"
        "num_times_rewatched,rewatch_value,tags,comments,updated_at},list_status{tags}"));
    EXPECT_EQ(sortedKeys(api->AList), QStringList({"1", "2", "3", "4", "5"}));
    const TAnimeEntry& e = api->AList["3"];
    EXPECT_EQ(e.title, "Show 3");
    EXPECT_TRUE(e.MyList);
    // "completed" arrives as status 2, the same number that UpdateBody turns back into
    // "completed".
    EXPECT_EQ(e.User.status, 2);
    EXPECT_EQ(e.User.num_watched_episodes, 3);
    EXPECT_EQ(e.User.score, 5);
    EXPECT_EQ(e.User.start_date, QDate(2024, 1, 5));
    ASSERT_FALSE(calls.isEmpty());
    // The last report of a successful read carries the method's own name, unlike the failure
    // reports below.
    EXPECT_EQ(calls.last().reason, crApiCallComplete);
    EXPECT_EQ(calls.last().caller, "Api_GetUserAList");

    // The next fetch drops the entry the service no longer lists; an element without id is
    // skipped and protects nothing.
    fake.removeAnime(4);
    // Each page now also holds a node without an id; the expected keys show that it adds nothing
    // and does not keep entry 4 alive.
    fake.nodeWithoutId = true;
    // A local change to a surviving entry is overwritten by the next read, which refills listed
    // entries from the service instead of merging.
    api->AList["3"].synopsis = "kept until read again";
    api->Api_GetUserAList("@me");
    ASSERT_TRUE(response().Success) << response().ErrorMsg.toStdString();
    EXPECT_EQ(sortedKeys(api->AList), QStringList({"1", "2", "3", "5"}));
    EXPECT_EQ(api->AList["3"].synopsis, "A story about Show 3.");
}

// Entries 1 and 5 are gone at the service, so a read that finished would drop them; each case
// expects all five to remain, which means removal waits for every page.
TEST_F(ListFetch, FailedPageRemovesNothingAndReportsOnce) {
    api->Api_GetUserAList("@me");
    ASSERT_EQ(api->AList.size(), 5);
    fake.removeAnime(1);
    fake.removeAnime(5);

    const quint16 port = fake.http().port();
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* error;
        int requests;
    } cases[] = {
        {"500 on page 2", [&] { fake.failPage = 2; }, "Service temporarily unavailable", 2},
        {"200 that is not JSON", [&] { fake.garbagePage = 2; }, "Error in data response", 2},
        {"200 without data", [&] { fake.noDataPage = 1; }, "Error in data response", 1},
        {"next page on another host",
         [&] { fake.nextBaseOverride = QString("http://127.0.0.2:%1/v2").arg(port); },
         "The list's next page lies outside the list service", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every fault switch first, so only the case's own fault is active; without this, a
        // fault from an earlier case would carry over.
        fake.failPage = fake.garbagePage = fake.noDataPage = 0;
        fake.nextBaseOverride.clear();
        c.arrange();
        fake.http().clearLog();
        calls.clear();
        api->Api_GetUserAList("@me");
        EXPECT_FALSE(response().Success);
        EXPECT_EQ(response().ErrorMsg, c.error);
        EXPECT_EQ(api->AList.size(), 5);
        // The request counts show where each read stopped: a fault on page 2 costs two requests,
        // and a fault or a foreign next link on page 1 costs one.
        EXPECT_EQ(listRequests(), c.requests);
        EXPECT_EQ(fake.http().requests().size(), c.requests); // the token went nowhere else
        // One report per failed read, sent under "API Callback" rather than the method name used
        // on success.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].reason, crApiCallComplete);
        EXPECT_EQ(calls[0].caller, "API Callback");
        EXPECT_TRUE(api->AuthReady); // the tokens are still good
    }
}

// Three manga at two per page take two list requests.
TEST_F(ListFetch, MangaListIsPagedTheSameWay) {
    for (int id = 10; id < 13; ++id)
        fake.putManga(FakeListService::mangaNode(id, QString("Manga %1").arg(id)),
                      FakeListService::mangaListStatus("reading", id * 2, 1));
    api->Api_GetUserMList("@me");
    ASSERT_TRUE(response().Success) << response().ErrorMsg.toStdString();
    EXPECT_EQ(fake.http().requests("GET", "/v2/users/@me/mangalist").size(), 2);
    ASSERT_EQ(api->MList.size(), 3);
    // The second value given to mangaListStatus is id*2, so id 11 has read 22 chapters, and
    // "reading" arrives as status 1.
    EXPECT_EQ(api->MList["11"].User.num_chapters_read, 22);
    EXPECT_EQ(api->MList["11"].User.status, 1);
    EXPECT_EQ(api->MList["11"].authors.value(0).first_name, "Ken");
}

// Builds request bodies with no network; anime always have score 7, while manga keep the default
// score 0 because the lambda never sets one.
TEST(UpdateBody, FormFieldsForAnimeAndManga) {
    auto anime = [](int status, bool again, QDate start, QDate finish) {
        TAnimeEntry a;
        a.User.status = status;
        a.User.is_rewatching = again;
        a.User.score = 7;
        a.User.num_watched_episodes = 3;
        a.User.start_date = start;
        a.User.finish_date = finish;
        return TMALApi::AnimeUpdateBody(a);
    };
    auto manga = [](int status, bool again, QDate start, QDate finish) {
        TMangaEntry m;
        m.User.status = status;
        m.User.is_rereading = again;
        m.User.num_volumes_read = 2;
        m.User.num_chapters_read = 15;
        m.User.start_date = start;
        m.User.finish_date = finish;
        return TMALApi::MangaUpdateBody(m);
    };
    // The expected bodies keep one field order: status, flag, score, counts, then dates. A date
    // equal to MALNoDate is left out. Anime status 0 and manga status 5 have no name and send an
    // empty "status=".
    const QDate may(2024, 5, 2), june(2024, 6, 30);
    const struct {
        const char* name;
        QByteArray body, expected;
    } cases[] = {
        {"anime status 0", anime(0, false, MALNoDate, MALNoDate),
         "status=&is_rewatching=false&score=7&num_watched_episodes=3"},
        {"anime finish date only", anime(2, false, MALNoDate, june),
         "status=completed&is_rewatching=false&score=7&num_watched_episodes=3&finish_date=2024-06-30"},
        {"anime re-watching", anime(2, true, may, june),
         "status=completed&is_rewatching=true&score=7&num_watched_episodes=3&start_date=2024-05-02&finish_date=2024-06-30"},
        {"anime plan to watch", anime(6, false, may, MALNoDate),
         "status=plan_to_watch&is_rewatching=false&score=7&num_watched_episodes=3&start_date=2024-05-02"},
        {"manga status 5", manga(5, false, MALNoDate, MALNoDate),
         "status=&is_rereading=false&score=0&num_volumes_read=2&num_chapters_read=15"},
        {"manga re-reading", manga(1, true, may, MALNoDate),
         "status=reading&is_rereading=true&score=0&num_volumes_read=2&num_chapters_read=15&start_date=2024-05-02"},
        {"manga plan to read", manga(6, false, MALNoDate, june),
         "status=plan_to_read&is_rereading=false&score=0&num_volumes_read=2&num_chapters_read=15&finish_date=2024-06-30"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.body, c.expected) << c.name;
}

using Changes = ApiFixture;

TEST_F(Changes, UpdatesReachTheService) {
    signedIn();
    fake.putAnime(FakeListService::animeNode(21, "One"), FakeListService::animeListStatus("watching", 4));
    TAnimeEntry a;
    a.id = "21";
    a.User.status = 2;
    a.User.num_watched_episodes = 12;
    a.User.score = 9;
    a.User.finish_date = QDate(2024, 7, 1);
    // Only the status, episodes, score and finish date are set; the fake's stored start date then
    // shows that unsent fields stay as they were.
    EXPECT_TRUE(api->Api_UpdateAnimeEntry(a)) << response().ErrorMsg.toStdString();
    const QJsonObject s = fake.animeStatus(21);
    EXPECT_EQ(s.value("status").toString(), "completed");
    EXPECT_EQ(s.value("num_episodes_watched").toInt(), 12);
    EXPECT_EQ(s.value("finish_date").toString(), "2024-07-01");
    EXPECT_EQ(s.value("start_date").toString(), "2024-01-05"); // not sent, not changed
    EXPECT_EQ(fake.http().requests("PATCH", "/v2/anime/21/my_list_status")[0].header("Content-Type"),
              "application/x-www-form-urlencoded");

    // Manga 30 was never put in the fake, yet the update succeeds and the fake then holds its
    // chapter count.
    TMangaEntry m;
    m.id = "30";
    m.User.status = 1;
    m.User.num_chapters_read = 44;
    EXPECT_TRUE(api->Api_UpdateMangaEntry(m)) << response().ErrorMsg.toStdString();
    EXPECT_EQ(fake.mangaStatus(30).value("num_chapters_read").toInt(), 44);
    // Each successful change is reported once, under the method's own name.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].caller, "Api_UpdateAnimeEntry");
    EXPECT_EQ(calls[1].caller, "Api_UpdateMangaEntry");
    EXPECT_EQ(api->LastCommand, 21);
}

TEST_F(Changes, DeleteAndTheSignedInState) {
    signedIn();
    fake.putAnime(FakeListService::animeNode(7, "Seven"), FakeListService::animeListStatus("dropped", 1));
    EXPECT_TRUE(api->Api_DeleteUserAnime("7"));
    EXPECT_FALSE(fake.hasAnime(7));
    EXPECT_TRUE(api->AuthReady);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caller, "Api_DeleteUserAnime");

    // Not in the list: a failure that leaves the tokens in use.
    calls.clear();
    // Deleting the same id again fails with 404. The failure is reported as "API Callback", and
    // the sign-in stays, because the tokens still work.
    EXPECT_FALSE(api->Api_DeleteUserAnime("7"));
    EXPECT_EQ(response().HTTPCode, 404);
    EXPECT_EQ(response().ErrorMsg, "Not Found");
    EXPECT_TRUE(api->AuthReady);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caller, "API Callback");

    // A token the service refuses, and a refresh it refuses too, end the signed-in state.
    fake.revokeAccessTokens();
    fake.revokeRefreshTokens();
    EXPECT_FALSE(api->Api_DeleteUserManga("8"));
    EXPECT_EQ(response().HTTPCode, 400);
    EXPECT_FALSE(api->AuthReady);
    EXPECT_EQ(api->LastCommand, 33);
}

// The fake's DELETE answers after 300 ms, and a timer fires at 50 ms. The timer's update can run
// only while the delete is still waiting, so the client processes events during its wait.
TEST_F(Changes, SecondRequestWhileOneWaitsIsRefused) {
    signedIn();
    fake.putAnime(FakeListService::animeNode(7, "Seven"), FakeListService::animeListStatus("watching", 1));
    // Replaces the fake's own DELETE handler; the answer body is an empty JSON array.
    fake.http().route("DELETE", "/v2/anime/{id}/my_list_status", [](const FakeHttpServer::Request&) {
        FakeHttpServer::Response r = FakeHttpServer::Response::text(200, "[]", "application/json");
        r.delayMs = 300;
        return r;
    });
    bool innerRan = false, innerResult = true;
    RResponseVars inner;
    QTimer::singleShot(50, [&] {
        TAnimeEntry a;
        a.id = "7";
        innerResult = api->Api_UpdateAnimeEntry(a);
        inner = response();
        innerRan = true;
    });
    EXPECT_TRUE(api->Api_DeleteUserAnime("7"));
    ASSERT_TRUE(innerRan);
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(inner.ErrorMsg, "Another request is in progress");
    // The refused update never reached the service.
    EXPECT_TRUE(fake.http().requests("PATCH", "/v2/anime/7/my_list_status").isEmpty());
    // Only the first request's own success was reported.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caller, "Api_DeleteUserAnime");
    // After the outer call returns, its own success is what remains in the response, not the inner
    // refusal.
    EXPECT_TRUE(response().Success);
    EXPECT_TRUE(api->AuthReady);
}

// The timer frees the client at 50 ms, inside a 300 ms wait.
TEST_F(Changes, ClientFreedWhileARequestWaitsTouchesNothing) {
    signedIn();
    fake.putAnime(FakeListService::animeNode(1, "One"), FakeListService::animeListStatus("watching", 1));
    fake.http().route("GET", "/v2/users/{user}/animelist", [](const FakeHttpServer::Request&) {
        FakeHttpServer::Response r = FakeHttpServer::Response::json(200, QJsonObject{{"data", QJsonArray()}});
        r.delayMs = 300;
        return r;
    });
    QTimer::singleShot(50, [&] { api.reset(); }); // say, the program shuts down inside the wait
    // The call goes through a raw pointer taken beforehand, because api is reset while the call is
    // still running.
    TMALApi* client = api.get();
    client->Api_GetUserAList("@me");
    // After the wait ends, the freed client has reported nothing to the callbacks.
    EXPECT_EQ(api, nullptr);
    EXPECT_TRUE(calls.isEmpty());
}
