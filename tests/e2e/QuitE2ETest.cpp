// Quitting the real program at any moment: a SIGTERM (the session ending) or the window manager's
// close of the main window ends it at once, whatever it is doing or asking. A request waiting for
// a stalled service is given up, an open message box, prompt or wizard ends as its Cancel would,
// nothing more is asked, and the exit save is written within two seconds of the quit (the session
// kills what is still there a few seconds later) before the program ends with code 0.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "AccessibilityBus.h"
#include "ProgramProfile.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "support/FakeListService.h"
#include "support/TestUtil.h"

namespace {

// Sends `window` the message by which a window manager passes on a task bar's close
// (WM_DELETE_WINDOW), and waits until the X server has taken it.
bool sendDeleteWindow(const QString& window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    };
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window.toUInt();
    e.type = atom("WM_PROTOCOLS");
    e.data.data32[0] = atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
    const bool sent = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return sent;
}

// What the program is doing when the quit comes.
enum class State {
    MainWindowAppears, // the main window has just appeared (the start's splash before it)
    SplashShown,       // the start's splash is up: the quit is sent to it
    StalledFetch,      // "Sign in" pressed, the list's pages stalled on the service
    StalledFetchAtStart, // the same from the start's own sign-in (the start is still running)
    MessageBox,        // a message box open ("Twitter plugin is disabled")
    Prompt,            // Manage Users > New User: its prompt open over the modal window
    Wizard,            // a new profile's first start: the setup wizard open
    PastFileSizeLimit, // the exit save cannot be written (files past the size limit)
};

class QuitE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        for (const char* tool : {"xdotool", "wmctrl", "xprop"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        ASSERT_TRUE(fake.start());
        fake.putAnime(FakeListService::animeNode(101, "Alpha Quest"), FakeListService::animeListStatus("watching", 2));
        fake.putAnime(FakeListService::animeNode(102, "Beta Road"), FakeListService::animeListStatus("completed", 12));
        // The list's pages never come in time.
        fake.listDelayMs = 60000;
    }

    void TearDown() override { stop(); }

    void stop() {
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished(10000);
    }

    static bool xdotool(const QStringList& args, QString* out = nullptr) {
        QProcess x;
        x.start("xdotool", args);
        if (!x.waitForFinished(10000) || x.exitCode() != 0) return false;
        if (out) *out = QString::fromUtf8(x.readAllStandardOutput()).trimmed();
        return true;
    }

    static bool isSplash(const QString& window) {
        QProcess p;
        p.start("xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"});
        p.waitForFinished(5000);
        return p.readAllStandardOutput().contains("_NET_WM_WINDOW_TYPE_SPLASH");
    }

    // The main window, once shown: its title is the program's title alone (a box's or the
    // wizard's starts with its own caption); the start's splash carries the same title.
    QString mainWindow() {
        QString found;
        TestUtil::waitUntil(
            [&] {
                QString out;
                if (xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()), "--name",
                             "^Sorvane v.*\\[User: e2e\\]$"},
                            &out))
                    for (const QString& w : out.split('\n', Qt::SkipEmptyParts))
                        if (!isSplash(w)) found = w;
                return !found.isEmpty() || program.state() == QProcess::NotRunning;
            },
            60000);
        return found;
    }

    // The start's splash, once shown.
    QString splashWindow() {
        QString found;
        TestUtil::waitUntil(
            [&] {
                QString out;
                if (xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()), "--name",
                             "^Sorvane v"},
                            &out))
                    for (const QString& w : out.split('\n', Qt::SkipEmptyParts))
                        if (isSplash(w)) found = w;
                return !found.isEmpty() || program.state() == QProcess::NotRunning;
            },
            60000);
        return found;
    }

    // Starts the program on a new profile under `home`, set up for `state`.
    void start(const TestUtil::TempDir& home, State state) {
        const bool signedIn = state == State::StalledFetch || state == State::StalledFetchAtStart;
        profile = ProgramProfile::create(home.path(), state != State::Wizard);
        if (state != State::Wizard) {
            SetDefaults();
            if (signedIn) {
                const auto [access, refresh] = fake.grantTokens();
                ProgramProfile::setSignedIn(access, refresh);
            }
            Opt_System_AutoLogin = state == State::StalledFetchAtStart;
            // The start's splash shows where the main window is to appear right after it.
            Opt_System_DisableSplash = state != State::MainWindowAppears && state != State::SplashShown;
            ASSERT_TRUE(ProgramProfile::saveSettings(profile));
        }
        QProcessEnvironment env = ProgramProfile::environment(home.path(), !signedIn);
        ProgramProfile::withAccessibility(env);
        if (state != State::PastFileSizeLimit) {
            ASSERT_TRUE(ProgramProfile::start(program, env, TestUtil::binaryDir()));
            return;
        }
        // Files may grow to 16 KiB: the settings file (about 18 KiB) cannot be saved.
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start("bash", {"-c", "ulimit -f 16 && exec \"$0\"", TestUtil::binaryDir() + "/src/sorvane"});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Clicks the object named `name` where the screen shows it, as a user does.
    [[nodiscard]] bool click(AccessibilityBus& a11y, const QString& name) {
        Accessible object;
        QRect place;
        if (!TestUtil::waitUntil(
                [&] {
                    if (a11y.find(name, object)) place = a11y.extents(object);
                    return !place.isEmpty();
                },
                30000)) {
            ADD_FAILURE() << "\"" << name.toStdString() << "\" is not on the screen";
            return false;
        }
        return xdotool({"mousemove", QString::number(place.center().x()), QString::number(place.center().y()),
                        "click", "1"});
    }

    [[nodiscard]] bool waitForText(AccessibilityBus& a11y, const QString& text) {
        Accessible found;
        if (TestUtil::waitUntil([&] { return a11y.find(text, found); }, 30000)) return true;
        ADD_FAILURE() << "\"" << text.toStdString() << "\" never showed";
        return false;
    }

    int listRequests() { return fake.http().requests("GET", "/v2/users/@me/animelist").size(); }

    // Opens the main window's menu and picks its entry at `position` (from 1, with the keyboard:
    // the menu is a pop-up, outside the program's accessible windows).
    [[nodiscard]] bool pickMenuEntry(const QString& window, int position) {
        // The menu's button sits at the window's top left corner.
        if (!xdotool({"mousemove", "--window", window, "28", "28", "click", "1"})) return false;
        TestUtil::pumpEvents(1000);
        QStringList keys{"key", "--delay", "100"};
        for (int i = 0; i < position; ++i) keys << "Down";
        return xdotool(keys << "Return");
    }

    // Brings the program, whose main window has appeared, into `state`; false when it could not.
    [[nodiscard]] bool enter(State state, const QString& window, int listRequestsBefore) {
        AccessibilityBus a11y;
        switch (state) {
        case State::MainWindowAppears:
        case State::SplashShown:
        case State::PastFileSizeLimit:
            return true;
        case State::StalledFetch:
            if (!a11y.connect() || !click(a11y, "Sign in")) return false;
            [[fallthrough]];
        case State::StalledFetchAtStart:
            if (!TestUtil::waitUntil([&] { return listRequests() > listRequestsBefore; }, 30000)) {
                ADD_FAILURE() << "the list was never asked for";
                return false;
            }
            TestUtil::pumpEvents(2000);
            return program.state() == QProcess::Running;
        case State::MessageBox:
            return a11y.connect() && pickMenuEntry(window, 10) // "Send Twitter message"
                   && waitForText(a11y, "Twitter plugin is disabled. Turn it on under Menu (\u2261) > "
                                        "Enable/Disable Plugins > Twitter Updates.");
        case State::Prompt:
            return a11y.connect() && pickMenuEntry(window, 5) // "Manage Users"
                   && click(a11y, "New User") && waitForText(a11y, "Type a name for the new profile");
        case State::Wizard:
            return a11y.connect() && waitForText(a11y, "Setup Wizard ^ Sorvane");
        }
        return false;
    }

    struct Row {
        const char* name;
        State state;
        bool bySignal; // SIGTERM, else the window manager's close of the main window
    };

    // Each row: the program is brought into its state and quit; it must end within two seconds,
    // with code 0 and the exit save written, the question it had open acting on nothing.
    void quitEach(std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            quit(row);
            stop();
        }
    }

    void quit(const Row& row) {
        TestUtil::TempDir home;
        const int requestsBefore = listRequests();
        start(home, row.state);
        const QString window = row.state == State::SplashShown ? splashWindow() : mainWindow();
        ASSERT_FALSE(window.isEmpty()) << "no window appeared";
        ASSERT_TRUE(enter(row.state, window, requestsBefore));
        ASSERT_EQ(program.state(), QProcess::Running);

        const QDateTime quitAt = QDateTime::currentDateTime();
        if (row.bySignal)
            ::kill(pid_t(program.processId()), SIGTERM);
        else if (row.state == State::SplashShown)
            ASSERT_TRUE(sendDeleteWindow(window)); // the window manager closes no splash itself
        else
            QProcess::execute("wmctrl", {"-i", "-c", window});
        ASSERT_TRUE(TestUtil::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000))
            << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(TestUtil::readAll(profile + "Settings/Settings.xml").contains("Sorvane2"))
            << "no window placement saved";
        // The exit save is what a session's kill a few seconds after its SIGTERM would lose: it is
        // written within two seconds of the quit (past the file-size limit, only the placements
        // fit). The process's own teardown after it is not timed: a sanitizer build on a busy
        // machine may take longer over it than a user's build.
        const QString exitSave = profile + (row.state == State::PastFileSizeLimit ? "Settings/Settings.xml"
                                                                                  : "Settings/SettingsExtended.xml");
        const qint64 savedAfterMs = quitAt.msecsTo(QFileInfo(exitSave).lastModified());
        EXPECT_GE(savedAfterMs, 0) << "no exit save";
        // A quit sent to the splash waits for the start to end, as every quit during it does.
        if (row.state != State::SplashShown) EXPECT_LE(savedAfterMs, 2000) << "the quit was held";
        // A question that the quit ended acted on nothing: the profile stays, and the wizard that
        // was not saved comes back at the next start.
        EXPECT_EQ(TestUtil::readAll(home.path() + "/data/Sorvane 2/defuser"), "e2e\r\n");
        if (row.state == State::Wizard) {
            EXPECT_FALSE(TestUtil::readAll(profile + "Settings/PreInit").contains("System_WizardUsed=1"));
        }
        if (row.state == State::PastFileSizeLimit) tellsWhatWasNotSaved(home);
    }

    // The end past the file-size limit asked nothing; the next start (with room) tells once, in a
    // box of its own, what could not be saved and why.
    void tellsWhatWasNotSaved(const TestUtil::TempDir& home) {
        const QString note = profile + "Settings/LastExitNote";
        EXPECT_TRUE(TestUtil::readAll(note).contains("SettingsExtended.xml: File too large")) << TestUtil::readAll(note).toStdString();
        ASSERT_TRUE(ProgramProfile::start(program, ProgramProfile::environment(home.path(), true), TestUtil::binaryDir()));
        QString box;
        TestUtil::waitUntil(
            [&] {
                xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()), "--name",
                         "^Sorvane$"},
                        &box);
                return !box.isEmpty() || program.state() == QProcess::NotRunning;
            },
            60000);
        EXPECT_FALSE(box.isEmpty()) << "nothing told at the next start";
        EXPECT_FALSE(QFile::exists(note)) << "the note is told once";
        ::kill(pid_t(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(60000));
    }

    QString profile;
    FakeListService fake;
    QProcess program;
};

} // namespace

TEST_F(QuitE2E, AsTheMainWindowAppears) {
    quitEach({
        {"SIGTERM", State::MainWindowAppears, true},
        {"close", State::MainWindowAppears, false},
        {"close, past the file-size limit", State::PastFileSizeLimit, false},
    });
}

TEST_F(QuitE2E, DuringAStalledListFetch) {
    quitEach({
        {"Sign in, SIGTERM", State::StalledFetch, true},
        {"Sign in, close", State::StalledFetch, false},
        {"sign-in at start, SIGTERM", State::StalledFetchAtStart, true},
        {"sign-in at start, close", State::StalledFetchAtStart, false},
    });
}

TEST_F(QuitE2E, WithAQuestionOpen) {
    quitEach({
        {"message box, SIGTERM", State::MessageBox, true},
        {"message box, close", State::MessageBox, false},
        {"prompt, SIGTERM", State::Prompt, true},
        {"prompt, close", State::Prompt, false},
        {"setup wizard, SIGTERM", State::Wizard, true},
        {"setup wizard, close", State::Wizard, false},
    });
}

// The splash gets the close a task bar's close sends while the program starts: the program ends as
// the main window's close ends it. Repeated, as the close may be read at any moment of the start's
// end.
TEST_F(QuitE2E, CloseSentToTheSplash) {
    for (int i = 0; i < 5; ++i) quitEach({{"close of the splash", State::SplashShown, false}});
}

