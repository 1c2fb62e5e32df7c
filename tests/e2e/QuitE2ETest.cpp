// Quitting the real program at any moment: a SIGTERM or the window manager's close that comes
// while the sign-in waits for a stalled list ends the program once the sign-in has returned,
// with the exit save and exit code 0.
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

#include "AccessibilityBus.h"
#include "ProgramProfile.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "support/FakeListService.h"
#include "support/TestUtil.h"

namespace {

class QuitE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        for (const char* tool : {"xdotool", "wmctrl"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        ASSERT_TRUE(fake.start());
        fake.putAnime(FakeListService::animeNode(101, "Alpha Quest"), FakeListService::animeListStatus("watching", 2));
        fake.putAnime(FakeListService::animeNode(102, "Beta Road"), FakeListService::animeListStatus("completed", 12));
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    // Runs xdotool; its output in `out`.
    static bool xdotool(const QStringList& args, QString* out = nullptr) {
        QProcess x;
        x.start("xdotool", args);
        if (!x.waitForFinished(10000) || x.exitCode() != 0) return false;
        if (out) *out = QString::fromUtf8(x.readAllStandardOutput()).trimmed();
        return true;
    }

    // The program's shown main window (its title names the profile), waited for.
    QString mainWindow() {
        QString found;
        TestUtil::waitUntil(
            [&] {
                QString out;
                if (xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()),
                             "--name", "User: e2e"},
                            &out))
                    found = out.section('\n', 0, 0);
                return !found.isEmpty() || program.state() == QProcess::NotRunning;
            },
            60000);
        return found;
    }

    int listRequests() { return fake.http().requests("GET", "/v2/users/@me/animelist").size(); }

    // Starts the program on a new profile under `home`, signed in to the fake, with the start's
    // sign-in on or off.
    void start(const TestUtil::TempDir& home, bool autoLogin) {
        profile = ProgramProfile::create(home.path());
        const auto [access, refresh] = fake.grantTokens();
        ProgramProfile::setSignedIn(access, refresh);
        Opt_System_AutoLogin = autoLogin;
        Opt_System_DisableSplash = true;
        ASSERT_TRUE(ProgramProfile::saveSettings(profile));
        QProcessEnvironment env = ProgramProfile::environment(home.path(), false);
        ProgramProfile::withAccessibility(env);
        ASSERT_TRUE(ProgramProfile::start(program, env, TestUtil::binaryDir()));
    }

    // The program ends on its own with code 0, its settings saved after `quitAt`.
    void expectEndedWithExitSave(const QDateTime& quitAt, const char* name) {
        ASSERT_TRUE(TestUtil::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000))
            << name << ": the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(program.exitCode(), 0) << name;
        EXPECT_GE(QFileInfo(profile + "Settings/SettingsExtended.xml").lastModified(), quitAt) << name << ": no exit save";
        EXPECT_TRUE(TestUtil::readAll(profile + "Settings/Settings.xml").contains("Sorvane2"))
            << name << ": no window placement saved";
    }

    QString profile;

    FakeListService fake;
    QProcess program;
};

} // namespace

TEST_F(QuitE2E, QuitDuringAStalledListFetchEndsAfterItWithTheExitSave) {
    // The list's answer comes 4 s after its request; the quit 2 s after the request.
    fake.listDelayMs = 4000;
    const struct {
        const char* name;
        bool signInAtStart; // the sign-in of the start (auto-login), else the "Sign in" button
        bool bySignal;      // SIGTERM, else the window manager's close
    } cases[] = {
        {"button, SIGTERM", false, true},
        {"button, close", false, false},
        {"auto-login, SIGTERM", true, true},
        {"auto-login, close", true, false},
    };
    for (const auto& c : cases) {
        TestUtil::TempDir home;
        const int requestsBefore = listRequests();
        start(home, c.signInAtStart);
        const QString window = mainWindow();
        ASSERT_FALSE(window.isEmpty()) << c.name << ": no main window appeared";

        if (!c.signInAtStart) {
            // A real click on the button, as the user makes it.
            AccessibilityBus a11y;
            ASSERT_TRUE(a11y.connect()) << "no accessibility bus";
            Accessible button;
            QRect place;
            ASSERT_TRUE(TestUtil::waitUntil(
                [&] {
                    if (a11y.find("Sign in", button)) place = a11y.extents(button);
                    return !place.isEmpty();
                },
                30000))
                << c.name << ": no \"Sign in\" button on the screen";
            ASSERT_TRUE(xdotool({"mousemove", QString::number(place.center().x()),
                                 QString::number(place.center().y()), "click", "1"}))
                << c.name;
        }
        ASSERT_TRUE(TestUtil::waitUntil([&] { return listRequests() > requestsBefore; }, 30000))
            << c.name << ": the list was never asked for";
        TestUtil::pumpEvents(2000);
        ASSERT_EQ(program.state(), QProcess::Running) << c.name;

        const QDateTime quitAt = QDateTime::currentDateTime();
        if (c.bySignal)
            ::kill(pid_t(program.processId()), SIGTERM);
        else
            QProcess::execute("wmctrl", {"-i", "-c", window});
        expectEndedWithExitSave(quitAt, c.name);
    }
}
