// The signature-picture plug-in: the bodies it posts to a loopback stand-in for the service,
// their encoding, the show/stop rules and the report of a request that cannot start.
#include <gtest/gtest.h>

#include <memory>

#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginPHPSignature.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// The picture address has a query holding '=', '&' and a space, so the test can check which parts
// of picurl get encoded.
const QString kPicture = "https://cdn.example/images/anime/1/2.jpg?s=a&b=c d";

// Each test gets a local HTTP server that answers "ok" to POST /sig and the plug-in pointed at it.
// The user is "Bob", and anime 101 is playing with full data and a picture on its list entry. The
// plug-in is created after all of this is set up.
class Signature : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        http.route("POST", "/sig", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::text(200, "ok");
        });
        // If the server cannot listen there is nothing to post to, so the test stops here.
        ASSERT_TRUE(http.listen());
        PlgOpt_PHPSignature_UsePHPSig = true;
        PlgOpt_PHPSignature_PHPSigURL = http.baseUrl() + "/sig";
        Opt_System_UserBox = "Bob";
        recorder.load(PlugLogging);
        list.entry(101).series_imageurl = kPicture;
        nowPlaying = std::make_unique<TPlgNowPlaying>();
        AnimeEpSet& r = nowPlaying->NowPlaySet;
        r.MyAnimeDB = 101;
        r.Name = "Show & Name";
        r.Ep = 6;
        r.EpTotal = 12;
        r.Score = 8;
        r.FullData = true;
        r.Viewers = 4;
        r.TotalPlays = 40;
        plugin = std::make_unique<TPlgPHPSignature>();
    }
    void TearDown() override {
        plugin.reset();
        nowPlaying.reset();
    }
    void dataIn() { plugin->PluginEvent(EvFullMediaLoaded, 0, 101, 0, {}, {}, {}); }
    // The bodies posted so far, waiting until there are `n`.
    QList<QByteArray> bodies(int n) {
        // Requests are polled for. The list may hold more than n bodies, and after a timeout it
        // holds fewer, with the failure already recorded.
        EXPECT_TRUE(TestUtil::waitUntil([&] { return http.requests().size() >= n; }));
        QList<QByteArray> out;
        for (const auto& r : http.requests())
            out << r.body;
        return out;
    }

    FakeHttpServer http;
    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
    std::unique_ptr<TPlgNowPlaying> nowPlaying;
    std::unique_ptr<TPlgPHPSignature> plugin;
};

TEST_F(Signature, ShowReachesTheServiceWithEveryFieldEncoded) {
    Opt_System_UserBox = "Bob_O'Neil & co";
    PlgOpt_PHPSignature_PHPSigCustomCodeText = "style=3&color=red";
    dataIn();
    ASSERT_EQ(bodies(1).size(), 1);
    const FakeHttpServer::Request r = http.requests()[0];
    // In user, '_' and the apostrophe become spaces and '&' becomes '+', after which spaces, '&'
    // and '+' are percent-encoded. picurl keeps its part up to '?' unchanged and encodes the
    // query's '=', '&' and space. The custom code text is appended without encoding.
    EXPECT_EQ(r.body, "user=Bob%20O%20Neil%20%2B%20co&name=Show%20%26%20Name&ep=6&eptotal=12&score=8"
                      "&picurl=https://cdn.example/images/anime/1/2.jpg?s%3Da%26b%3Dc%20d"
                      "&viewers=4&totalplays=40&style=3&color=red");
    // Read as a form, every value comes back whole.
    EXPECT_EQ(r.formValue("name"), "Show & Name");
    EXPECT_EQ(r.formValue("picurl"), kPicture);
    EXPECT_EQ(r.formValue("user"), "Bob O Neil + co");
    EXPECT_EQ(r.formValue("color"), "red");
    EXPECT_EQ(r.header("User-Agent"), ServiceAddresses::clientKey().toUtf8());
    EXPECT_EQ(r.header("Referer"), ServiceAddresses::makerHome().toUtf8());
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(Signature, TotalIsUnknownWithoutFullDataOrLength) {
    AnimeEpSet r = nowPlaying->NowPlaySet;
    // The known total of 12 is given only while FullData is set and UnknownEps is not.
    EXPECT_TRUE(PHPSigShowBody(r, "u", "", "").contains("&eptotal=12&"));
    r.FullData = false;
    EXPECT_TRUE(PHPSigShowBody(r, "u", "", "").contains("&eptotal=?&"));
    r.FullData = true;
    r.UnknownEps = true;
    EXPECT_TRUE(PHPSigShowBody(r, "u", "", "").contains("&eptotal=?&"));
    // With custom code off, its text is ignored.
    PlgOpt_PHPSignature_PHPSigCustomCode = false;
    PlgOpt_PHPSignature_PHPSigCustomCodeText = "x=1";
    EXPECT_EQ(PHPSigCustomCode(), "");
}

TEST_F(Signature, EveryStopNamesTheUserAndARepeatedShowPostsAStop) {
    const QByteArray stop = "name=&user=Bob";
    dataIn();
    // Waiting for each body before the next event keeps the request order fixed, so the indexes
    // below are stable.
    bodies(1);
    plugin->PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {}); // while the show is remembered
    EXPECT_EQ(bodies(2)[1], stop);
    plugin->PluginEvent(EvMediaClosed, 0, 0, 0, {}, {}, {}); // with nothing remembered
    EXPECT_EQ(bodies(3)[2], stop);

    dataIn();
    bodies(4);
    dataIn(); // the same show again
    const auto b = bodies(5);
    EXPECT_TRUE(b[3].startsWith("user=Bob&name=Show"));
    EXPECT_EQ(b[4], stop);
    // The repeated show posted a stop instead of the show and left nothing remembered.
    EXPECT_TRUE(plugin->LastBody.isEmpty());
}

TEST_F(Signature, MediaNotInTheListStopsOrShowsWithoutAPicture) {
    plugin->PluginEvent(EvMediaNotInList, 6, 0, 0, "Show & Name", {}, {});
    // With OnlyListMatches at its default, an event for media not in the list posts a stop.
    EXPECT_EQ(bodies(1)[0], "name=&user=Bob");

    PlgOpt_PHPSignature_OnlyListMatches = false;
    plugin->PluginEvent(EvMediaNotInList, 6, 0, 0, "Show & Name", {}, {});
    const QByteArray show = bodies(2)[1];
    // A show built from the event has no list entry, so picurl is empty.
    EXPECT_TRUE(show.contains("&picurl=&viewers=")) << show.constData();
}

TEST_F(Signature, NothingIsPostedForAdultListedOrSwitchedOffCases) {
    list.entry(101).my_tags = "Hentai";
    // While DisableHentai keeps its default, the tag alone blocks the post.
    dataIn();
    PlgOpt_PHPSignature_DisableHentai = false;
    PlgOpt_PHPSignature_UsePHPSig = false;
    dataIn();
    plugin->PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
    nowPlaying->NowPlaySet.MyAnimeDB = 555; // not in the list
    PlgOpt_PHPSignature_UsePHPSig = true;
    plugin->PluginEvent(EvFullMediaLoaded, 0, 555, 0, {}, {}, {});
    // One stop afterwards marks the point up to which nothing went out.
    plugin->PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(bodies(1), QList<QByteArray>{"name=&user=Bob"});
}

TEST_F(Signature, ARequestThatCannotStartIsReportedInATrayNotice) {
    // An empty address, an unparsable one and a non-HTTP one all fail before any request is made.
    for (const QString& url : {QString(), QString("not an address"), QString("ftp://127.0.0.1/sig")}) {
        SCOPED_TRACE(url.toStdString());
        recorder.clear();
        PlgOpt_PHPSignature_PHPSigURL = url;
        dataIn();
        // Clearing LastBody makes the next identical show count as new instead of turning it into
        // a stop.
        plugin->LastBody.clear();
        // The next episode with the same address is not reported again.
        plugin->PluginEvent(EvMediaClosed, 0, 0, 0, {}, {}, {});
        dataIn();
        plugin->LastBody.clear();
        QList<RecordingPlugins::Call> notices;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == EvTrayNotify) notices << c;
        // Each address gets one notice, covering both shows and the stop between them.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].v2, 1);
        EXPECT_EQ(notices[0].v3, 2000);
        EXPECT_EQ(notices[0].st1, "Error Sending PHP Sig Data");
        EXPECT_FALSE(notices[0].st2.isEmpty());
        EXPECT_EQ(notices[0].st3, "btWarning");
    }
    // None of the three addresses ever reaches the local server.
    EXPECT_EQ(http.requests().size(), 0);
}

} // namespace
