// The real program on the screens people use and on a smaller scaled one, one session after the
// other on the same profile, as a user who moves between a laptop at scale 2 and a desktop screen:
// each start gets an X server of the screen's size and a window manager (openbox). The checks read
// the windows as the user meets them: their frames from the X server, their buttons and texts over
// the accessibility bus, and what is drawn from a picture of the whole screen. The program draws in
// Noto Sans, the taller of the sans fonts desktops commonly use, whatever the machine prefers (the
// window tests lay every window out under it and under DejaVu Sans).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <utility>
#include <gtest/gtest.h>

#include "AccessibilityBus.h"
#include "ProgramProfile.h"
#include "core/Settings.h"
#include "support/FakeListService.h"
#include "support/FramedWindows.h"
#include "support/TestUtil.h"

namespace {

// An X server of one screen's size with openbox on it, for as long as the object lives.
class ScreenServer {
public:
    ~ScreenServer() { stop(); }

    // A busy machine may lose a new server or its window manager: then it tries again with
    // another display.
    bool start(int width, int height) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce(width, height)) return true;
            stop();
        }
        return false;
    }

    void stop() {
        stopProcess(wm_);
        stopProcess(xvfb_);
        display_.clear();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        return env;
    }

    // Runs a tool on this screen; its output (empty when it failed).
    QString run(const QString& tool, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The shown windows of process `pid` whose names match `pattern`.
    QStringList windows(qint64 pid, const QString& pattern) const {
        return run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", pattern})
            .split('\n', Qt::SkipEmptyParts);
    }

    // The window's inside and its frame, in the screen's pixels, as the X server has them (the
    // frame from the window manager's _NET_FRAME_EXTENTS).
    QRect inside(const QString& window) const { return FramedWindows::inside(window, environment()); }
    QRect frame(const QString& window) const { return FramedWindows::frame(window, environment()); }

    // The picture is taken into a file of this run's own and then renamed over `path`, so runs of
    // the same build side by side never read each other's half-written picture.
    QImage shot(const QString& path) const {
        const QString own = path + QStringLiteral(".%1.png").arg(QCoreApplication::applicationPid());
        run("import", {"-window", "root", own});
        const QImage picture(own);
        std::rename(QFile::encodeName(own).constData(), QFile::encodeName(path).constData());
        return picture;
    }

private:
    bool startOnce(int width, int height) {
        for (int tries = 0; tries < 50 && display_.isEmpty(); ++tries) {
            const int n = TestUtil::randomDisplayNumber();
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            xvfb_.start("Xvfb", {QStringLiteral(":%1").arg(n), "-screen", "0",
                                 QStringLiteral("%1x%2x24").arg(width).arg(height), "-nolisten", "tcp", "-noreset"});
            if (!xvfb_.waitForStarted(10000)) return false;
            if (TestUtil::waitUntil([n] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, 15000) &&
                xvfb_.state() == QProcess::Running)
                display_ = QStringLiteral(":%1").arg(n);
            else
                stopProcess(xvfb_);
        }
        if (display_.isEmpty()) return false;
        wm_.setProcessEnvironment(environment());
        wm_.start("openbox", {});
        return wm_.waitForStarted(10000) &&
               TestUtil::waitUntil([this] { return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); },
                                   30000);
    }

    static void stopProcess(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    QProcess xvfb_, wm_;
    QString display_;
};

// Whether the picture shows more than one colour inside `r` (a button's caption on its face; a
// button drawn over by something else is one colour).
bool drawnWithMoreThanOneColour(const QImage& picture, const QRect& r) {
    const QRect inner = r.adjusted(4, 4, -4, -4) & picture.rect();
    QSet<QRgb> colours;
    for (int y = inner.top(); y <= inner.bottom() && colours.size() < 2; ++y)
        for (int x = inner.left(); x <= inner.right() && colours.size() < 2; ++x) colours.insert(picture.pixel(x, y));
    return colours.size() > 1;
}

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

struct Screen {
    int width, height, scale;
    QString name() const { return QStringLiteral("%1x%2-scale%3").arg(width).arg(height).arg(scale); }
};

class ScreensE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus (scripts/test.sh runs one)";
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        ASSERT_TRUE(fake.start());
        fake.putAnime(FakeListService::animeNode(101, "Alpha Road"), FakeListService::animeListStatus("watching", 3));
        for (int id = 102; id <= 112; ++id)
            fake.putAnime(FakeListService::animeNode(id, QStringLiteral("Show Name %1").arg(id)),
                          FakeListService::animeListStatus("watching", 1));
        profile = ProgramProfile::create(home.path());
        const auto [access, refresh] = fake.grantTokens();
        ProgramProfile::setSignedIn(access, refresh);
        PlugPanelSounds = 0; // a test's X server may have no sound device
        Opt_System_DisableSplash = true;
        ASSERT_TRUE(ProgramProfile::saveSettings(profile));
        shots = TestUtil::binaryDir() + "/screenshots/e2e-screens/";
        QDir().mkpath(shots);
        ASSERT_TRUE(a11y.connect()) << "no accessibility bus on the session bus";
        QProcess fonts;
        fonts.start("bash", {TestUtil::sourceDir() + "/scripts/with-sans-font.sh", "--config", "Noto Sans",
                             home.path() + "/fonts"});
        ASSERT_TRUE(fonts.waitForFinished(60000) && fonts.exitCode() == 0)
            << "no Noto Sans: " << fonts.readAllStandardError().toStdString();
        fontConfig = QString::fromLocal8Bit(fonts.readAllStandardOutput()).trimmed();
    }

    void TearDown() override { end(); }

    // Starts the program on a new X server of the screen's size, at its scale, and waits for its
    // main window with the list in it (unless `waitForTheList` is false).
    void begin(const Screen& s, bool waitForTheList = true) {
        screen = s;
        ASSERT_TRUE(server.start(s.width, s.height)) << "no X server with a window manager for " << s.name().toStdString();
        QProcessEnvironment env = ProgramProfile::environment(home.path(), false);
        ProgramProfile::withAccessibility(env);
        env.insert("DISPLAY", server.environment().value("DISPLAY"));
        env.insert("FONTCONFIG_FILE", fontConfig);
        env.insert("QT_SCALE_FACTOR", QString::number(s.scale));
        env.remove("QT_SCREEN_SCALE_FACTORS");
        env.remove("QT_AUTO_SCREEN_SCALE_FACTOR");
        const qsizetype fetched = fake.http().requests("GET", "/v2/users/@me/animelist").size();
        ASSERT_TRUE(ProgramProfile::start(program, env, TestUtil::binaryDir()));
        if (!waitForTheList) return;
        ASSERT_TRUE(TestUtil::waitUntil(
            [&] {
                main = server.windows(program.processId(), "User: e2e").value(0);
                return (!main.isEmpty() && fake.http().requests("GET", "/v2/users/@me/animelist").size() > fetched) ||
                       program.state() == QProcess::NotRunning;
            },
            90000) &&
                    !main.isEmpty())
            << "no main window with the list on " << s.name().toStdString();
        Accessible row;
        ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Alpha Road", row); }, 30000)) << "the list is not shown";
    }

    // Ends the program as a desktop session does (it saves its placements) and the X server.
    void end() {
        if (program.state() != QProcess::NotRunning) {
            ::kill(pid_t(program.processId()), SIGTERM);
            if (!program.waitForFinished(60000)) {
                program.kill();
                program.waitForFinished(10000);
            }
        }
        server.stop();
    }

    // What is wrong with the window's frame: it must lie on the screen.
    QStringList frameOffScreen(const QString& window, const char* what) const {
        const QRect f = server.frame(window);
        if (QRect(0, 0, screen.width, screen.height).contains(f)) return {};
        return {QStringLiteral("%1's frame %2 leaves the %3x%4 screen").arg(what, text(f)).arg(screen.width).arg(screen.height)};
    }

    // The program's shown window named `pattern`, waited for.
    QString window(const QString& pattern, int timeoutMs = 30000) {
        QString found;
        TestUtil::waitUntil(
            [&] {
                found = server.windows(program.processId(), pattern).value(0);
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }

    // The place of an accessible object in the screen's pixels (the bus gives it in the program's
    // own, scaled, pixels).
    QRect pixels(const QRect& r) const {
        const int s = screen.scale;
        return QRect(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
    }
    // The place of the accessible object named `name` (below `from`), in the screen's pixels.
    QRect placeOf(const QString& name, const Accessible& from) {
        Accessible a;
        if (!TestUtil::waitUntil([&] { return a11y.find(name, a, from); }, 10000)) return {};
        return pixels(a11y.extents(a));
    }

    // The main window's ≡ button, then the menu's entry at `position` (1 for the first), chosen
    // with the keyboard as a user may.
    void mainMenu(int position, const QString& opens) {
        const int s = screen.scale;
        // A loaded machine may open the menu after the keys went out: then it is closed and
        // opened again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            server.run("xdotool", {"windowactivate", "--sync", main});
            server.run("xdotool", {"mousemove", "--window", main, QString::number(27 * s), QString::number(28 * s)});
            server.run("xdotool", {"mousedown", "1"});
            QTest::qWait(200);
            server.run("xdotool", {"mouseup", "1"});
            QTest::qWait(1500);
            server.run("xdotool", QStringList{"key", "--delay", "80"} + QStringList(position, "Down") + QStringList{"Return"});
            if (!window(opens, 10000).isEmpty()) return;
            server.run("xdotool", {"key", "Escape"});
        }
        server.shot(shots + screen.name() + "-no-window-from-the-menu.png");
        FAIL() << "the main menu's entry " << position << " opened no " << opens.toStdString();
    }

    // The settings window as the main menu's "Plugins" opens it: its page buttons and Cancel,
    // Apply and Save are whole inside it and drawn, nothing over them.
    void checkSettingsWindow(const QString& when) {
        const QString settings = window("^Sorvane Settings");
        ASSERT_FALSE(settings.isEmpty()) << "no settings window " << when.toStdString();
        Accessible top;
        ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Sorvane Settings", top); }, 20000));
        QTest::qWait(500); // drawn
        const QImage picture = server.shot(shots + screen.name() + "-settings-" + when + ".png");
        QStringList wrong = frameOffScreen(settings, "the settings window");
        const QRect inside = server.inside(settings);
        for (const char* name : {"System", "Visual", "Plugins", "NowPlaying", "Notifications", "Cancel", "Apply", "Save"}) {
            const QRect r = placeOf(QLatin1String(name), top);
            if (r.isEmpty()) wrong << QStringLiteral("%1: not found").arg(name);
            else if (!inside.contains(r)) wrong << QStringLiteral("%1 at %2 outside the window %3").arg(name, text(r), text(inside));
            else if (!drawnWithMoreThanOneColour(picture, r)) wrong << QStringLiteral("%1 at %2: drawn over").arg(name, text(r));
        }
        EXPECT_TRUE(wrong.isEmpty()) << screen.name().toStdString() << ", " << when.toStdString() << ":\n  "
                                     << wrong.join("\n  ").toStdString();
        // Pressed and let go as the keyboard does: the key to one window by name, once that window
        // closes on the press, is let go to the window then focused only as a sent event, and the X
        // server repeats the Escape it still holds down into the next window opened.
        server.run("xdotool", {"windowactivate", "--sync", settings});
        server.run("xdotool", {"key", "Escape"});
        TestUtil::waitUntil([&] { return server.windows(program.processId(), "^Sorvane Settings").isEmpty(); }, 10000);
    }

    QSize mainSize() const { return server.inside(main).size() / screen.scale; }

    // The entry "Alpha Road" chosen in the list with the mouse, then its data window opened by the
    // entry panel's "Info": the window opens, stays open, and its frame lies on the screen.
    void checkDataWindow() {
        Accessible row;
        ASSERT_TRUE(a11y.find("Alpha Road", row));
        const QRect r = pixels(a11y.extents(row));
        server.run("xdotool", {"windowactivate", "--sync", main});
        server.run("xdotool", {"mousemove", QString::number(r.center().x()), QString::number(r.center().y()), "click", "1"});
        Accessible panel;
        ASSERT_TRUE(TestUtil::waitUntil([&] { return a11y.find("Info", panel); }, 20000)) << "no Info button";
        ASSERT_TRUE(a11y.press(panel)) << "Info not pressed";
        const QString data = window("^Alpha Road");
        ASSERT_FALSE(data.isEmpty()) << "no data window from Info";
        QTest::qWait(4000);
        EXPECT_TRUE(server.windows(program.processId(), "^Alpha Road").contains(data))
            << "the data window closed by itself";
        server.shot(shots + screen.name() + "-data-window.png");
        const QStringList wrong = frameOffScreen(data, "the data window");
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
    }

    // The main window's frame, the settings window by the main menu's "Plugins" (its eighth
    // entry) and then by its "Settings" (the seventh).
    void checkWindows() {
        server.shot(shots + screen.name() + "-main-window.png");
        const QStringList frame = frameOffScreen(main, "the main window");
        EXPECT_TRUE(frame.isEmpty()) << frame.join("; ").toStdString();
        mainMenu(8, "^Sorvane Settings");
        checkSettingsWindow("plugins");
        mainMenu(7, "^Sorvane Settings");
        checkSettingsWindow("settings-after-plugins");
        checkDataWindow();
    }

    TestUtil::TempDir home;
    QString profile, shots, main;
    QString fontConfig; // the fontconfig file giving Noto Sans as the sans font
    FakeListService fake;
    QProcess program;
    ScreenServer server;
    Screen screen{};
    AccessibilityBus a11y;
};

} // namespace

// A session at 1366x768 at scale 1 where the user makes the main window 1000 x 620 and puts it
// at 196,117; then the smaller 1280x800 at scale 2, where the main window, the settings window
// opened by the main menu's "Plugins" (and again by its "Settings" after Escape) and an entry's
// data window fit; then 1366x768 at scale 1 again, where the main window opens at the user's
// 1000 x 620 and place, not at the size and place the smaller screen forced.
TEST_F(ScreensE2E, TheSmallScaledScreenBetweenTwoSessionsAtScaleOne) {
    ASSERT_NO_FATAL_FAILURE(begin({1366, 768, 1}));
    server.run("xdotool", {"windowsize", "--sync", main, "1000", "620"});
    server.run("xdotool", {"windowmove", "--sync", main, "196", "117"});
    ASSERT_EQ(text(QRect(QPoint(), mainSize())).toStdString(), "0,0 1000x620");
    const QPoint users = server.inside(main).topLeft();
    end();

    ASSERT_NO_FATAL_FAILURE(begin({1280, 800, 2}));
    checkWindows();
    end();

    ASSERT_NO_FATAL_FAILURE(begin({1366, 768, 1}));
    EXPECT_EQ(text(QRect(QPoint(), mainSize())).toStdString(), "0,0 1000x620") << "not the user's own size";
    EXPECT_EQ(text(QRect(server.inside(main).topLeft(), QSize())).toStdString(), text(QRect(users, QSize())).toStdString())
        << "not the user's own place";
    server.shot(shots + screen.name() + "-main-window-again.png");
    const QStringList frame = frameOffScreen(main, "the main window");
    EXPECT_TRUE(frame.isEmpty()) << frame.join("; ").toStdString();
}

// What the last exit could not save, told by the next start over the main window on 1366x768, as
// long as the screen is high (26 and 30 lines, near what a plain message box holds there) and longer
// (42 lines): the box lies whole on the screen with its frame.
TEST_F(ScreensE2E, TheLongExitNoteLiesWholeOnTheScreen) {
    for (const int lines : {26, 30, 42}) {
        SCOPED_TRACE(lines);
        QStringList note{"As Sorvane last ended (2026-01-02 10:11), it could not save everything:", ""};
        for (int i = 1; i <= lines; ++i)
            note << QStringLiteral("Failed to save settings: %1Settings/PlgTorrentsDownloaded: No space left on device (%2)")
                        .arg(profile)
                        .arg(i);
        QFile file(profile + "Settings/LastExitNote");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(note.join('\n').toUtf8());
        file.close();
        ASSERT_NO_FATAL_FAILURE(begin({1366, 768, 1}, false));
        const QString box = window("^Sorvane$", 90000);
        ASSERT_FALSE(box.isEmpty()) << "no note at the start";
        // Framed and left in place by the window manager.
        QRect last, now;
        TestUtil::waitUntil(
            [&] {
                QTest::qWait(300);
                last = std::exchange(now, server.frame(box));
                return !now.isEmpty() && now != server.inside(box) && now == last;
            },
            20000);
        server.shot(shots + screen.name() + QStringLiteral("-exit-note-%1-lines.png").arg(lines));
        const QStringList wrong = frameOffScreen(box, "the exit note");
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
        end();
    }
}
