// List-entry updates built from the live entry and an update record, the older XML search, and
// the season caption of a date text.
#include <QSslConfiguration>
#include <gtest/gtest.h>
#include <stdexcept>

#include "UpdatesFixture.h"
#include "core/ServiceAddresses.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "platform/SystemTray.h"
#include "support/TestCertificate.h"

namespace {

// Months December to February give Winter under the year of their December, so 2024-01-15 and
// 2024-02-29 are "2023 Winter" while 2024-12-01 is "2024 Winter". March to May give Spring, June
// to August Summer, and September to November Fall. A text with the wrong count of pieces,
// non-digits, a month past 12, all zeros or a year as far out as 2050 gives "No Data".
TEST(DateToSeasonName, CaptionsAndUnusableTexts) {
    const struct {
        const char* text;
        const char* caption;
    } cases[] = {
        {"2024-01-15", "2023 Winter"}, {"2024-02-29", "2023 Winter"}, {"2024-12-01", "2024 Winter"},
        {"2024-03-01", "2024 Spring"}, {"2024-05-31", "2024 Spring"}, {"2024-06-01", "2024 Summer"},
        {"2024-08-31", "2024 Summer"}, {"2024-09-01", "2024 Fall"},   {"2024-11-30", "2024 Fall"},
        {" 2024 - 04 - 02 ", "2024 Spring"}, // pieces are trimmed
        {"2024-00-10", "2023 Winter"},       // month "00" reads as January
        {"0000-00-00", "No Data"},           {"", "No Data"},          {"2050-01-01", "No Data"},
        {"2024-13-01", "No Data"},           {"2024-99-01", "No Data"}, {"2024-1x-01", "No Data"},
        {"20x4-01-01", "No Data"},           {"2024-01", "No Data"},   {"2024-01-02-03", "No Data"},
        {"99999999999-01-01", "No Data"},
    };
    // Each failure streams its input text, so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(DateToSeasonName(c.text), c.caption) << c.text;
}

using ListEntryUpdate = UpdatesFixture;

// The record carries only the id and the episode. Status 3 goes out as "on_hold", and the score,
// the rewatching flag and the finish date go out too, all taken from the live entry rather than
// from the record.
TEST_F(ListEntryUpdate, RecordWithOnlyTheEpisodeKeepsTheLiveEntry) {
    Entry e{.id = 21, .title = "Show", .watched = 4, .status = 3, .score = 7};
    TAnime& live = put(e);
    live.my_finish_date = QDate(2024, 2, 3);
    live.my_rewatching = true;
    const QIcon before = TrayIcon->icon();

    AnimeUpdateType r;
    MangaUpdateType unused;
    r.MalID = "21";
    r.Episode = "5";
    QString error;
    // As the tests here use it, the first argument 0 picks the anime list and 1 the manga list.
    // The second argument 0 updates an entry, 1 adds one and 2 deletes one.
    ASSERT_TRUE(UpdateListEntry(0, 0, r, error, unused)) << response().ErrorMsg.toStdString();
    // Exactly one PATCH for id 21: the merged fields travel in a single request.
    ASSERT_EQ(patches(21).size(), 1);
    const QUrlQuery f = patches(21)[0];
    EXPECT_EQ(f.queryItemValue("num_watched_episodes"), "5");
    EXPECT_EQ(f.queryItemValue("status"), "on_hold");
    EXPECT_EQ(f.queryItemValue("score"), "7");
    EXPECT_EQ(f.queryItemValue("is_rewatching"), "true");
    EXPECT_EQ(f.queryItemValue("start_date"), "2024-01-05");
    EXPECT_EQ(f.queryItemValue("finish_date"), "2024-02-03");
    EXPECT_TRUE(error.isEmpty());
    // The live entry is changed only by the result events, which this routine does not send.
    EXPECT_EQ(live.my_watched_episodes, 4);

    // Busy, tray and taskbar as they were, the tray hint telling the update is done.
    EXPECT_FALSE(Busy);
    // Busy is raised once and lowered once, and the taskbar goes to state 1 and back to 0 around
    // the request.
    EXPECT_EQ(core->events(EvBusyOn).size(), 1);
    EXPECT_EQ(core->events(EvBusyOff).size(), 1);
    // Comparing cache keys checks that the same icon is back, not just an equal-looking one.
    EXPECT_EQ(TrayIcon->icon().cacheKey(), before.cacheKey());
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Updated");
    EXPECT_EQ(core->taskbar.calls, (QStringList{"state 1", "state 0"}));
}

// A new entry sends only the record's members: nothing the user did not choose reaches the service.
TEST_F(ListEntryUpdate, NewEntrySendsOnlyItsFieldsAndDatesAreReadByLength) {
    // The start date is read by its length. Ten characters are a full date, seven a year and month
    // that get day 01, and four a year that becomes January 1. Any other length, or an impossible
    // date such as February 30, sends no start date.
    const struct {
        const char* dateStart;
        const char* sent; // nullptr: no start date sent
    } cases[] = {
        {"2024-05-02", "2024-05-02"}, {"2024-05", "2024-05-01"}, {"2024", "2024-01-01"},
        {"2024-5-2", nullptr},        {"garbage", nullptr},      {"2024-02-30", nullptr},
    };
    // Ids start at 501, so each case has its own list of patches.
    int id = 500;
    for (const auto& c : cases) {
        AnimeUpdateType r;
        MangaUpdateType unused;
        r.MalID = QString::number(++id);
        // Status "6" goes out as "plan_to_watch".
        r.Status = "6";
        r.DateStart = c.dateStart;
        QString error;
        ASSERT_TRUE(UpdateListEntry(0, 1, r, error, unused)) << c.dateStart;
        // value(0) gives an empty query when no patch was sent, so a missing request fails the
        // comparison instead of indexing out of range.
        const QUrlQuery f = patches(id).value(0);
        // The whole decoded query is compared, so any extra field fails the case.
        EXPECT_EQ(f.query(QUrl::FullyDecoded).toStdString(),
                  (QString("status=plan_to_watch") +
                   (c.sent ? QString("&start_date=") + c.sent : QString()))
                      .toStdString())
            << c.dateStart;
    }
}

TEST_F(ListEntryUpdate, FailuresSendNothingWrongAndRestoreTheProgram) {
    put({.id = 8, .title = "Eight", .watched = 2});
    AnimeUpdateType r;
    MangaUpdateType unused;
    QString error;

    // A number field that is not a number: nothing is sent.
    r.MalID = "8";
    // "3x" is not a number, so the call returns false, sets "Update Failed" and sends no request.
    r.Episode = "3x";
    EXPECT_FALSE(UpdateListEntry(0, 0, r, error, unused));
    EXPECT_EQ(error, "Update Failed");
    EXPECT_TRUE(patches(8).isEmpty());

    // An id that is not a number never reaches the request's address.
    error.clear();
    AnimeUpdateType odd;
    odd.MalID = "8/../9";
    odd.Episode = "3";
    EXPECT_FALSE(UpdateListEntry(0, 2, odd, error, unused));
    EXPECT_EQ(error, "Update Failed");
    // Every request of the fake server is checked, not just the patches for one id, so not even a
    // delete went out.
    EXPECT_TRUE(fake.http().requests().isEmpty());

    // The service refuses.
    fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::json(500, QJsonObject{{"error", "down"}});
    });
    r.Episode = "3";
    error.clear();
    EXPECT_FALSE(UpdateListEntry(0, 0, r, error, unused));
    EXPECT_EQ(error, "Update Failed");

    // An exception out of the client still restores busy, tray and taskbar.
    fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::json(200, QJsonObject{});
    });
    // The reply succeeds but the callback throws. Clearing the taskbar calls leaves only this
    // call's state pair to check.
    api->FAuthCallback = [](CallbackReasons, const QString&) { throw std::runtime_error("callback failed"); };
    core->taskbar.calls.clear();
    // The exception leaves UpdateListEntry instead of being turned into a false result.
    EXPECT_THROW(UpdateListEntry(0, 0, r, error, unused), std::runtime_error);
    EXPECT_FALSE(Busy);
    EXPECT_EQ(TaskbarProgressState, 0);
    EXPECT_EQ(core->taskbar.calls, (QStringList{"state 1", "state 0"}));
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Updated");
}

TEST_F(ListEntryUpdate, DeleteRemovesTheEntryAndMangaAddsGoToTheMangaList) {
    put({.id = 7, .title = "Seven", .watched = 1});
    AnimeUpdateType a;
    MangaUpdateType m;
    a.MalID = "7";
    QString error;
    // A delete of id 7 removes the entry from the fake service.
    ASSERT_TRUE(UpdateListEntry(0, 2, a, error, m));
    EXPECT_FALSE(fake.hasAnime(7));
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Updated");

    m.MalID = "30";
    m.Status = "1";
    m.Chapter = "3";
    m.EnableReReading = "True";
    // With list 1, the manga record m is sent. Status "1" arrives as "reading" and "True" as
    // is_rereading true.
    ASSERT_TRUE(UpdateListEntry(1, 1, a, error, m));
    EXPECT_EQ(fake.mangaStatus(30).value("status").toString(), "reading");
    EXPECT_EQ(fake.mangaStatus(30).value("num_chapters_read").toInt(), 3);
    EXPECT_TRUE(fake.mangaStatus(30).value("is_rereading").toBool());
}

// The older XML search on the service's web site, served over TLS by a loopback server.
class LegacySearch : public UpdatesFixture {
protected:
    // The loopback server is given a freshly generated certificate and serves TLS. That
    // certificate is added to the default SSL configuration so the client accepts it. The previous
    // configuration is kept so TearDown can put it back. The environment variable points the web
    // address at this server.
    void SetUp() override {
        UpdatesFixture::SetUp();
        cert = TestCertificate::generate();
        ASSERT_FALSE(cert.isNull()) << cert.error.toStdString();
        web.setTls(cert.certificate, cert.key);
        ASSERT_TRUE(web.listen());
        savedTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusted = savedTls;
        trusted.addCaCertificate(cert.certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        qputenv("SORVANE_MAL_WEB_URL", web.baseUrl().toUtf8());
        Opt_System_UserBox = "viewer";
        // The password holds a colon, and it must reach the Basic header unchanged.
        PasswordBox_Text = "s3cret:pw";
    }
    // TearDown undoes SetUp in reverse order before the fixture's own TearDown runs.
    void TearDown() override {
        qunsetenv("SORVANE_MAL_WEB_URL");
        QSslConfiguration::setDefaultConfiguration(savedTls);
        UpdatesFixture::TearDown();
    }

    TestCertificate cert;
    FakeHttpServer web;
    QSslConfiguration savedTls;
};

TEST_F(LegacySearch, AsksWithTheUsersCredentialsAndReadsTheLines) {
    web.route("GET", "/api/anime/search.xml", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(
            200, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<anime>\r\n<entry><id>1</id></entry>\r\n</anime>\r\n",
            "text/xml");
    });
    QStringList results{"old line"};
    QString error;
    // The reply is split on CRLF into lines that replace "old line", and the trailing empty piece
    // is dropped. The last argument true adds hidemylist=true, and the first argument false takes
    // the anime path.
    ASSERT_TRUE(LegacyXmlSearch(false, "Show & \"Tell\"", results, error, true));
    EXPECT_EQ(results, (QStringList{"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<anime>",
                                    "<entry><id>1</id></entry>", "</anime>"}));
    ASSERT_EQ(web.requests().size(), 1);
    const FakeHttpServer::Request& r = web.requests()[0];
    // Spaces, ampersands and double quotes in the search text are percent-encoded.
    EXPECT_EQ(r.rawQuery, "q=Show%20%26%20%22Tell%22&hidemylist=true");
    EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("viewer:s3cret:pw").toBase64());
    EXPECT_EQ(r.header("User-Agent"), ServiceAddresses::clientKey().toUtf8());
    EXPECT_EQ(r.header("Referer"), ServiceAddresses::makerHome().toUtf8());
    EXPECT_FALSE(Busy);
    // After a search the tray shows Idle, not the Updated shown after a list update.
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Idle");

    // A reply that is no XML document is a failed search (manga path, without hidemylist).
    web.route("GET", "/api/manga/search.xml", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(200, "<html>gone</html>", "text/html");
    });
    // The manga path with false sends only the q parameter.
    EXPECT_FALSE(LegacyXmlSearch(true, "x", results, error, false));
    EXPECT_EQ(error, "Search Failed");
    EXPECT_EQ(web.requests().last().rawQuery, "q=x");
}

// With a plain HTTP address and a password set, the search fails before any connection is opened.
TEST_F(LegacySearch, PasswordNeverGoesOutUnencrypted) {
    FakeHttpServer plain;
    ASSERT_TRUE(plain.listen());
    qputenv("SORVANE_MAL_WEB_URL", plain.baseUrl().toUtf8());
    QStringList results;
    QString error;
    EXPECT_FALSE(LegacyXmlSearch(false, "Show", results, error, false));
    EXPECT_EQ(error, "Search Failed");
    EXPECT_EQ(plain.connectionCount(), 0);
}

} // namespace
