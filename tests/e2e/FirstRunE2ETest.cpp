// A new user's first hour, in the real program: a fresh profile, no client id in the environment
// or the build. The setup wizard is gone through with the keyboard only (Enter on every page);
// Enter leaves the import page (nothing to import here) for the account page, where the keyboard
// is in the client id field; the user types the client id and presses "Sign in" (Alt+S), which signs in
// to a loopback fake of the list service through the user's browser; the page then says who signed
// in and what came, and Alt+N and Alt+P move between the pages. mpv then plays an episode of
// a show in the fetched list: the program recognises it and counts down to the list's update,
// which "Update Now" sends at once. The desktop session ends while the update is on its way: the
// program waits for the answer, saves and ends. The sign-in's answer comes back to the program's
// fixed redirect port (7700), hence the suite's name.
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrlQuery>
#include <csignal>
#include <memory>
#include <gtest/gtest.h>

#include "AccessibilityBus.h"
#include "ProgramProfile.h"
#include "support/FakeListService.h"
#include "support/FakeMakerService.h"
#include "support/TestUtil.h"
#include "ui/SettingsTexts.h"

namespace {

// Whether another program holds this loopback port (a missing address family is no holder).
bool portTaken(const QHostAddress& address, quint16 port) {
    QTcpServer probe;
    return !probe.listen(address, port) && probe.serverError() == QAbstractSocket::AddressInUseError;
}

class FirstRunFixedPort : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        // The sign-in listens on both loopback addresses.
        if (portTaken(QHostAddress::LocalHost, 7700) || portTaken(QHostAddress::LocalHostIPv6, 7700))
            GTEST_SKIP() << "port 7700 (the sign-in's redirect) is taken by another program";
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus (scripts/test.sh runs one)";
        for (const char* tool : {"xdotool", "mpv", "ffmpeg"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        video = videoDir.file("[Group] Zeta Journey - 03 [720p].mkv");
        ASSERT_TRUE(ProgramProfile::makeVideo(video, 60)) << "ffmpeg could not make the video";

        ASSERT_TRUE(fake.start());
        fake.putAnime(FakeListService::animeNode(101, "Zeta Journey"), FakeListService::animeListStatus("watching", 2));

        // A fresh profile, chosen as the default one: the program starts with the setup wizard.
        settingsDir = ProgramProfile::create(home.path(), false) + "Settings/";

        // The user's browser: writes each address it is asked to open into a file; the test then
        // loads it as a browser would.
        const QString bin = home.path() + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin));
        browserLog = home.path() + "/opened.txt";
        QFile browser(bin + "/xdg-open");
        ASSERT_TRUE(browser.open(QIODevice::WriteOnly));
        browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browserLog.toUtf8() + "'\n");
        browser.close();
        browser.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The fake names its client id in this process's environment: the program is not told it,
        // the user types it.
        QProcessEnvironment env = ProgramProfile::environment(home.path(), false);
        env.remove("SORVANE_MAL_CLIENT_ID");
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.remove("BROWSER");
        env.remove("DEFAULT_BROWSER");
        // The count-down's "Update Now" is pressed through the accessibility bus.
        ProgramProfile::withAccessibility(env);
        adjust(env);
        ASSERT_TRUE(ProgramProfile::start(program, env, TestUtil::binaryDir(), errorFile));
        pid = QString::number(program.processId());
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

    // Runs xdotool with these arguments and tells whether it succeeded; its output in `out`.
    static bool xdotool(const QStringList& args, QString* out = nullptr) {
        QProcess x;
        x.start("xdotool", args);
        if (!x.waitForFinished(15000) || x.exitCode() != 0) {
            if (const QByteArray why = x.readAllStandardError().trimmed(); !why.isEmpty())
                fprintf(stderr, "xdotool %s: %s\n", qPrintable(args.join(' ')), why.constData());
            return false;
        }
        if (out) *out = QString::fromUtf8(x.readAllStandardOutput()).trimmed();
        return true;
    }

    // The program's shown windows whose names match `pattern` (a regular expression; every
    // shown window when empty). xdotool's conditions are "any" unless told "all"; it matches a
    // window's own title (WM_NAME), without the program's name that the title bar adds.
    QStringList shown(const QString& pattern = {}) const {
        QStringList args{"search", "--all", "--onlyvisible", "--pid", pid};
        args << "--name" << (pattern.isEmpty() ? QStringLiteral(".") : pattern);
        QString out;
        return xdotool(args, &out) ? out.split('\n', Qt::SkipEmptyParts) : QStringList{};
    }

    // The program's shown window whose name matches `pattern`, waited for (empty when none came).
    QString window(const QString& pattern, int timeoutMs = 60000) const {
        QString found;
        TestUtil::waitUntil(
            [&] {
                const QStringList w = shown(pattern);
                if (!w.isEmpty()) found = w.first();
                return !found.isEmpty() || program.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    // Brings the window to the front: through the window manager, or, while it has not yet taken
    // the screen (a busy machine), by giving the window the keyboard's focus directly.
    static bool activate(const QString& win) {
        return TestUtil::waitUntil(
            [&] {
                return xdotool({"windowactivate", "--sync", win}) || xdotool({"windowfocus", "--sync", win});
            },
            30000);
    }

    // Brings the window to the front and types keys into it.
    static void keys(const QString& win, const QStringList& names) {
        ASSERT_TRUE(activate(win)) << "the window never took the focus";
        ASSERT_TRUE(xdotool(QStringList{"key", "--clearmodifiers", "--delay", "100"} + names));
    }

    // The wizard's first page is the import, greyed: Enter goes on to the account page, whose
    // client id field has the keys; the user types the client id and presses "Sign in".
    void signInFromTheWizard(QString& wizard) {
        wizard = window("^Setup Wizard");
        ASSERT_FALSE(wizard.isEmpty()) << "no setup wizard on a fresh profile";
        ASSERT_TRUE(activate(wizard)) << "the wizard never took the focus";
        keys(wizard, {"Return"});
        ASSERT_TRUE(xdotool({"type", "--delay", "20", FakeListService::ClientId}));
        keys(wizard, {"alt+s"}); // "Sign in"
    }

    // The service's sign-in page the browser was asked to open, waited for (invalid when none).
    QUrl signInPageOpened() {
        QUrl authorize;
        TestUtil::waitUntil(
            [&] {
                const QStringList opened =
                    QString::fromUtf8(TestUtil::readAll(browserLog)).split('\n', Qt::SkipEmptyParts);
                for (const QString& line : opened)
                    if (line.startsWith(fake.authBase() + "/authorize")) authorize = QUrl(line);
                return authorize.isValid() || program.state() == QProcess::NotRunning;
            },
            60000);
        return authorize;
    }

    void screenshot(const QString& name) const {
        QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-first-run-" + name + ".png"});
    }

    // What the fake service saw, for a failure's message.
    std::string serviceLog() {
        QStringList log;
        for (const auto& r : fake.http().requests()) log << r.method + ' ' + r.path + '?' + r.rawQuery;
        return log.join('\n').toStdString();
    }

    TestUtil::TempDir home, videoDir;
    QString video, browserLog, settingsDir, pid;
    QString errorFile; // the program's standard error goes here when set
    FakeListService fake;
    QProcess program, mpv;
    AccessibilityBus a11y;
};

// A desktop whose opener finds no browser and complains naming the address, as xdg-open does; the
// maker's service answers the version check with 404. The program's standard error is kept.
class SignInWithoutBrowserFixedPort : public FirstRunFixedPort {
protected:
    void adjust(QProcessEnvironment& env) override {
        QFile browser(home.path() + "/bin/xdg-open");
        ASSERT_TRUE(browser.open(QIODevice::WriteOnly | QIODevice::Truncate));
        browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browserLog.toUtf8() +
                      "'\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        browser.close();
        ASSERT_TRUE(maker.start());
        env.insert("SORVANE_MAKER_URL", maker.http().baseUrl());
        errorFile = home.path() + "/stderr.txt";
    }
    FakeMakerService maker;
};

} // namespace

TEST_F(FirstRunFixedPort, WizardByKeyboardSignInWithATypedClientIdAndARecognisedEpisode) {
    QString wizard;
    signInFromTheWizard(wizard);
    if (HasFatalFailure()) return;

    // The program asks the browser to open the service's sign-in page with the typed client id;
    // the user allows it, and the service sends the browser back to the program.
    const QUrl authorize = signInPageOpened();
    if (!authorize.isValid()) {
        screenshot("no-sign-in");
        FAIL() << "the browser was never asked to sign in; it opened: " << TestUtil::readAll(browserLog).toStdString();
    }
    EXPECT_EQ(QUrlQuery(authorize).queryItemValue("client_id"), FakeListService::ClientId);
    QNetworkAccessManager browser;
    std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(authorize))); // follows the redirect
    ASSERT_TRUE(TestUtil::waitUntil([&] { return page->isFinished(); }, 30000));
    EXPECT_EQ(page->url().port(), 7700) << page->url().toString().toStdString();
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << page->errorString().toStdString();
    ASSERT_TRUE(TestUtil::waitUntil(
        [&] { return !fake.http().requests("GET", "/v2/users/@me/animelist").isEmpty(); }, 30000))
        << "the signed-in program never fetched the list; the service saw:\n" << serviceLog();
    const auto exchange = fake.http().requests("POST", "/v1/oauth2/token");
    ASSERT_FALSE(exchange.isEmpty());
    EXPECT_EQ(exchange.first().formValue("client_id"), FakeListService::ClientId);
    EXPECT_EQ(exchange.first().formValue("grant_type"), "authorization_code");

    // The account page says who signed in and what came.
    ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";
    Accessible signedIn;
    if (!TestUtil::waitUntil(
            [&] { return a11y.find("Signed in as tester. Anime list: 1 entry. Manga list: 0 entries.", signedIn); },
            30000)) {
        screenshot("no-sign-in-line");
        FAIL() << "the account page does not say who signed in; the service saw:\n" << serviceLog();
    }
    // Alt+N goes on from the client id field without typing into it; Alt+P comes back.
    keys(wizard, {"alt+n", "alt+p"});

    // Enter on each of the wizard's pages from the account page (its second of ten) to SAVE; the
    // players as the wizard found them on the machine.
    keys(wizard, QStringList(9, "Return"));
    if (!TestUtil::waitUntil([&] { return shown("^Setup Wizard").isEmpty(); }, 20000)) {
        screenshot("wizard-left-open");
        FAIL() << "Enter never reached the end of the wizard";
    }
    // The club invitation of a first start: declined with Escape.
    const QString club = window("^Sorvane$", 20000);
    if (club.isEmpty()) {
        screenshot("no-club");
        FAIL() << "no club invitation";
    }
    keys(club, {"Escape"});
    ASSERT_FALSE(window("^Sorvane v").isEmpty()) << "no main window";
    EXPECT_TRUE(TestUtil::readAll(settingsDir + "PreInit").contains("System_WizardUsed=1"));
    EXPECT_TRUE(TestUtil::readAll(settingsDir + "PlgRecognitionPlayers").contains("24# MPV"))
        << "the installed mpv is not watched";
    EXPECT_TRUE(TestUtil::readAll(settingsDir + "SettingsExtended.xml")
                    .contains(QByteArray("<Opt_System_MALClientId>") + FakeListService::ClientId + "<"));

    // mpv plays an episode of the show in the list: the program recognises it, shows it as now
    // playing and counts down to its update.
    mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                      "--really-quiet", video});
    ASSERT_TRUE(mpv.waitForStarted(10000));
    ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";
    Accessible countdown;
    if (window("^Now Playing:", 30000).isEmpty() ||
        !TestUtil::waitUntil([&] { return a11y.find("Status: Updating Zeta Journey #3 in 5 minutes", countdown); },
                             20000)) {
        screenshot("not-recognised");
        FAIL() << "the episode was never recognised; the service saw:\n" << serviceLog();
    }
    EXPECT_TRUE(fake.http().requests("PATCH", "/v2/anime/101/my_list_status").isEmpty())
        << "updated at once instead of after the count-down";
    // The user ends the count-down ("Update Now", pressed as assistive technology presses it), and
    // the desktop session ends (SIGTERM) while the update is on its way: the update is answered,
    // and the program saves and ends as usual.
    fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", [this](const FakeHttpServer::Request&) {
        ::kill(pid_t(program.processId()), SIGTERM);
        FakeHttpServer::Response answer =
            FakeHttpServer::Response::json(200, FakeListService::animeListStatus("watching", 3));
        answer.delayMs = 1000;
        return answer;
    });
    ASSERT_TRUE(a11y.pressWhenShown("Update Now")) << "no \"Update Now\" while counting down";
    ASSERT_TRUE(TestUtil::waitUntil(
        [&] { return !fake.http().requests("PATCH", "/v2/anime/101/my_list_status").isEmpty(); }, 30000))
        << "the episode never reached the list; the service saw:\n" << serviceLog();
    EXPECT_EQ(fake.http().requests("PATCH", "/v2/anime/101/my_list_status").first().formValue("num_watched_episodes"), "3");
    ASSERT_TRUE(TestUtil::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000))
        << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(TestUtil::readAll(settingsDir + "Settings.xml").contains("Sorvane2")) << "no exit save";
}

// The sign-in started in the wizard finds no browser: the account page shows the address to open by
// hand. Meanwhile the version check fails (404): that is no failure of the sign-in, which completes
// once the user opens the address, and the page says who signed in and what came. The address,
// with the sign-in's state and code verifier, reaches none of the program's output.
TEST_F(SignInWithoutBrowserFixedPort, AnotherFailedRequestLeavesTheSignInAndItsAddressStaysOffTheOutput) {
    QString wizard;
    signInFromTheWizard(wizard);
    if (HasFatalFailure()) return;

    const QUrl authorize = signInPageOpened();
    ASSERT_TRUE(authorize.isValid()) << "the opener was never asked to sign in";
    ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";
    Accessible line;
    if (!TestUtil::waitUntil([&] { return a11y.find(SettingsText("AccountNoBrowser"), line); }, 60000)) {
        screenshot("no-browser-untold");
        FAIL() << "the account page does not say that no browser opened";
    }

    // The version check asks the maker's service (ten seconds after the start) and fails.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !maker.http().requests().isEmpty(); }, 60000))
        << "the version was never checked";
    TestUtil::pumpEvents(2000);
    Accessible failed;
    EXPECT_FALSE(a11y.findWhere([](const QString& n) { return n.startsWith("Sign-in failed"); }, failed))
        << "the version check's failure ended the sign-in";

    // The user opens the address in a browser by hand; the service sends it back to the program.
    QNetworkAccessManager browser;
    std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(authorize)));
    ASSERT_TRUE(TestUtil::waitUntil([&] { return page->isFinished(); }, 60000));
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << page->errorString().toStdString();
    Accessible signedIn;
    if (!TestUtil::waitUntil(
            [&] { return a11y.find("Signed in as tester. Anime list: 1 entry. Manga list: 0 entries.", signedIn); },
            90000)) {
        screenshot("no-browser-sign-in-line");
        FAIL() << "the account page does not say who signed in; the service saw:\n" << serviceLog();
    }

    program.kill();
    program.waitForFinished(10000);
    const QByteArray output = TestUtil::readAll(errorFile);
    const QUrlQuery query(authorize);
    for (const QString& secret : {query.queryItemValue("state"), query.queryItemValue("code_challenge")}) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(output.contains(secret.toUtf8())) << "the sign-in's secret is on the standard error:\n"
                                                        << output.toStdString();
    }
    EXPECT_FALSE(output.contains("/authorize?")) << output.toStdString();
}
