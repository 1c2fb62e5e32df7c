// Adding a show found on the service, in the real program: signed in to a loopback fake of the
// list service, the program sees a real mpv play an episode of a show that is not in the list,
// opens the search window on its own and searches the service for it; the user picks the result
// with the keyboard and adds it as watching, and the fake receives the list-status update.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

#include "AccessibilityBus.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "ProgramProfile.h"
#include "support/FakeListService.h"
#include "support/TestUtil.h"

namespace {

class SearchAddE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        for (const char* tool : {"xdotool", "mpv", "ffmpeg"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        video = videoDir.file("[Group] Zeta Journey - 03 [720p].mkv");
        ASSERT_TRUE(ProgramProfile::makeVideo(video, 60)) << "ffmpeg could not make the video";

        // The service: one show in the user's list, and the one being played only in its catalogue.
        ASSERT_TRUE(fake.start());
        fake.putAnime(FakeListService::animeNode(101, "Alpha Quest"), FakeListService::animeListStatus("watching", 2));
        QJsonObject zeta = FakeListService::animeNode(201, "Zeta Journey");
        zeta["main_picture"] = QJsonObject{{"medium", fake.http().baseUrl() + "/images/anime/1/201.jpg"}};
        fake.putCatalogueAnime(zeta);
        fake.http().route("GET", "/images/anime/1/{name}", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::jpeg(Qt::darkMagenta);
        });

        // A profile past its first start, signed in (stored tokens), logging in at start and
        // watching mpv.
        const QString profile = ProgramProfile::create(home.path());
        const auto [access, refresh] = fake.grantTokens();
        ProgramProfile::setSignedIn(access, refresh);
        // No sounds: a test's X server may have no sound device, and a failed sound is a message
        // box that would take the keys meant for the search window.
        PlugPanelSounds = 0;
        PlgOpt_Recognition_AutoSearch = true;
        PlgRecognitionPlayers = {"24# MPV"};
        ASSERT_TRUE(ProgramProfile::saveSettings(profile));

        // The list service is the fake (its addresses are in this process's environment while it
        // lives); nothing else may leave the machine.
        QProcessEnvironment env = ProgramProfile::environment(home.path(), false);
        adjust(env);
        ASSERT_TRUE(ProgramProfile::start(program, env, TestUtil::binaryDir(), errorFile));
    }

    // What a derived suite changes of the machine before the program starts.
    virtual void adjust(QProcessEnvironment&) {}

    void TearDown() override {
        for (QProcess* p : {&mpv, &program}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(10000);
        }
    }

    // The requests the fake received with this method and path.
    int requests(const QByteArray& method, const QString& path) {
        return int(fake.http().requests(method, path).size());
    }

    // Waits for the fake to receive a request, serving it meanwhile.
    bool waitForRequest(const QByteArray& method, const QString& path, int timeoutMs) {
        return TestUtil::waitUntil(
            [&] { return requests(method, path) > 0 || program.state() == QProcess::NotRunning; }, timeoutMs) &&
               requests(method, path) > 0;
    }

    // Runs xdotool with these arguments and tells whether it succeeded; its output in `out`.
    static bool xdotool(const QStringList& args, QString* out = nullptr) {
        QProcess x;
        x.start("xdotool", args);
        if (!x.waitForFinished(15000) || x.exitCode() != 0) return false;
        if (out) *out = QString::fromUtf8(x.readAllStandardOutput()).trimmed();
        return true;
    }

    // Types keys into the focused window, then lets the program (and the fake it talks to) work.
    void keys(const QStringList& names) {
        ASSERT_TRUE(xdotool(QStringList{"key", "--delay", "150"} + names));
        TestUtil::pumpEvents(1000);
    }

    TestUtil::TempDir home, videoDir;
    QString video;
    QString errorFile; // the program's standard error goes here when set
    FakeListService fake;
    QProcess program, mpv;
};

// A desktop whose opener finds no browser and complains naming the address, as xdg-open does; the
// program's buttons and texts are reached over the accessibility bus and its standard error kept.
class SearchWithoutBrowserE2E : public SearchAddE2E {
protected:
    void adjust(QProcessEnvironment& env) override {
        const QString bin = home.path() + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.remove("BROWSER");
        env.remove("DEFAULT_BROWSER");
        ProgramProfile::withAccessibility(env);
        errorFile = home.path() + "/stderr.txt";
    }
    AccessibilityBus a11y;
};

} // namespace

TEST_F(SearchAddE2E, AShowNotInTheListIsFoundOnTheServiceAndAdded) {
    // The auto-login fetches the list.
    ASSERT_TRUE(waitForRequest("GET", "/v2/users/@me/animelist", 60000)) << "the program never fetched the list";

    // mpv plays an episode of a show the list does not hold: the program searches the service for it.
    mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                      "--really-quiet", video});
    ASSERT_TRUE(mpv.waitForStarted(10000));
    ASSERT_TRUE(waitForRequest("GET", "/v2/anime", 60000)) << "the program never searched the service";
    const auto search = fake.http().requests("GET", "/v2/anime").first();
    EXPECT_EQ(search.queryValue("q"), "Zeta Journey");
    EXPECT_TRUE(search.header("Authorization").startsWith("Bearer access-"));

    // The search window is in front; the user picks the result and adds it as watching, with the
    // keyboard: from the search field to the result list, select the first row (its cover is
    // fetched), on to "Add to my list", and the menu's first entry.
    QString window;
    ASSERT_TRUE(TestUtil::waitUntil(
        [&] { return xdotool({"search", "--onlyvisible", "--name", "^Add Anime and Manga to your list$"}, &window); },
        20000))
        << "no search window appeared";
    window = window.section('\n', 0, 0);
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", window}));
    ASSERT_TRUE(xdotool({"mousemove", "0", "0"})); // the add menu opens at the pointer, clear of its entries
    TestUtil::pumpEvents(1000);
    keys({"Tab", "Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(waitForRequest("GET", "/images/anime/1/201.jpg", 20000)) << "no result was selected";
    TestUtil::pumpEvents(1000);
    // The menu is a window of its own: the keys for it go out once it is there.
    const QString pid = QString::number(program.processId());
    const auto shownWindows = [&pid] {
        QString out;
        return xdotool({"search", "--onlyvisible", "--pid", pid}, &out) ? out.split('\n').size() : 0;
    };
    const int before = shownWindows();
    keys({"Tab", "space"});
    ASSERT_TRUE(TestUtil::waitUntil([&] { return shownWindows() > before; }, 20000)) << "the add menu never opened";
    TestUtil::pumpEvents(500);
    keys({"Down", "Return"});

    if (!waitForRequest("PATCH", "/v2/anime/201/my_list_status", 30000)) {
        // What the screen and the service saw stay in the build folder for whoever looks at it.
        QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-search-add.png"});
        QStringList log;
        for (const auto& r : fake.http().requests()) log << r.method + ' ' + r.path + '?' + r.rawQuery;
        FAIL() << "the show was never added; the service saw:\n" << log.join('\n').toStdString();
    }
    EXPECT_EQ(fake.http().requests("PATCH", "/v2/anime/201/my_list_status").first().formValue("status"), "watching");
    EXPECT_TRUE(fake.hasAnime(201));
    EXPECT_EQ(fake.animeStatus(201).value("status").toString(), "watching");

    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
}

// The sign-in expires while the program runs (the service refuses its tokens): the search the
// program makes for a show it sees played says so in the words of the main window, whose label says
// "Sign-in expired.". The user then asks for the service's own search page: no browser can be
// opened, and a box says so with the page's address to open by hand.
TEST_F(SearchWithoutBrowserE2E, AnExpiredSignInIsToldInOneWordingAndALinkNoBrowserOpensShowsItsAddress) {
    ASSERT_TRUE(waitForRequest("GET", "/v2/users/@me/animelist", 60000)) << "the program never fetched the list";
    fake.revokeAccessTokens();
    fake.revokeRefreshTokens();
    mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                      "--really-quiet", video});
    ASSERT_TRUE(mpv.waitForStarted(10000));
    ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";
    const QString expired = "Your sign-in has expired: press Sign in to renew it.";
    Accessible note, label;
    const bool told = TestUtil::waitUntil(
        [&] {
            return a11y.findWhere([&](const QString& n) { return n == "Search Failed: " + expired || n == expired; },
                                  note);
        },
        60000);
    if (!told) {
        QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-search-expired.png"});
        QStringList log;
        for (const auto& r : fake.http().requests()) log << r.method + ' ' + r.path + '?' + r.rawQuery;
        FAIL() << "the search window does not say that the sign-in expired; the service saw:\n"
               << log.join('\n').toStdString();
    }
    EXPECT_FALSE(a11y.findWhere([](const QString& n) { return n.contains("refresh token", Qt::CaseInsensitive); }, label));
    EXPECT_TRUE(a11y.find("Sign-in expired.", label)) << "the main window's label says otherwise";

    ASSERT_TRUE(a11y.pressWhenShown("Search MAL (website)")) << "no button for the service's search page";
    Accessible box;
    const bool boxShown = TestUtil::waitUntil(
        [&] {
            return a11y.findWhere(
                [](const QString& n) {
                    return n.startsWith("No web browser could be opened.") && n.contains("http://127.0.0.1:9/") &&
                           n.contains(".php?q=");
                },
                box);
        },
        30000);
    if (!boxShown) QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-link-untold.png"});
    EXPECT_TRUE(boxShown) << "the user is never told that the page did not open";
    QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-link-not-opened.png"});

    ::kill(pid_t(program.processId()), SIGTERM);
    program.waitForFinished(20000);
    if (program.state() != QProcess::NotRunning) program.kill();
    const QByteArray output = TestUtil::readAll(errorFile);
    EXPECT_FALSE(output.contains(".php?q=")) << "the opener's complaint reached the output:\n" << output.toStdString();
}
