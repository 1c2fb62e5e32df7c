// The keyboard display: the menu page pixel for pixel, the start and its failures, the soft
// buttons from the display to the main window's actions, and the display link speaking
// g15daemon's protocol to a stand-in daemon on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include "core/AppCore.h"
#include "core/InstanceControl.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "platform/LcdBackend.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/LcdFont.h"
#include "plugins/g15stuff.h"
#include "plugins/lcdg15.h"
#include "support/CoreHarness.h"
#include "support/FakeG15Daemon.h"
#include "support/FakeLcdBackend.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestUtil.h"
#include "ui/XSettings.h"
#include "ui/main.h"

namespace {

// A frame as text: one line a row, "#" a lit pixel, "." a dark one.
QString frameAsText(const QByteArray& frame) {
    QString text;
    for (int y = 0; y < LcdBackend::Height; ++y) {
        for (int x = 0; x < LcdBackend::Width; ++x)
            text += frame[y * LcdBackend::Width + x] ? QLatin1Char('#') : QLatin1Char('.');
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray frameFromText(const QString& text) {
    QByteArray frame;
    for (const QChar c : text)
        if (c == QLatin1Char('#') || c == QLatin1Char('.')) frame += c == QLatin1Char('#') ? '\xff' : '\0';
    return frame;
}

class G15Display : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
        SecondInstance = false;
        G15PendingAction = 0;
    }
    void TearDown() override {
        if (G15Active) StopG15();
        SecondInstance = false;
        G15OpenSeasonBrowser = nullptr;
        FreeResourceModule();
    }

    CoreHarness core;
    FakeLcdBackend display;
};

TEST_F(G15Display, MenuPageIsTheGoldenFrame) {
    StartG15();
    ASSERT_TRUE(G15Active);
    ASSERT_TRUE(display.isOpen());
    EXPECT_EQ(display.foreground, QList<bool>{true});
    DrawG15MenuPage();
    // The start clears the display, then the page follows.
    ASSERT_EQ(display.frames.size(), 2);
    EXPECT_EQ(display.frames[0], QByteArray(LcdBackend::FrameBytes, '\0'));
    const QByteArray page = display.frames[1];
    ASSERT_EQ(page.size(), 6880);
    // Black and white only: nothing smoothed.
    for (const char b : page) ASSERT_TRUE(b == '\0' || b == '\xff');
    EXPECT_EQ(display.priorities[1], 0x80000000u | 128u);

    QFile golden(TestUtil::sourceDir() + "/tests/plugins/data/g15-menu-page.txt");
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = frameFromText(QString::fromLatin1(golden.readAll()));
    ASSERT_EQ(expected.size(), 6880);
    EXPECT_TRUE(page == expected) << "the page drawn:\n" << frameAsText(page).toStdString();
}

TEST_F(G15Display, StartFailuresLeaveTheDisplayStopped) {
    // No display answers: a balloon, nothing running.
    display.displayPresent = false;
    StartG15();
    EXPECT_FALSE(G15Active);
    EXPECT_EQ(G15Lcd, nullptr);
    ASSERT_EQ(core.balloons.size(), 1);
    EXPECT_EQ(core.balloons[0].title, "Failed to load G15 DLL");
    EXPECT_EQ(core.balloons[0].text, "G15 Init failed");
    EXPECT_EQ(core.balloons[0].kind, 3);
    DrawG15MenuPage();
    EXPECT_TRUE(display.frames.isEmpty());

    // A second instance leaves the display to the first one.
    display.displayPresent = true;
    SecondInstance = true;
    StartG15();
    EXPECT_FALSE(G15Active);
    EXPECT_EQ(display.opens, 1);

    // Starting twice keeps the one display.
    SecondInstance = false;
    StartG15();
    StartG15();
    EXPECT_EQ(display.opens, 2);
    StopG15();
    EXPECT_FALSE(display.isOpen());
    EXPECT_EQ(G15Lcd, nullptr);
    EXPECT_EQ(G15Timer, nullptr);
}

TEST_F(G15Display, PicturePixelsAreSentInverted) {
    QImage canvas(LcdBackend::Width, LcdBackend::Height, QImage::Format_Indexed8);
    canvas.fill(255);
    canvas.scanLine(0)[0] = 0;    // black: lit
    canvas.scanLine(42)[159] = 0; // the last pixel
    canvas.scanLine(5)[7] = 200;  // a grey keeps its inverted value
    const QByteArray frame = TLcdG15::FrameOf(canvas);
    ASSERT_EQ(frame.size(), 6880);
    EXPECT_EQ(uchar(frame[0]), 255);
    EXPECT_EQ(uchar(frame[6879]), 255);
    EXPECT_EQ(uchar(frame[5 * 160 + 7]), 55);
    EXPECT_EQ(frame.count('\0'), 6880 - 3);

    // Without an open display nothing is sent and the foreground request answers 0.
    TLcdG15 lcd;
    lcd.LcdCanvas = &canvas;
    lcd.SendToDisplay(128);
    lcd.ClearDisplay();
    EXPECT_EQ(lcd.SetAsLCDForegroundApp(1), 0);
    EXPECT_TRUE(display.frames.isEmpty());
}

TEST_F(G15Display, SoftButtonsPickTheActions) {
    StartG15();
    ASSERT_TRUE(G15Active);
    const struct {
        quint32 mask;
        int action; // 0: none
    } rows[] = {{1, 1}, {2, 2}, {4, 3}, {8, 4}, {0, 0}, {3, 0}, {16, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mask);
        G15PendingAction = 0;
        display.press(row.mask);
        // The press reaches the main window by a queued call, never inside the display's call.
        EXPECT_EQ(G15PendingAction, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(G15PendingAction, row.action);
        EXPECT_EQ(G15Timer->isActive(), row.action != 0);
        G15Timer->stop();
    }
}

TEST_F(G15Display, ActionsRunOnTheTimerTick) {
    RecordingUrlOpener urls;
    int seasonBrowserOpened = 0;
    G15OpenSeasonBrowser = [&] { ++seasonBrowserOpened; };
    StartG15();
    ASSERT_TRUE(G15Active);

    // 2: the IRC announcement of what plays.
    display.press(2);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !core.events(EvIrcSendRequest).isEmpty(); }));
    EXPECT_EQ(core.events(EvIrcSendRequest).first().v3, 1);
    EXPECT_FALSE(G15Timer->isActive());
    // 3: the season browser.
    display.press(4);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return seasonBrowserOpened == 1; }));
    // 4: the user's profile page.
    Opt_System_UserBox = QStringLiteral("some user");
    display.press(8);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !urls.opened().isEmpty(); }));
    EXPECT_EQ(urls.opened().first().path(), "/profile/some user");
    // The action stays stored: a stray tick runs it again.
    SorvMain->LcdMiscTimerTimer();
    EXPECT_EQ(urls.opened().size(), 2);
}

TEST_F(G15Display, StartWaitsForTheDisplayManager) {
    // The manager never runs: ten tries, then the start anyway.
    for (int i = 0; i < 10; ++i) SorvMain->InitG15();
    EXPECT_EQ(display.opens, 0);
    EXPECT_EQ(SorvMain->g15TimerTag, 10);
    EXPECT_TRUE(SorvMain->g15Timer->isActive());
    EXPECT_EQ(SorvMain->g15Timer->interval(), 500);
    SorvMain->InitG15();
    EXPECT_FALSE(SorvMain->g15Timer->isActive());
    EXPECT_TRUE(G15Active);
    EXPECT_EQ(display.frames.size(), 2); // cleared, then the menu page
    StopG15();

    // The manager runs: the first tick starts.
    SorvMain->g15TimerTag = 0;
    display.managerRunning = true;
    SorvMain->InitG15();
    EXPECT_TRUE(G15Active);
    EXPECT_EQ(SorvMain->g15TimerTag, 0);
}

TEST_F(G15Display, SettingsCheckBoxStartsAndStops) {
    ASSERT_TRUE(SettingsLinks.g15Switched);
    display.managerRunning = true;
    SettingsLinks.g15Switched(true);
    EXPECT_TRUE(SorvMain->g15Timer->isActive());
    ASSERT_TRUE(TestUtil::waitUntil([] { return G15Active; }));
    EXPECT_EQ(display.frames.size(), 2);
    SettingsLinks.g15Switched(false);
    EXPECT_FALSE(G15Active);
    EXPECT_FALSE(display.isOpen());
    // Off while nothing runs: nothing happens.
    SettingsLinks.g15Switched(false);
    EXPECT_EQ(display.opens, 1);
}

TEST(G15Manager, FoundUnderItsProcessName) {
    // A process whose kernel name is the daemon's.
    TestUtil::TempDir dir;
    const QString exe = dir.file("g15daemon");
    ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
    QProcess sleeper;
    sleeper.start(exe, {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_TRUE(TestUtil::waitUntil([] { return lcdManagerRunning(); }, 5000));
    EXPECT_FALSE(anyProcessNamed("g15daemo"));
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST(LcdFontTest, DrawsGlyphsOnTheirCell) {
    LcdFont font;
    ASSERT_TRUE(font.load("STARTFONT 2.1\nFONTBOUNDINGBOX 3 3 0 -1\nFONT_ASCENT 2\nFONT_DESCENT 1\n"
                          "STARTCHAR x\nENCODING 120\nDWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\n80\n40\nENDCHAR\nENDFONT\n"));
    EXPECT_EQ(font.height(), 3);
    EXPECT_EQ(font.textWidth("xx?"), 9); // a missing character takes the default advance
    QImage img(8, 4, QImage::Format_Indexed8);
    img.fill(9);
    font.drawText(img, 1, 1, "x", 0, 255);
    // The cell (3x3 from (1,1)) gets the background (2 = 255), the glyph (0) sits on the
    // baseline, the rest stays (9).
    const char* expected[] = {"99999999", "90229999", "92029999", "92229999"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const char c = expected[y][x];
            EXPECT_EQ(img.scanLine(y)[x], c == '9' ? 9 : c == '0' ? 0 : 255) << x << "," << y;
        }
    EXPECT_FALSE(LcdFont().load("STARTCHAR x\nENCODING 120\nBBX 2 2 0 0\nBITMAP\n80\nENDCHAR\n"));
}

// The display link against a stand-in daemon on a free port.
TEST(G15DaemonLink, SpeaksTheDaemonProtocol) {
    FakeG15Daemon daemon;
    ASSERT_TRUE(daemon.listening()) << daemon.error().toStdString();
    G15DaemonBackend link(daemon.port());
    QList<quint32> presses;
    link.onSoftButtons = [&](quint32 b) { presses << b; };
    ASSERT_TRUE(link.open("Sorvane 2"));
    EXPECT_TRUE(link.isOpen());

    QByteArray frame(6880, '\0');
    frame[0] = '\xff';
    frame[6879] = '\xff';
    link.sendFrame(frame, 128);
    link.sendFrame(QByteArray(100, '\xff'), 128); // not a frame: not sent
    ASSERT_TRUE(TestUtil::waitUntil([&] { return daemon.received().size() >= 4 + 6880; }));
    TestUtil::pumpEvents(50);
    EXPECT_EQ(daemon.received(), QByteArray("GBUF") + frame);

    // Key states: L2..L5 are the buttons; L1 is the daemon's; a wide word's zero half is a release.
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL2));
    daemon.send(FakeG15Daemon::keyState(0));
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL3 | G15DaemonBackend::KeyL1));
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL1));
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL4, true));
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL5).left(3));
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL5).mid(3));
    const QList<quint32> expected{1, 0, 2, 0, 4, 0, 8};
    EXPECT_TRUE(TestUtil::waitUntil([&] { return presses.size() >= expected.size(); }));
    EXPECT_EQ(presses, expected);

    link.close();
    EXPECT_FALSE(link.isOpen());
}

TEST(G15DaemonLink, OpensOnlyATalkingDaemon) {
    // Nothing listens: a port just freed.
    quint16 freePort;
    {
        FakeG15Daemon gone;
        ASSERT_TRUE(gone.listening());
        freePort = gone.port();
    }
    G15DaemonBackend nobody(freePort, 1000);
    EXPECT_FALSE(nobody.open("Sorvane 2"));

    // Something else on the port, or a silent peer.
    for (const QByteArray& greeting : {QByteArray("HTTP/1.1 400 Bad Request\r\n"), QByteArray()}) {
        SCOPED_TRACE(greeting.toStdString());
        FakeG15Daemon other(0, greeting);
        ASSERT_TRUE(other.listening());
        G15DaemonBackend link(other.port(), 500);
        EXPECT_FALSE(link.open("Sorvane 2"));
        EXPECT_FALSE(link.isOpen());
        TestUtil::pumpEvents(20);
        EXPECT_FALSE(other.received().contains("GBUF"));
    }
}

// The program's own start, on g15daemon's fixed port. Runs serially (the port is shared by
// every test run on the machine) and steps aside when something else holds the port.
TEST(G15FixedPort, StartReachesTheDaemon) {
    FakeG15Daemon daemon(G15DaemonBackend::DefaultPort);
    if (!daemon.listening())
        GTEST_SKIP() << "port 15550 is taken (a daemon or another test run): " << daemon.error().toStdString();
    ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
    CoreHarness core;
    RecordingUrlOpener urls;
    SecondInstance = false;
    StartG15();
    ASSERT_TRUE(G15Active);
    DrawG15MenuPage();
    const QByteArray page = TLcdG15::FrameOf(*G15Canvas);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return daemon.received().size() >= 4 + 2 * 6880; }));
    EXPECT_EQ(daemon.received(), QByteArray("GBUF") + QByteArray(6880, '\0') + page);
    EXPECT_GT(page.count('\xff'), 100);

    // L5: the profile page.
    daemon.send(FakeG15Daemon::keyState(G15DaemonBackend::KeyL5));
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !urls.opened().isEmpty(); }));
    EXPECT_EQ(G15PendingAction, 4);
    StopG15();
    // The link is closed: the daemon drops the screen.
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !daemon.send("x"); }));
    FreeResourceModule();
}

} // namespace
