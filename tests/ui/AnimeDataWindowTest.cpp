// The anime data window: its texts, the live refresh's requests step by step against a loopback
// list service, reading the anime page's information, and list windows opened and closed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCloseEvent>
#include <QImageWriter>
#include <QPushButton>
#include <zlib.h>

#include "app/AppReactions.h"
#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/PostedMessages.h"
#include "playback/AnimeFixture.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"
#include "ui/AnimeDataWindow_unit.h"

namespace {

const QByteArray kPage =
    "<div style=\"margin: 10px;\">A boy finds\r\n a sword.<br>more</div>"
    "<span class=\"dark_text\">Genres:</span> Action, Drama</div>"
    "<span class=\"dark_text\">Score:</span> 8.12<small>(scored by 1,234 users)</small>"
    "<span class=\"dark_text\">Members:</span> 56,789</div>";

QByteArray gzipped(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray jpegCover() {
    QImage img(225, 350, QImage::Format_RGB32);
    img.fill(QColor(200, 100, 50));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(img);
    return bytes;
}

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
        EXPECT_EQ(DataWindowNameCaption(a, false), c.name) << c.what;
        EXPECT_EQ(DataWindowNameCaption(a, true), c.npName) << c.what;
        EXPECT_EQ(PlayNextCaption(a), c.playNext) << c.what;
        EXPECT_EQ(YourDetailsCaption(a, 5), c.details) << c.what;
        EXPECT_EQ(ScoreCaption(a), c.score) << c.what;
    }
    LiveInfoSet info{"s", "8.1", "100", "Drama"};
    EXPECT_EQ(InfoStatsCaption(r, nullptr), "Type: TV\r\nSeason: Spring 2020");
    EXPECT_EQ(InfoStatsCaption(r, &info), "Type: TV\r\nSeason: Spring 2020\r\nGlobal Score: 8.1\r\nMembers: 100\r\nGenres: Drama");
    EXPECT_EQ(NameCaptionPointSize(QString(33, 'x')), 13);
    EXPECT_EQ(NameCaptionPointSize(QString(34, 'x')), 10);
}

TEST(AnimeDataTexts, ExtendedInformationFromThePage) {
    const LiveInfoSet before{"old synopsis", "7", "1", "Old"};
    const struct {
        const char* what;
        QByteArray page;
        bool read;
        LiveInfoSet after;
    } cases[] = {
        {"normal", kPage, true, {"A boy finds\r\n a sword.", "8.12", "56,789", "Action, Drama"}},
        {"not enough votes", kPage + "Not enough votes", false, before},
        {"no markers", "<html>maintenance</html>", true, before},
        {"only a score", "<span class=\"dark_text\">Score:</span> 6.5<small>", true, {"old synopsis", "6.5", "1", "Old"}},
    };
    for (const auto& c : cases) {
        LiveInfoSet info = before;
        EXPECT_EQ(ReadExtendedInfo(QString::fromUtf8(c.page), info), c.read) << c.what;
        EXPECT_EQ(info.Synopsis, c.after.Synopsis) << c.what;
        EXPECT_EQ(info.GlobalScore, c.after.GlobalScore) << c.what;
        EXPECT_EQ(info.Members, c.after.Members) << c.what;
        EXPECT_EQ(info.Genres, c.after.Genres) << c.what;
    }
}

// A data object of the fixture's anime 101 against a loopback list service that serves its page
// and its cover, counting the requests.
class AnimeDataRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        recorder.load(PlugLogging);
        savedDataRoot = DataRoot;
        DataRoot = dataDir.path() + "/";
        ASSERT_TRUE(web.listen());
        savedWeb = qgetenv("SORVANE_MAL_WEB_URL");
        qputenv("SORVANE_MAL_WEB_URL", web.baseUrl().toUtf8());
        web.route("GET", "/includes/ajax.inc.php", [this](const FakeHttpServer::Request&) { return page; });
        web.route("GET", "/images/anime/{name}", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::text(200, jpegCover(), "image/jpeg");
        });
        list.entry(101).series_imageurl = web.baseUrl() + "/images/anime/1234.jpg";
        list.entry(101).series_imageurl_simple = "1234";
    }
    void TearDown() override {
        DataRoot = savedDataRoot;
        qputenv("SORVANE_MAL_WEB_URL", savedWeb);
    }
    QList<RecordingPlugins::Call> events(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }

    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
    TestUtil::TempDir dataDir;
    QString savedDataRoot;
    QByteArray savedWeb;
    FakeHttpServer web;
    FakeHttpServer::Response page = FakeHttpServer::Response::text(200, kPage, "text/html");
};

TEST_F(AnimeDataRefresh, PictureOnTheFirstStepExtendedInformationEveryFifth) {
    TAnimeDataObject object(101, false);
    for (int step = 0; step <= 10; ++step)
        object.ProcessLivePlay();

    EXPECT_EQ(web.requests("GET", "/images/anime/1234.jpg").size(), 1);
    const auto pages = web.requests("GET", "/includes/ajax.inc.php");
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].rawQuery, "t=64&id=101");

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
    EXPECT_TRUE(QFile::exists(DataRoot + "AnimePics/101_1234_AP3.jpg"));
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(object.NPLiveTimerRefresh.isActive());
    EXPECT_TRUE(object.ADataWindow->NPElements_LoadingLabel->isHidden());

    // Extended information switched off: refreshes only tell the program.
    recorder.clear();
    web.clearLog();
    PlgOpt_NowPlaying_DisableExtendedInfo = true;
    TAnimeDataObject quiet(101, false);
    for (int step = 0; step <= 5; ++step)
        quiet.ProcessLivePlay();
    EXPECT_TRUE(web.requests("GET", "/includes/ajax.inc.php").isEmpty());
    EXPECT_TRUE(web.requests("GET", "/images/anime/1234.jpg").isEmpty()); // cached by the first object
    EXPECT_EQ(events(EvLivePlayGathered).size(), 6);
    EXPECT_TRUE(events(EvFullMediaLoaded).isEmpty());
    EXPECT_EQ(quiet.ADataWindow->NPElements_Image->pixmap().size(), QSize(175, 230));
}

TEST_F(AnimeDataRefresh, AnswersOfThePageRequest) {
    const LiveInfoSet before{"old", "7", "1", "Old"};
    const struct {
        const char* what;
        FakeHttpServer::Response answer;
        QString score;       // GlobalScore afterwards
        int fullLoaded;      // 6062 sent
        QStringList errors;  // st1 of each 3025
        bool gzip;
    } cases[] = {
        {"normal", FakeHttpServer::Response::text(200, kPage, "text/html"), "8.12", 1, {}, false},
        {"not enough votes", FakeHttpServer::Response::text(200, "x Not enough votes x"), "7", 0, {}, false},
        {"no markers", FakeHttpServer::Response::text(200, "<html></html>"), "7", 1, {}, false},
        {"404", FakeHttpServer::Response::text(404, kPage), "7", 0, {"Status Change Error 404"}, false},
        {"gzip", [] {
             auto r = FakeHttpServer::Response::text(200, gzipped(kPage), "text/html");
             r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
             return r;
         }(), "8.12", 1, {}, true},
    };
    list.entry(101).series_imageurl.clear(); // no picture: only the page is asked for
    for (const auto& c : cases) {
        recorder.clear();
        page = c.answer;
        TAnimeDataObject object(101, false);
        object.LiveInfo = before;
        object.ProcessLivePlay();
        EXPECT_EQ(object.LiveInfo.GlobalScore, c.score) << c.what;
        EXPECT_EQ(events(EvFullMediaLoaded).size(), c.fullLoaded) << c.what;
        QStringList errors;
        for (const auto& e : events(EvNetworkError))
            errors << e.st1;
        EXPECT_EQ(errors, c.errors) << c.what;
        EXPECT_EQ(object.IsGzipAvail, c.gzip) << c.what;
    }
    // Without the service, one error with its context.
    recorder.clear();
    web.close();
    TAnimeDataObject object(101, false);
    object.ProcessLivePlay();
    const auto errors = events(EvNetworkError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].st2, "Error Loading LivePlay info (6)");
    EXPECT_FALSE(Busy);
}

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
    EXPECT_EQ(object->ADataWindow->NPElements_PlayNextButton->text(), "Play Next Ep. [6]");

    // An update of the entry reaches the open window.
    SendEvent(EvEpisodeUpdated, 101, 12, 0, {}, {}, {});
    EXPECT_EQ(object->ADataWindow->NPElements_PlayNextButton->text(), "Play Next Ep.");

    // Closing hides the window and, from the event loop, frees object and window once.
    object->ADataWindow->close();
    EXPECT_EQ(PlgAnimeList->ADataList.size(), 1u);
    ASSERT_TRUE(TestUtil::waitUntil([] { return PlgAnimeList->ADataList.empty(); }));
    TestUtil::pumpEvents(20);

    // Closing the last list window from a click inside it, and the entry removed while open.
    SendEvent(EvAnimeDataWindowOpen, 101, 0, 0, {}, {}, {});
    ASSERT_EQ(PlgAnimeList->ADataList.size(), 1u);
    SendEvent(EvAnimeRemoved, 101, 0, 0, {}, {}, {});
    EXPECT_TRUE(PlgAnimeList->ADataList.empty());
    TestUtil::pumpEvents(20);
    PostedMessages::setReceiver(saved);
}

} // namespace
