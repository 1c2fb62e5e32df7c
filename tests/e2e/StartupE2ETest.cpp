// The real program under the test X server with a window manager: it starts on a temporary data
// root, shows its main window, and on every ordinary way out (the window manager's close, a
// SIGTERM) saves its settings and window placement before it ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "support/TestUtil.h"

namespace {

class ProgramE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        ASSERT_FALSE(QStandardPaths::findExecutable("wmctrl").isEmpty()) << "wmctrl is not installed";
        // A profile that exists already, past its first start (no prompts).
        settingsDir = ProgramProfile::create(home.path()) + "Settings/";
        environment = ProgramProfile::environment(home.path(), true);
        start(program);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    void start(QProcess& p) const {
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(TestUtil::binaryDir() + "/src/sorvane", {});
    }

    // The window manager's windows as "pid title" lines.
    static QStringList windows() {
        QProcess w;
        w.start("wmctrl", {"-l", "-p"});
        w.waitForFinished(5000);
        QStringList out;
        for (const QString& line : QString::fromUtf8(w.readAllStandardOutput()).split('\n')) {
            const QStringList f = line.simplified().split(' ');
            if (f.size() >= 4)
                out << f[2] + ' ' + f.mid(4).join(' ');
        }
        return out;
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    // The splash carries the program's title too; it comes and goes before the core runs.
    static bool isSplash(const QString& windowId) {
        QProcess p;
        p.start("xprop", {"-id", windowId, "_NET_WM_WINDOW_TYPE"});
        p.waitForFinished(5000);
        return p.readAllStandardOutput().contains("_NET_WM_WINDOW_TYPE_SPLASH");
    }

    // The main window's title as the window manager lists it, once it is mapped.
    QString mainWindowTitle() {
        QString found;
        TestUtil::waitUntil(
            [&] {
                QProcess w;
                w.start("wmctrl", {"-l", "-p"});
                w.waitForFinished(5000);
                const QString pid = QString::number(program.processId());
                for (const QString& line : QString::fromUtf8(w.readAllStandardOutput()).split('\n')) {
                    const QStringList f = line.simplified().split(' ');
                    if (f.size() >= 5 && f[2] == pid && line.contains("Sorvane v2.991") && !isSplash(f[0])) {
                        found = f.mid(4).join(' ');
                        return true;
                    }
                }
                return program.state() == QProcess::NotRunning;
            },
            60000);
        return found;
    }

    void expectSavedOnExit() {
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(settingsDir + "SettingsExtended.xml"));
        EXPECT_TRUE(QFile::exists(settingsDir + "Settings.xml"));
        EXPECT_TRUE(TestUtil::readAll(settingsDir + "Settings.xml").contains("Sorvane2"));
    }

    TestUtil::TempDir home;
    QString settingsDir;
    QProcessEnvironment environment;
    QProcess program;
};

} // namespace

TEST_F(ProgramE2E, WindowManagerCloseSavesAndEnds) {
    const QString title = mainWindowTitle();
    ASSERT_FALSE(title.isEmpty()) << "no main window appeared";
    EXPECT_TRUE(title.contains("[User: e2e]")) << title.toStdString();
    // A picture of the main window stays in the build folder for whoever looks at the run.
    TestUtil::pumpEvents(1500); // the splash fades out of the way
    QProcess::execute("import", {"-window", "root", TestUtil::binaryDir() + "/e2e-main-window.png"});
    QProcess::execute("wmctrl", {"-c", title});
    expectSavedOnExit();
}

TEST_F(ProgramE2E, TermSignalSavesAndEnds) {
    ASSERT_FALSE(mainWindowTitle().isEmpty()) << "no main window appeared";
    ::kill(pid_t(program.processId()), SIGTERM);
    expectSavedOnExit();
}

TEST_F(ProgramE2E, TenInstancesStartedTogetherLeaveOneWindowAndNoMessage) {
    // Nine more start at once beside the first, on the same profile. Each tests the data root
    // with a file of its own, so none sees its test fail; one takes the guard and every other
    // finds it and ends. A message box (the write test's or any other) would keep its instance
    // alive.
    std::vector<std::unique_ptr<QProcess>> others;
    for (int i = 0; i < 9; ++i) {
        others.push_back(std::make_unique<QProcess>());
        start(*others.back());
    }
    for (auto& p : others) ASSERT_TRUE(p->waitForStarted(10000));
    std::vector<QProcess*> all{&program};
    for (auto& p : others) all.push_back(p.get());
    auto running = [&] {
        std::vector<QProcess*> out;
        for (QProcess* p : all) {
            p->waitForFinished(0);
            if (p->state() != QProcess::NotRunning) out.push_back(p);
        }
        return out;
    };
    TestUtil::waitUntil([&] { return running().size() <= 1; }, 120000);
    const std::vector<QProcess*> left = running();
    for (QProcess* p : all)
        if (p->state() == QProcess::NotRunning) {
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    ASSERT_EQ(left.size(), 1u) << "instances still running; windows:\n" << windows().join('\n').toStdString();
    QProcess* first = left[0];

    // The one left shows its main window and no message box.
    const QString pid = QString::number(first->processId());
    QStringList own;
    TestUtil::waitUntil(
        [&] {
            own.clear();
            for (const QString& w : windows())
                if (w.startsWith(pid + ' ')) own << w.mid(pid.size() + 1);
            // The splash may still be fading out: wait for the main window alone.
            return own.size() == 1 && own[0].contains("[User: e2e]");
        },
        60000);
    EXPECT_TRUE(own.join('\n').contains("[User: e2e]")) << own.join('\n').toStdString();
    EXPECT_EQ(own.size(), 1) << own.join('\n').toStdString(); // the main window alone
    EXPECT_EQ(QDir(home.path() + "/data/Sorvane 2").entryList({"dummy*"}, QDir::Files), QStringList{});
    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(first->exitCode(), 0);
}

namespace {

// A window's title as the window manager reads it (_NET_WM_NAME, else WM_NAME); empty when none.
QString windowTitle(const QString& window) {
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start("xprop", {"-id", window, "-notype", property});
        p.waitForFinished(5000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const qsizetype open = out.indexOf('"');
        if (open >= 0 && out.endsWith('"')) return out.mid(open + 1, out.size() - open - 2);
    }
    return {};
}

// The shown windows of process `pid` whose titles match `pattern`.
QStringList shownWindows(qint64 pid, const QString& pattern) {
    QProcess x;
    x.start("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", pattern});
    x.waitForFinished(10000);
    return QString::fromUtf8(x.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// A new profile's first start: the main window, the setup wizard over it and then the club
// question each bear their own caption as the title the desktop lists, and nothing after it.
TEST(ProgramTitlesE2E, EachWindowIsTitledByItsOwnCaption) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    for (const char* tool : {"xdotool", "xprop"})
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
    TestUtil::TempDir home;
    ProgramProfile::create(home.path(), false);
    QProcess program;
    ASSERT_TRUE(ProgramProfile::start(program, ProgramProfile::environment(home.path(), true), TestUtil::binaryDir()));
    const qint64 pid = program.processId();
    // The first window whose title starts with `prefix`, and that title.
    const auto titleOf = [&](const QString& prefix) {
        QString title;
        TestUtil::waitUntil(
            [&] {
                for (const QString& w : shownWindows(pid, "^" + QRegularExpression::escape(prefix))) title = windowTitle(w);
                return !title.isEmpty() || program.state() == QProcess::NotRunning;
            },
            60000);
        return title;
    };
    const QString wizard = titleOf("Setup Wizard");
    EXPECT_EQ(wizard.toStdString(), "Setup Wizard ^ Sorvane");
    const QString main = titleOf("Sorvane v");
    EXPECT_TRUE(QRegularExpression("^Sorvane v[0-9.]+ - 127\\.0\\.0\\.1 \\[User: e2e\\]$").match(main).hasMatch())
        << main.toStdString();
    // The wizard ends as its Cancel; the club question follows.
    const QString wizardWindow = shownWindows(pid, "^Setup Wizard").value(0);
    ASSERT_FALSE(wizardWindow.isEmpty());
    QProcess::execute("xdotool", {"windowactivate", "--sync", wizardWindow});
    QProcess::execute("xdotool", {"key", "Escape"});
    QString club;
    TestUtil::waitUntil(
        [&] {
            for (const QString& w : shownWindows(pid, "^Sorvane"))
                if (const QString t = windowTitle(w); !t.startsWith("Sorvane v")) club = t;
            return !club.isEmpty() || program.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_EQ(club.toStdString(), "Sorvane");
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000));
}
