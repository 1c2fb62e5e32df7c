// A new user's first hour, in the real program: a fresh profile, no client id anywhere in the
// environment or the build. The setup wizard is gone through with the keyboard only (Enter on
// every page), the client id is typed on its account page and "Sign in" (Alt+S) signs in to a
// loopback fake of the list service through the user's browser; mpv then plays an episode of a
// show in the fetched list and the program recognises it. The sign-in answer comes back to the
// program's fixed redirect port (7700), hence the suite's name.
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrlQuery>
#include <csignal>
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "support/FakeListService.h"
#include "support/TestUtil.h"

namespace {

class FirstRunFixedPort : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 7700)) GTEST_SKIP() << "port 7700 is taken";
        }
        for (const char* tool : {"xdotool", "mpv", "ffmpeg"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        video = videoDir.file("[Group] Zeta Journey - 03 [720p].mkv");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "60",
                                "-c:v", "mpeg4", video});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << "ffmpeg could not make the video";

        ASSERT_TRUE(fake.start());
        fake.putAnime(FakeListService::animeNode(101, "Zeta Journey"), FakeListService::animeListStatus("watching", 2));

        // A fresh profile: chosen as the default one, with nothing in it yet (no settings, never
        // set up), so the program starts with the setup wizard.
        const QString root = home.path() + "/data/Sorvane 2/";
        QDir().mkpath(root + "Users/e2e");
        QFile defuser(root + "defuser");
        ASSERT_TRUE(defuser.open(QIODevice::WriteOnly));
        defuser.write("e2e\r\n");
        defuser.close();
        QDir().mkpath(home.path() + "/runtime");
        QFile::setPermissions(home.path() + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The user's browser: writes each address it is asked to open into a file, which the test
        // then loads as a browser would.
        const QString bin = home.path() + "/bin";
        QDir().mkpath(bin);
        browserLog = home.path() + "/opened.txt";
        const QString script = bin + "/xdg-open";
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browserLog.toUtf8() + "'\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment env = ProgramProfile::environment(home.path(), false);
        env.remove("SORVANE_MAL_CLIENT_ID"); // the user types it
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.insert("BROWSER", script);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TestUtil::binaryDir() + "/src/sorvane", {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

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
        if (!x.waitForFinished(15000) || x.exitCode() != 0) return false;
        if (out) *out = QString::fromUtf8(x.readAllStandardOutput()).trimmed();
        return true;
    }

    // The program's visible window whose name matches `pattern` (a regular expression), waited for.
    QString window(const QString& pattern, int timeoutMs = 30000) {
        const QString pid = QString::number(program.processId());
        QString found;
        TestUtil::waitUntil(
            [&] {
                return program.state() == QProcess::NotRunning ||
                       xdotool({"search", "--onlyvisible", "--pid", pid, "--name", pattern}, &found);
            },
            timeoutMs);
        return found.section('\n', 0, 0);
    }

    // Brings the window to the front and types keys into it, then lets the program work.
    void keys(const QString& win, const QStringList& names) {
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", win}));
        ASSERT_TRUE(xdotool(QStringList{"key", "--clearmodifiers", "--delay", "150"} + names));
        TestUtil::pumpEvents(500);
    }

    void screenshot(const QString& name) {
        QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-first-run-" + name + ".png"});
    }

    TestUtil::TempDir home, videoDir;
    QString video, browserLog;
    FakeListService fake;
    QProcess program, mpv;
};

} // namespace

TEST_F(FirstRunFixedPort, WizardByKeyboardSignInWithATypedClientIdAndARecognisedEpisode) {
    // The wizard's first page is the account page, with the typing in its client id field.
    const QString wizard = window("^Setup Wizard");
    ASSERT_FALSE(wizard.isEmpty()) << "no setup wizard on a fresh profile";
    screenshot("wizard");
    TestUtil::pumpEvents(3000); // mapped is not yet drawn and taking keys
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", wizard}));
    ASSERT_TRUE(xdotool({"type", "--delay", "50", FakeListService::ClientId}));
    TestUtil::pumpEvents(500);
    screenshot("account");
    keys(wizard, {"alt+s"}); // "Sign in"

    // The program asks the browser to open the service's sign-in page with the typed client id;
    // the user allows it, and the service sends the browser back to the program.
    QUrl authorize;
    ASSERT_TRUE(TestUtil::waitUntil(
        [&] {
            const QStringList opened = QString::fromUtf8(TestUtil::readAll(browserLog)).split('\n', Qt::SkipEmptyParts);
            for (const QString& line : opened)
                if (line.startsWith(fake.authBase() + "/authorize")) authorize = QUrl(line);
            return authorize.isValid() || program.state() == QProcess::NotRunning;
        },
        30000));
    if (!authorize.isValid()) {
        screenshot("no-sign-in");
        FAIL() << "the browser was never asked to sign in";
    }
    EXPECT_EQ(QUrlQuery(authorize).queryItemValue("client_id"), FakeListService::ClientId);
    QNetworkAccessManager browser;
    QNetworkReply* page = browser.get(QNetworkRequest(authorize)); // follows the redirect to the program
    ASSERT_TRUE(TestUtil::waitUntil([&] { return page->isFinished(); }, 30000));
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
        << page->errorString().toStdString();
    delete page;
    ASSERT_TRUE(TestUtil::waitUntil(
        [&] { return !fake.http().requests("GET", "/v2/users/@me/animelist").isEmpty(); }, 60000))
        << "the signed-in program never fetched the list";
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").first().formValue("client_id"), FakeListService::ClientId);

    // Enter through every page to the end (SAVE), players as the wizard found them.
    for (int page = 0; page < 12 && !window("^Setup Wizard", 2000).isEmpty(); ++page) {
        if (page == 2) screenshot("players");
        keys(wizard, {"Return"});
    }
    ASSERT_TRUE(window("^Setup Wizard", 2000).isEmpty()) << "Enter never reached the end of the wizard";
    // The club invitation of a first start: declined with Escape.
    if (const QString club = window("^Sorvane [^v]", 10000); !club.isEmpty()) keys(club, {"Escape"});
    const QString settings = home.path() + "/data/Sorvane 2/Users/e2e/Settings/";
    ASSERT_TRUE(TestUtil::waitUntil([&] { return QFile::exists(settings + "PreInit"); }, 20000));
    EXPECT_TRUE(TestUtil::readAll(settings + "PreInit").contains("System_WizardUsed=1"));
    EXPECT_EQ(TestUtil::readAll(settings + "PlgRecognitionPlayers").trimmed(), "24# MPV")
        << "the installed mpv is watched";
    EXPECT_TRUE(TestUtil::readAll(settings + "SettingsExtended.xml")
                    .contains(QByteArray("<Opt_System_MALClientId>") + FakeListService::ClientId));

    // mpv plays an episode of the show in the list: the program recognises it and shows what plays.
    const QString pid = QString::number(program.processId());
    const auto shownWindows = [&pid] {
        QString out;
        return xdotool({"search", "--onlyvisible", "--pid", pid}, &out) ? out.split('\n').size() : 0;
    };
    ASSERT_FALSE(window("^Sorvane v").isEmpty()) << "no main window";
    TestUtil::pumpEvents(2000);
    const int before = shownWindows();
    mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                      "--really-quiet", video});
    ASSERT_TRUE(mpv.waitForStarted(10000));
    if (!TestUtil::waitUntil([&] { return shownWindows() > before; }, 60000)) {
        screenshot("not-recognised");
        FAIL() << "the episode was never recognised (no now-playing window)";
    }
    screenshot("recognised");

    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
}
