// The season browser in the real program, without a maker service: signed in to a loopback fake of
// the list service, the user opens the season browser, loads the current season (the list
// service's API answers it), sees its tiles with their pictures and adds one to the list; the
// fake receives the list-status update. The program's buttons are pressed as assistive
// technology presses them: through the desktop's accessibility bus (AT-SPI), found by their text.
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "AccessibilityBus.h"
#include "ProgramProfile.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "support/FakeListService.h"
#include "support/TestUtil.h"
#include "ui/XSeasonBrowser.h"

namespace {

class SeasonBrowserE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus (scripts/test.sh runs one)";

        // The service: this season's anime, one already in the user's list, with their pictures.
        ASSERT_TRUE(fake.start());
        season = ApiSeasonOf(QDate::currentDate());
        const auto show = [this](int id, const QString& title, int members) {
            QJsonObject n = FakeListService::animeNode(id, title);
            n["start_season"] = QJsonObject{{"year", season.year}, {"season", season.name}};
            n["start_date"] = QDate::currentDate().addDays(-30).toString("yyyy-MM-dd");
            n["end_date"] = QDate::currentDate().addDays(60).toString("yyyy-MM-dd");
            n["status"] = "currently_airing";
            n["num_list_users"] = members;
            n["main_picture"] = QJsonObject{{"medium", fake.http().baseUrl() + QString("/images/anime/1/%1.jpg").arg(id)}};
            return n;
        };
        // The newcomer has more members: its tile comes first.
        fake.putAnime(show(101, "Alpha Quest", 500), FakeListService::animeListStatus("watching", 2));
        fake.putCatalogueAnime(show(301, "Season Newcomer", 900));
        fake.http().route("GET", "/images/anime/1/{name}", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::jpeg(Qt::darkCyan);
        });

        // A profile past its first start, signed in (stored tokens) and logging in at start.
        profile = ProgramProfile::create(home.path());
        const auto [access, refresh] = fake.grantTokens();
        ProgramProfile::setSignedIn(access, refresh);
        PlugPanelSounds = 0; // a test's X server may have no sound device
        ASSERT_TRUE(ProgramProfile::saveSettings(profile));

        // No maker service: the seasons come from the list service.
        QProcessEnvironment env = ProgramProfile::environment(home.path(), false);
        env.remove("SORVANE_MAKER_URL");
        ProgramProfile::withAccessibility(env);
        ASSERT_TRUE(ProgramProfile::start(program, env, TestUtil::binaryDir()));
    }

    void TearDown() override {
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished(10000);
    }

    int requests(const QByteArray& method, const QString& path) { return int(fake.http().requests(method, path).size()); }
    bool waitForRequest(const QByteArray& method, const QString& path, int timeoutMs) {
        return TestUtil::waitUntil(
                   [&] { return requests(method, path) > 0 || program.state() == QProcess::NotRunning; }, timeoutMs) &&
               requests(method, path) > 0;
    }
    QString seasonPath() const { return QString("/v2/anime/season/%1/%2").arg(season.year).arg(season.name); }

    TestUtil::TempDir home;
    QString profile;
    FakeListService fake;
    ApiSeason season;
    QProcess program;
    AccessibilityBus a11y;
};

} // namespace

TEST_F(SeasonBrowserE2E, TheCurrentSeasonComesFromTheListServiceAndAShowIsAdded) {
    ASSERT_TRUE(waitForRequest("GET", "/v2/users/@me/animelist", 60000)) << "the program never fetched the list";
    ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";

    // The main window's "Season Browser" opens the window with the current season chosen; "Load".
    ASSERT_TRUE(a11y.pressWhenShown("Season Browser")) << "no season browser button";
    Accessible window, chosen;
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Sorvane - Season Browser", window); }, 30000))
        << "no season browser window";
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find(ApiSeasonCaption(season), chosen, window); }, 30000))
        << "the season browser does not offer " << ApiSeasonCaption(season).toStdString();
    ASSERT_TRUE(a11y.pressWhenShown("Load", window));
    ASSERT_TRUE(waitForRequest("GET", seasonPath(), 30000)) << "the season was never asked for";
    const auto asked = fake.http().requests("GET", seasonPath()).first();
    EXPECT_TRUE(asked.header("Authorization").startsWith("Bearer access-"));
    EXPECT_EQ(asked.queryValue("sort"), "anime_num_list_users");

    // Both tiles, with their pictures fetched and cached.
    ASSERT_TRUE(waitForRequest("GET", "/images/anime/1/301.jpg", 30000));
    const QString cache = home.path() + "/data/Sorvane 2/SeasonData/";
    ASSERT_TRUE(TestUtil::waitUntil([&] { return QFile::exists(cache + "301_301.jpg") && QFile::exists(cache + "101_101.jpg"); },
                                    30000))
        << "the pictures were not cached: " << QDir(cache).entryList().join(' ').toStdString();
    Accessible tile;
    EXPECT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Season Newcomer", tile, window); }, 30000));
    EXPECT_TRUE(a11y.find("Already in your List", tile, window));
    // The service gives no related anime and no count of continuing OVAs: neither shows as a
    // caption without its value.
    Accessible empty;
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Eps: 12", empty, window); }, 30000)) << "no tile filled";
    EXPECT_FALSE(a11y.find("Has Related Anime: ", empty, window));
    EXPECT_FALSE(a11y.find("Cont. OVA []", empty, window));
    EXPECT_TRUE(a11y.find("TV [2]", empty, window));

    // The newcomer (the first tile) is added as plan to watch.
    ASSERT_TRUE(a11y.pressWhenShown("Plan to Watch", window));
    if (!waitForRequest("PATCH", "/v2/anime/301/my_list_status", 30000)) {
        QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-season-add.png"});
        QStringList log;
        for (const auto& r : fake.http().requests()) log << r.method + ' ' + r.path + '?' + r.rawQuery;
        FAIL() << "the show was never added; the service saw:\n" << log.join('\n').toStdString();
    }
    EXPECT_EQ(fake.animeStatus(301).value("status").toString(), "plan_to_watch");
    EXPECT_EQ(requests("PATCH", "/v2/anime/101/my_list_status"), 0);

    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
}

// The service stops answering while the program runs: the season asked for then fails, and the main
// window's label says why. Once the service answers again, the next request that succeeds (the
// season loaded again) takes the failure off the label.
TEST_F(SeasonBrowserE2E, ANetworkErrorLeavesTheLabelOnceTheServiceAnswersAgain) {
    ASSERT_TRUE(waitForRequest("GET", "/v2/users/@me/animelist", 60000)) << "the program never fetched the list";
    ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";
    const quint16 port = fake.http().port();
    fake.http().close();

    ASSERT_TRUE(a11y.pressWhenShown("Season Browser")) << "no season browser button";
    Accessible window, chosen, label;
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Sorvane - Season Browser", window); }, 60000))
        << "no season browser window";
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find(ApiSeasonCaption(season), chosen, window); }, 60000));
    ASSERT_TRUE(a11y.pressWhenShown("Load", window));
    const auto networkError = [](const QString& n) { return n.startsWith("Network Error: Conn"); };
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.findWhere(networkError, label); }, 60000))
        << "the label never said why the season failed";

    ASSERT_TRUE(fake.http().listen(port)) << "the service's port was taken meanwhile";
    Accessible load;
    const bool pressed = TestUtil::waitUntil([&] { return a11y.find("Load", load, window) && a11y.press(load); }, 60000);
    if (!pressed) QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-season-no-load.png"});
    ASSERT_TRUE(pressed) << "\"Load\" could not be pressed again";
    ASSERT_TRUE(waitForRequest("GET", seasonPath(), 60000)) << "the season was never asked for again";
    Accessible tile;
    ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Season Newcomer", tile, window); }, 60000))
        << "the season never came";
    const bool cleared = TestUtil::waitUntil([&] { return !a11y.findWhere(networkError, label); }, 30000);
    if (!cleared) QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-label-stays.png"});
    EXPECT_TRUE(cleared) << "the failure stays on the label: " << a11y.name(label).toStdString();

    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
}
