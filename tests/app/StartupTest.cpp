// The start-up sequence: decisions read from the settings file as raw text before the settings
// are loaded, and the real sequence run in this process on a fresh data root.
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ui/MangaPanels.h"

#include "core/SorvaneApplication.h"

#include "app/AppLogin.h"
#include "app/AppReactions.h"
#include "core/AppCore.h"
#include "core/InstanceControl.h"
#include "platform/InstanceGuard.h"
#include "platform/WholeFile.h"
#include "core/OnlineModule.h"
#include <QTimer>
#include "core/PluginsEngine.h"
#include "listservice/MALApiV3.h"
#include "playback/PluginRecognition.h"
#include "core/Settings.h"
#include "app/Sorvane.h"
#include "app/Splash.h"
#include "core/ServiceAddresses.h"
#include "platform/SystemTray.h"
#include "support/FakeNotificationServer.h"
#include "support/RecordingUrlOpener.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/PluginLogging.h"
#include "ui/PluginNotifications.h"
#include "ui/main.h"

TEST(StartupRaw, MultipleInstancesLine) {
    const struct {
        const char* text;
        bool allowed;
    } cases[] = {
        {" <Main>\r\n   <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>\r\n </Main>\r\n", true},
        {"   <OPT_SYSTEM_MULTIPLEINSTANCES>1</opt_system_multipleinstances>\n", true},
        {"   <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>", true}, // last line, no break
        {"    <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>\r\n", false}, // four blanks
        {"<Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>\r\n", false},
        {"\t<Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>\r\n", false},
        {"   <Opt_System_MultipleInstances>0</Opt_System_MultipleInstances>\r\n", false},
        {"   <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances> \r\n", false},
        {"", false},
    };
    TestUtil::TempDir dir;
    for (const auto& c : cases) {
        const QString f = dir.write("SettingsExtended.xml", c.text);
        EXPECT_EQ(RawMultipleInstancesAllowed(f), c.allowed) << c.text;
    }
    EXPECT_FALSE(RawMultipleInstancesAllowed(dir.file("missing.xml")));
}

TEST(StartupRaw, SplashShowsUnlessDisabled) {
    const struct {
        const char* text;
        bool show;
    } cases[] = {
        {" <Main>\r\n   <Opt_System_DisableSplash>1</Opt_System_DisableSplash>\r\n </Main>\r\n", false},
        {" <Main>\r\n   <Opt_System_DisableSplash>0</Opt_System_DisableSplash>\r\n </Main>\r\n", true},
        {" <Main>\r\n   <Opt_System_DisableSplash></Opt_System_DisableSplash>\r\n </Main>\r\n", true},
        {" <Main>\r\n   <Opt_System_AutoLogin>1</Opt_System_AutoLogin>\r\n </Main>\r\n", true},
        {" <Visual>\r\n   <Opt_System_DisableSplash>1</Opt_System_DisableSplash>\r\n </Visual>\r\n", true},
        // Two Main sections: the raw reading does not decide.
        {" <Main>\r\n   <Opt_System_DisableSplash>1</Opt_System_DisableSplash>\r\n </Main>\r\n <Main>\r\n </Main>\r\n", true},
        {"", true},
    };
    TestUtil::TempDir dir;
    for (const auto& c : cases) {
        const QString f = dir.write("SettingsExtended.xml", c.text);
        EXPECT_EQ(RawShowSplash(f), c.show) << c.text;
    }
    EXPECT_TRUE(RawShowSplash(dir.file("missing.xml")));
}

namespace {

// Runs the real start-up sequence in this process on a fresh data root below the test's home,
// with every question answered by a script. The shut-down and the clean-up run at the end.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Sorvane 2/";
        QDir(dataRoot).removeRecursively();
        resources = TestUtil::binaryDir() + "/src/Resources.rcc";
        ASSERT_TRUE(QFile::exists(resources));
        oldSink = SystemTray::setBalloonSink([](const SystemTray::Balloon&) {});
        SetHaltHandler(throwHalt);
    }
    void TearDown() override {
        if (started) {
            AppShutdown();
            ProgramEnd();
        }
        SystemTray::setBalloonSink(oldSink);
        SetHaltHandler(nullptr);
        DataRoot.clear();
        UserDir.clear();
    }
    [[noreturn]] static void throwHalt(int code) { throw code; }

    bool start(const QString& resourceFile) {
        started = ProgramStart(resourceFile);
        return started;
    }

    QString dataRoot;
    QString resources;
    bool started = false;
    SystemTray::BalloonSink oldSink;
};

} // namespace

TEST_F(Startup, FreshDataRootAsksForAProfileAndCreatesItsFolders) {
    ScriptedDialogs dialogs({Dialogs::IdNo, {}});
    dialogs.answer(Dialogs::IdOk, "Alice");
    ASSERT_TRUE(start(resources)) << dialogs.texts().toStdString();
    ASSERT_EQ(dialogs.count(), 2) << dialogs.texts().toStdString();
    EXPECT_EQ(dialogs.asked()[0].kind, Dialogs::Request::Prompt);
    EXPECT_EQ(dialogs.asked()[0].title, "New Sorvane user profile");
    EXPECT_EQ(dialogs.asked()[1].text,
              "Please consider joining the Sorvane club in MAL. Click No if you are already there.");
    EXPECT_EQ(TestUtil::readAll(dataRoot + "Users/Alice/Settings/PreInit"),
              "System_JoinedClub=1\r\nSystem_WizardUsed=1\r\n");
    for (const char* sub : {"Themes", "ThemeThumbs", "AnimePics", "MangaPics", "Users/Alice/Settings"})
        EXPECT_TRUE(QFileInfo(dataRoot + sub).isDir()) << sub;
    EXPECT_TRUE(TestUtil::readAll(dataRoot + "defuser").startsWith("Alice"));
    EXPECT_EQ(UserDir, dataRoot + "Users/Alice/");
    EXPECT_FALSE(QFile::exists(dataRoot + "dummy")); // the write test cleans up after itself
    ASSERT_NE(SorvMain, nullptr);
    EXPECT_TRUE(SorvMain->isVisible());
    // The title carries the build's one version.
    EXPECT_TRUE(SorvMain->windowTitle().startsWith("Sorvane v" + ProgramVersion() + " - "));
    EXPECT_EQ(ProgramVersion(), QCoreApplication::applicationVersion().section('.', 0, 1));
    // The manga page's advanced filters start collapsed.
    ASSERT_NE(MangaPanelsPage, nullptr);
    EXPECT_FALSE(MangaPanelsPage->MCategoryPanel1->isChecked());
    EXPECT_TRUE(SorvMain->windowTitle().endsWith(" [User: Alice]")) << SorvMain->windowTitle().toStdString();
    EXPECT_TRUE(CoreInitialized);
    EXPECT_NE(MALApi, nullptr);
    // The typed codes and now playing exist before the engine's plug-ins; recognition is always
    // among them.
    EXPECT_TRUE(PlgCheatsLoaded);
    EXPECT_NE(PlgCheats, nullptr);
    EXPECT_TRUE(PlgNowPlayingLoaded);
    EXPECT_NE(PlgNowPlaying, nullptr);
    EXPECT_TRUE(PlgRecognitionLoaded);
    EXPECT_TRUE(PlgNotificationsLoaded);
    EXPECT_NE(PlgNotifications, nullptr);
    EXPECT_EQ(HintHidePause(), 5000);
    // The version check comes last, ten seconds after the start.
    ASSERT_NE(VersionChecker, nullptr);
    EXPECT_TRUE(VersionChecker->Timer->isActive());
    EXPECT_EQ(VersionChecker->Timer->interval(), VersionFirstCheckMs);
}

TEST_F(Startup, CancelledProfilePromptEndsWithoutCreatingAProfile) {
    ScriptedDialogs dialogs({Dialogs::IdCancel, {}});
    EXPECT_FALSE(start(resources));
    EXPECT_EQ(SorvMain, nullptr);
    EXPECT_TRUE(QDir(dataRoot + "Users").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(dataRoot + "defuser"));
}

TEST_F(Startup, MissingResourceFileEndsBeforeAnyWindowAndSavesNothing) {
    QDir().mkpath(dataRoot + "Users/Bob/Settings");
    TestUtil::TempDir scratch;
    QFile::copy(scratch.write("d", "Bob\r\n"), dataRoot + "defuser");
    const QByteArray stored = " <Main>\r\n   <Opt_System_UserBox>bob</Opt_System_UserBox>\r\n </Main>\r\n";
    const QString settings = dataRoot + "Users/Bob/Settings/SettingsExtended.xml";
    QFile::copy(scratch.write("s", stored), settings);
    const QDateTime written = QFileInfo(settings).lastModified();

    ScriptedDialogs dialogs;
    EXPECT_FALSE(start(scratch.file("nowhere/Resources.rcc")));
    EXPECT_EQ(dialogs.texts(),
              "Error: resource DLL not found. Try reinstalling Sorvane. Sorvane.exe must reside in the install folder.");
    EXPECT_EQ(SorvMain, nullptr);
    EXPECT_EQ(TestUtil::readAll(settings), stored);
    EXPECT_EQ(QFileInfo(settings).lastModified(), written);
    EXPECT_EQ(QDir(dataRoot + "Users/Bob/Settings").entryList(QDir::Files), QStringList({"SettingsExtended.xml"}));
}

TEST_F(Startup, SecondStartAsksNothingAndTheExitSavesEverything) {
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        dialogs.answer(Dialogs::IdOk, "Carol");
        ASSERT_TRUE(start(resources));
        SorvMain->setGeometry(40, 50, 700, 400);
        Opt_System_UserBox = "carol_on_mal";
        AppShutdown();
        EXPECT_EQ(PlgCheats, nullptr);
        EXPECT_FALSE(PlgCheatsLoaded);
        EXPECT_EQ(PlgNowPlaying, nullptr);
        EXPECT_FALSE(PlgNowPlayingLoaded);
        EXPECT_EQ(PlgRecognition, nullptr);
        EXPECT_EQ(PlgNotifications, nullptr);
        EXPECT_FALSE(PlgNotificationsLoaded);
        EXPECT_EQ(VersionChecker, nullptr);
        ProgramEnd();
        started = false;
    }
    const QString settings = dataRoot + "Users/Carol/Settings/";
    EXPECT_TRUE(TestUtil::readAll(settings + "SettingsExtended.xml").contains("<Opt_System_UserBox>carol_on_mal<"));
    EXPECT_TRUE(QFile::exists(settings + "Settings.xml"));

    ScriptedDialogs dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString(); // no profile prompt, no club question
    EXPECT_EQ(Opt_System_UserBox, "carol_on_mal");
    EXPECT_EQ(SorvMain->size(), QSize(700, 400));
}

TEST_F(Startup, SessionSaveThenQuitSavesOnceAndACancelledLogoutStillSavesAtExit) {
    ScriptedDialogs dialogs({Dialogs::IdNo, {}});
    dialogs.answer(Dialogs::IdOk, "Dave");
    ASSERT_TRUE(start(resources));
    const QString file = dataRoot + "Users/Dave/Settings/SettingsExtended.xml";

    // The logout is cancelled after the save: the next ordinary exit saves again.
    Opt_System_UserBox = "before query";
    SessionSaveRequested();
    EXPECT_TRUE(TestUtil::readAll(file).contains(">before query<"));
    Opt_System_UserBox = "after cancelled logout";
    AppShutdown(); // the exit command
    ProgramEnd();
    started = false;
    EXPECT_TRUE(TestUtil::readAll(file).contains(">after cancelled logout<"));

    // The quit follows the save: the loop ends from outside and the settings saved for the
    // session are not written a second time.
    ASSERT_TRUE(start(resources));
    SessionSaveRequested();
    QFile::remove(file);
    ProgramEnd(); // the shut-down runs here, as it does when the desktop ends the loop
    started = false;
    EXPECT_TRUE(ShuttingDown);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Startup, BalloonRequestsShowAndTheLogIsSavedWhenTheProgramEnds) {
    QList<SystemTray::Balloon> balloons;
    SystemTray::setBalloonSink([&balloons](const SystemTray::Balloon& b) { balloons << b; });
    ScriptedDialogs dialogs({Dialogs::IdNo, {}});
    dialogs.answer(Dialogs::IdOk, "Erin");
    ASSERT_TRUE(start(resources));
    balloons.clear();
    SendEvent(EvTrayNotify, 1, 1, 3500, "Anime add call failed", "Area 8", "btError");
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0].title, "Anime add call failed");
    EXPECT_EQ(balloons[0].kind, 3);

    TogglePlugin(PlugLogging);
    ASSERT_TRUE(PlgLoggingLoaded);
    SendEvent(EvEpisodeUpdated, 4711, 12, 0, "Area 8", "", "");
    AppShutdown(); // the exit command
    ProgramEnd();
    started = false;
    const QList<TPlgLogging::RLog> saved = ReadLogFile(dataRoot + "Users/Erin/AnimeLog2.log");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].Action, "Episode Updated");
    EXPECT_EQ(saved[0].AType, "Area 8");
}

TEST_F(Startup, NoQuestionIsEverCoveredByTheSplash) {
    // Every dialog of a first start (the profile prompt, the club question) finds the splash off
    // the screen; auto-login without a stored sign-in asks nothing (the status line says it).
    QStringList coveredAt;
    int asked = 0;
    const auto previous = Dialogs::setHandler([&](const Dialogs::Request& r) {
        ++asked;
        if (InitSplash && InitSplash->isVisible()) coveredAt << r.text;
        Dialogs::Reply reply;
        reply.answer = r.kind == Dialogs::Request::Prompt ? Dialogs::IdOk : Dialogs::IdNo;
        reply.value = "Erin";
        return reply;
    });
    const QStringList savedParams = AppParams;
    AppParams = {"/autologin"};
    const bool ok = start(resources);
    AppParams = savedParams;
    Dialogs::setHandler(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(coveredAt.isEmpty()) << coveredAt.join("\n").toStdString();
}

TEST_F(Startup, DamagedPreInitAsksOnceAndIsRepaired) {
    QDir().mkpath(dataRoot + "Users/Fay/Settings");
    TestUtil::TempDir scratch;
    QFile::copy(scratch.write("d", "Fay\r\n"), dataRoot + "defuser");
    const QString preInit = dataRoot + "Users/Fay/Settings/PreInit";
    QFile::copy(scratch.write("p", "Syst\xE9m_Joi"), preInit);
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        ASSERT_TRUE(start(resources));
        EXPECT_EQ(dialogs.count(), 1) << dialogs.texts().toStdString();
        EXPECT_EQ(TestUtil::readAll(preInit), "System_JoinedClub=1\r\nSystem_WizardUsed=1\r\n");
        AppShutdown();
        ProgramEnd();
        started = false;
    }
    ScriptedDialogs dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
}

TEST_F(Startup, ClubInvitationOpensTheSameClubAsTheMenu) {
    RecordingUrlOpener opener;
    ScriptedDialogs dialogs({Dialogs::IdYes, {}});
    dialogs.answer(Dialogs::IdOk, "Gil");
    ASSERT_TRUE(start(resources));
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(QUrlQuery(opener.opened()[0]).queryItemValue("id"), QString::number(ServiceAddresses::MakerClubId));
}

TEST_F(Startup, InstancesStartingTogetherPassTheWriteTest) {
    // Each instance tests with a file of its own: another instance's test file, present or
    // being removed, changes nothing.
    DataRoot = dataRoot;
    QDir().mkpath(DataRoot);
    TestUtil::TempDir scratch;
    QFile::copy(scratch.write("x", ""), DataRoot + "dummy");
    QString error;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteTestPasses(error)) << error.toStdString();
    EXPECT_EQ(QDir(DataRoot).entryList(QDir::Files), QStringList{"dummy"});
}

// Two starts on a new data folder: the one holding the single-instance guard asks for the
// profile's name; the other asks nothing, brings the first to the front and ends.
TEST_F(Startup, OnANewDataFolderOnlyTheInstanceHoldingTheGuardAsksForTheProfile) {
    // The first instance: a small program around the guard, holding it until told to end.
    QProcess first;
    first.setProgram(TestUtil::binaryDir() + "/tests/sorvane_instance_probe");
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start();
    QByteArray said;
    const auto saw = [&](const QByteArray& line) {
        return TestUtil::waitUntil([&] {
            said += first.readAllStandardOutput();
            return said.split('\n').contains(line);
        }, 20000);
    };
    ASSERT_TRUE(saw("first"));
    ASSERT_TRUE(saw("stays"));
    {
        ScriptedDialogs dialogs({Dialogs::IdOk, "Late"});
        EXPECT_FALSE(start(resources));
        EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
        EXPECT_FALSE(QFile::exists(dataRoot + "defuser"));
        EXPECT_TRUE(QDir(dataRoot + "Users").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(InstanceMapping, nullptr) << "the guard is given back";
        EXPECT_TRUE(saw("raised"));
    }
    first.write("quit\n");
    ASSERT_TRUE(first.waitForFinished(20000));

    // Alone, the start asks, and keeps the guard it asked under.
    ScriptedDialogs dialogs({Dialogs::IdNo, {}});
    dialogs.answer(Dialogs::IdOk, "Alone");
    ASSERT_TRUE(start(resources)) << dialogs.texts().toStdString();
    EXPECT_EQ(dialogs.asked()[0].title, "New Sorvane user profile");
    ASSERT_NE(InstanceMapping, nullptr);
    EXPECT_TRUE(InstanceMapping->isFirst());
}

namespace {
// A save cut short: a child process writes `target` with the program's writer and gets `sig`
// (SIGKILL: killed; SIGSTOP: still running) while its temporary file stands beside the target.
// Returns the child and the temporary file's name; no child when every try finished first.
struct Interrupted {
    pid_t child = 0;
    QString temporary;
};
Interrupted interruptSave(const QString& target, int sig) {
    const QDir folder = QFileInfo(target).absoluteDir();
    // A fresh listing each time (a QDir keeps the one it made).
    const auto entries = [&] { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    for (int megabytes = 32; megabytes <= 256; megabytes *= 2) {
        const QStringList before = entries();
        const QByteArray bytes(qsizetype(megabytes) << 20, 'x');
        const pid_t child = ::fork();
        if (child == 0) {
            WholeFile::write(target, bytes);
            ::_exit(0);
        }
        // Caught once data reaches the temporary file: its writer has locked it by then.
        QString temporary;
        const auto writing = [&] { return !temporary.isEmpty() && QFileInfo(folder.filePath(temporary)).size() > 0; };
        for (int i = 0; i < 200000 && !writing(); ++i) {
            for (const QString& name : entries())
                if (!before.contains(name) && name != QFileInfo(target).fileName()) temporary = name;
            if (!writing()) ::usleep(50);
            if (::waitpid(child, nullptr, WNOHANG) == child) break;
        }
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, sig == SIGSTOP ? WUNTRACED : 0);
        const bool caught = !temporary.isEmpty() && QFile::exists(folder.filePath(temporary))
                            && (sig == SIGSTOP ? WIFSTOPPED(status) : WIFSIGNALED(status));
        if (caught) return {child, folder.filePath(temporary)};
        if (sig == SIGSTOP && WIFSTOPPED(status)) {
            ::kill(child, SIGCONT);
            ::waitpid(child, nullptr, 0);
        }
        QFile::remove(target);
    }
    return {};
}
} // namespace

// Saves killed half-way leave their temporary files; the next start removes them, and nothing
// else: neither the user's own files beside them nor the file another instance is writing.
TEST_F(Startup, AStartRemovesWhatInterruptedSavesLeftAndNothingElse) {
    const QString profile = dataRoot + "Users/Kim/";
    ASSERT_TRUE(QDir().mkpath(profile + "Settings"));
    ASSERT_TRUE(QDir().mkpath(dataRoot + "Themes"));
    TestUtil::TempDir scratch;
    ASSERT_TRUE(QFile::copy(scratch.write("defuser", "Kim\r\n"), dataRoot + "defuser"));
    const Interrupted killed[] = {interruptSave(profile + "alist4.xml", SIGKILL),
                                  interruptSave(profile + "Settings/SettingsExtended.xml", SIGKILL),
                                  interruptSave(dataRoot + "Themes/Mine.sorv2theme", SIGKILL)};
    for (const Interrupted& k : killed) ASSERT_NE(k.child, 0) << "no save could be caught half-way";
    const Interrupted running = interruptSave(profile + "mlist4.xml", SIGSTOP);
    ASSERT_NE(running.child, 0);
    struct Reap {
        pid_t child;
        ~Reap() {
            if (child == 0) return;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    } reap{running.child};
    const QStringList users = {"alist4.xml.bak", "alist4.xml.1", ".alist4.xml.mine.sorvane-tmp", "notes.sorvane-tmp"};
    for (const QString& name : users) ASSERT_TRUE(QFile::copy(scratch.write(name, "mine"), profile + name));

    ScriptedDialogs dialogs({Dialogs::IdNo, {}});
    const bool ok = start(resources);
    for (const Interrupted& k : killed) EXPECT_FALSE(QFile::exists(k.temporary)) << k.temporary.toStdString();
    EXPECT_TRUE(QFile::exists(running.temporary)) << "another instance is still writing it";
    for (const QString& name : users) EXPECT_EQ(TestUtil::readAll(profile + name), "mine") << name.toStdString();

    // The other writer goes on and ends its save.
    ::kill(running.child, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(running.child, &status, 0), running.child);
    reap.child = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(QFile::exists(running.temporary));
    EXPECT_GE(QFileInfo(profile + "mlist4.xml").size(), qint64(32) << 20);
    ASSERT_TRUE(ok) << dialogs.texts().toStdString();
}

TEST_F(Startup, StoredThemeIsLoadedAndItsPictureWindowLivesWithTheProgram) {
    QDir().mkpath(dataRoot + "Users/Erin/Settings");
    QDir().mkpath(dataRoot + "Themes");
    TestUtil::TempDir scratch;
    QFile::copy(scratch.write("d", "Erin\r\n"), dataRoot + "defuser");
    QFile::copy(scratch.write("p", "System_JoinedClub=1\r\nSystem_WizardUsed=1\r\n"), dataRoot + "Users/Erin/Settings/PreInit");
    QFile::copy(scratch.write("s", " <Themes>\r\n   <ThemeStore>Night</ThemeStore>\r\n </Themes>\r\n"
                                      " <PlgTwitter>\r\n </PlgTwitter>\r\n"),
                dataRoot + "Users/Erin/Settings/SettingsExtended.xml");
    ThemeDesign d;
    d.FileName = "Night";
    d.ThemeType = 1;
    d.IncludePictures[0] = true;
    d.Pictures[0] = QImage(50, 30, QImage::Format_ARGB32);
    d.Pictures[0].fill(Qt::darkBlue);
    QFile::copy(scratch.write("t", BuildThemeFile(d)), dataRoot + "Themes/Night.sorv2theme");

    ScriptedDialogs dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
    EXPECT_EQ(ThemeSet.name, "Night");
    EXPECT_EQ(ThemeStore, "Night");
    EXPECT_TRUE(SorvMain->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(SorvMain->size(), QSize(50, 30));
    ASSERT_TRUE(ThemeSet.fLayerWindow);
    EXPECT_TRUE(ThemeSet.fLayerWindow->isVisible()) << "shown with the main window";
    // The theme menu lists the installed theme.
    bool listed = false;
    for (QAction* a : SorvMain->hemes1->actions()) listed = listed || a->text() == "Night";
    EXPECT_TRUE(listed);

    const QPointer<TThemeAlphaWindow> layer = ThemeSet.fLayerWindow;
    AppShutdown();
    EXPECT_FALSE(layer) << "the shut-down frees the picture window";
    ProgramEnd();
    started = false;
    ThemeSet = CompleteThemeSet();
}

namespace {

int wizardRuns = 0;
QStringList playersSeenByWizard;

TEST_F(Startup, TheSetupWizardRunsUntilItIsSaved) {
    const auto old = FirstStartWizard;
    wizardRuns = 0;
    static bool saveIt = false;
    FirstStartWizard = [] {
        ++wizardRuns;
        // It runs once the core and the plug-ins stand, with the settings loaded.
        playersSeenByWizard = PlgRecognition ? QStringList{"recognition"} : QStringList{};
        if (saveIt) PlgRecognitionPlayers = {"24# MPV"};
        return saveIt;
    };
    // The first start's wizard is cancelled: the profile is not set up, and the main window says
    // that no player is watched.
    saveIt = false;
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        dialogs.answer(Dialogs::IdOk, "Erin");
        ASSERT_TRUE(start(resources));
        EXPECT_EQ(wizardRuns, 1);
        EXPECT_EQ(playersSeenByWizard, QStringList{"recognition"});
        EXPECT_EQ(SorvMain->StatusLab->text(), "Status: " + NoPlayerWatchedText());
        AppShutdown();
        ProgramEnd();
        started = false;
    }
    // It comes back at the next start (the club question does not), and is saved this time.
    saveIt = true;
    {
        ScriptedDialogs dialogs;
        ASSERT_TRUE(start(resources));
        EXPECT_EQ(wizardRuns, 2);
        EXPECT_NE(SorvMain->StatusLab->text(), "Status: " + NoPlayerWatchedText());
        AppShutdown();
        ProgramEnd();
        started = false;
    }
    ScriptedDialogs dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(wizardRuns, 2) << "a set-up profile is not asked again";
    EXPECT_EQ(PlgRecognitionPlayers, QStringList{"24# MPV"});
    FirstStartWizard = old;
}

} // namespace

namespace {

// A folder that refuses every change, as a folder made read-only does: its mode without write
// rights, or, for root (whom modes do not stop), the file system's immutable attribute. Its old
// state comes back when it goes. `frozen()` is false where neither works here.
class FrozenFolder {
public:
    explicit FrozenFolder(const QString& folder) : native_(QFile::encodeName(folder)) {
        if (geteuid() != 0) {
            struct stat st {};
            if (::stat(native_.constData(), &st) == 0 && ::chmod(native_.constData(), st.st_mode & 0555) == 0) {
                mode_ = st.st_mode & 07777;
                frozen_ = true;
            }
        } else if (const int fd = ::open(native_.constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                const int frozenFlags = flags | FS_IMMUTABLE_FL;
                frozen_ = ::ioctl(fd, FS_IOC_SETFLAGS, &frozenFlags) == 0;
            }
            ::close(fd);
        }
        // A change tried in it fails.
        const QByteArray probe = native_ + "/.frozen-probe";
        if (frozen_ && ::mkdir(probe.constData(), 0700) == 0) {
            ::rmdir(probe.constData());
            thaw();
        }
    }
    ~FrozenFolder() { thaw(); }
    FrozenFolder(const FrozenFolder&) = delete;
    FrozenFolder& operator=(const FrozenFolder&) = delete;

    bool frozen() const { return frozen_; }
    void thaw() {
        if (!frozen_) return;
        frozen_ = false;
        if (geteuid() != 0) {
            ::chmod(native_.constData(), mode_);
            return;
        }
        if (const int fd = ::open(native_.constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
    }

private:
    QByteArray native_;
    mode_t mode_ = 0700;
    bool frozen_ = false;
};

} // namespace

// A note that cannot be removed (its folder is still read-only) is told once, not at every start.
TEST_F(Startup, AToldNoteThatCannotBeRemovedIsNotToldAgain) {
    const QString settings = dataRoot + "Users/Sol/Settings/";
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        dialogs.answer(Dialogs::IdOk, "Sol");
        ASSERT_TRUE(start(resources));
        AppShutdown();
        ProgramEnd();
        started = false;
    }
    ASSERT_TRUE(WriteExitNote({"Failed to save settings: " + settings + "PlgAnimeListBookmarks: No space left on device"}));
    ASSERT_TRUE(QFile::exists(settings + "LastExitNote"));
    for (const char* run : {"told", "not told again"}) {
        SCOPED_TRACE(run);
        ScriptedDialogs dialogs;
        {
            FrozenFolder frozen(settings);
            if (!frozen.frozen()) GTEST_SKIP() << "no folder can be made read-only here";
            ASSERT_TRUE(start(resources));
        }
        // The end saves into the folder as usual: nothing new to tell.
        AppShutdown();
        ProgramEnd();
        started = false;
        EXPECT_EQ(dialogs.count(), qstrcmp(run, "told") == 0 ? 1 : 0) << dialogs.texts().toStdString();
        EXPECT_TRUE(QFile::exists(settings + "LastExitNote"));
    }
    // Once the folder takes changes again, the told note goes without a word.
    ScriptedDialogs dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
    EXPECT_FALSE(QFile::exists(settings + "LastExitNote"));
}

// A new profile's first start that could not keep its setup (the pre-init file was refused): the
// exit tries again, and the next start says why before the setup wizard comes back.
TEST_F(Startup, AFirstStartThatCouldNotBeKeptIsToldBeforeTheWizardComesBack) {
    const auto oldWizard = FirstStartWizard;
    const QString settings = dataRoot + "Users/Tam/Settings/";
    static int askedBeforeWizard = -1;
    static ScriptedDialogs* current = nullptr;
    static QString preInit;
    preInit = settings + "PreInit";
    FirstStartWizard = [] {
        askedBeforeWizard = current ? current->count() : -1;
        // The setup is saved, then the disk refuses the pre-init file (a folder stands in its way).
        QDir().mkpath(preInit);
        return true;
    };
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        dialogs.answer(Dialogs::IdOk, "Tam");
        current = &dialogs;
        ASSERT_TRUE(start(resources));
        AppShutdown();
        ProgramEnd();
        started = false;
    }
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        current = &dialogs;
        ASSERT_TRUE(start(resources));
        ASSERT_GE(dialogs.count(), 1) << "the wizard came back with no word why";
        const QString told = dialogs.asked()[0].text;
        EXPECT_TRUE(told.contains("could not save everything")) << told.toStdString();
        EXPECT_TRUE(told.contains(preInit)) << told.toStdString();
        EXPECT_EQ(askedBeforeWizard, 1) << "told after the wizard";
        // The disk takes the file again: the exit writes it.
        QDir(preInit).removeRecursively();
        AppShutdown();
        ProgramEnd();
        started = false;
    }
    askedBeforeWizard = -1;
    ScriptedDialogs dialogs;
    current = &dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(askedBeforeWizard, -1) << "the set-up profile was asked again";
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
    current = nullptr;
    FirstStartWizard = oldWizard;
}

// When no note can be written anywhere (every write fails), the desktop is told as the program
// ends, without waiting for anyone, and the next start has nothing more to say.
TEST_F(Startup, WhenNoNoteCanBeWrittenTheDesktopIsToldAtTheExit) {
    FakeNotificationServer server;
    if (!server.start()) GTEST_SKIP() << "no private session bus (run under dbus-run-session)";
    {
        ScriptedDialogs dialogs({Dialogs::IdNo, {}});
        dialogs.answer(Dialogs::IdOk, "Uma");
        ASSERT_TRUE(start(resources));
        Opt_System_UserBox = "changed in the session";
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit none = old;
        none.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
        const int asked = dialogs.count();
        AppShutdown();
        ProgramEnd();
        setrlimit(RLIMIT_FSIZE, &old);
        started = false;
        EXPECT_EQ(dialogs.count(), asked);
    }
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !server.received().isEmpty(); }));
    ASSERT_EQ(server.received().size(), 1);
    const FakeNotificationServer::Notify& n = server.received()[0];
    EXPECT_EQ(n.summary, "Sorvane could not save everything");
    EXPECT_TRUE(n.body.contains(dataRoot + "Users/Uma/Settings/SettingsExtended.xml")) << n.body.toStdString();
    EXPECT_EQ(n.timeoutMs, 0) << "it stays until it is read";
    ScriptedDialogs dialogs;
    ASSERT_TRUE(start(resources));
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
}

TEST_F(Startup, CloseSentToTheSplashIsTheProgramsClose) {
    // The splash bears the program's title beside the main window: a close that the window
    // manager sends it is obeyed as the main window's close, the tray setting included.
    const struct {
        const char* name;
        bool closeToTray;
        bool ends;
    } cases[] = {{"closing goes to the tray", true, false}, {"closing ends the program", false, true}};
    ScriptedDialogs dialogs({Dialogs::IdNo, {}});
    dialogs.answer(Dialogs::IdOk, "Dana");
    ASSERT_TRUE(start(resources));
    SystemTray::setAvailableOverride(1);
    SorvMain->show();
    for (const auto& c : cases) {
        Opt_System_CloseToTray = c.closeToTray;
        TInitSplash splash;
        splash.show();
        QCloseEvent close;
        QCoreApplication::sendEvent(&splash, &close);
        TestUtil::waitUntil([] { return ShuttingDown || !SorvMain->isVisible(); }, 5000);
        EXPECT_EQ(ShuttingDown, c.ends) << c.name;
        EXPECT_EQ(SorvMain->isVisible(), c.ends) << c.name << ": the tray takes the window, the end leaves it to the clean-up";
        SorvMain->show();
    }
    SystemTray::setAvailableOverride(-1);
}

// The exit save fails without asking anything, the settings file keeps what was saved before, and
// the next start tells once what could not be saved and why: when the disk fills during a session
// (here: files may not grow past 16 KiB, the settings file takes about 18; the note takes the
// reserve's room), and when the profile folder is made read-only while the program runs (the note
// goes outside the profile).
TEST_F(Startup, AnExitSaveThatFailsIsToldOnceAtTheNextStart) {
    // A fault made as the program ends; it lasts as long as what `make` returns (nothing: this
    // machine cannot make it).
    using Fault = std::shared_ptr<void>;
    const struct {
        const char* name; // the profile's
        std::function<Fault(const QString& profile)> make;
        const char* reason;
    } cases[] = {
        {"Hana", // a full disk
         [](const QString&) -> Fault {
             rlimit old{};
             if (getrlimit(RLIMIT_FSIZE, &old) != 0) return nullptr;
             rlimit full = old;
             full.rlim_cur = 16 * 1024;
             if (setrlimit(RLIMIT_FSIZE, &full) != 0) return nullptr;
             return Fault(new rlimit(old), [](void* o) {
                 setrlimit(RLIMIT_FSIZE, static_cast<rlimit*>(o));
                 delete static_cast<rlimit*>(o);
             });
         },
         ": File too large"},
        {"Rory", // a read-only profile folder
         [](const QString& profile) -> Fault {
             auto folders = std::make_shared<std::pair<FrozenFolder, FrozenFolder>>(profile + "Settings", profile);
             return folders->first.frozen() && folders->second.frozen() ? folders : nullptr;
         },
         ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A profile of its own, new (the club question comes).
        const QString profile = dataRoot + "Users/" + c.name + "/";
        const QString settings = profile + "Settings/";
        QDir().mkpath(settings);
        QFile defuser(dataRoot + "defuser");
        ASSERT_TRUE(defuser.open(QIODevice::WriteOnly) && defuser.write(QByteArray(c.name) + "\r\n") > 0);
        defuser.close();
        {
            ScriptedDialogs dialogs({Dialogs::IdNo, {}});
            ASSERT_TRUE(start(resources));
            EXPECT_EQ(QFileInfo(settings + "LastExitNote.reserve").size(), 8192);
            ASSERT_TRUE(SaveSettings(false, 0, true));
            Opt_System_UserBox = "changed in the session";
            const int asked = dialogs.count();
            const Fault fault = c.make(profile);
            if (!fault) {
                std::printf("the fault for %s cannot be made here: not tried\n", c.name);
                AppShutdown();
                ProgramEnd();
                started = false;
                continue;
            }
            AppShutdown();
            ProgramEnd();
            started = false;
            EXPECT_EQ(dialogs.count(), asked) << "the end asked something: " << dialogs.texts().toStdString();
        }
        EXPECT_FALSE(TestUtil::readAll(settings + "SettingsExtended.xml").contains("changed in the session"));
        EXPECT_TRUE(TestUtil::readAll(settings + "SettingsExtended.xml").contains("<Opt_System_UserBox>"));
        {
            ScriptedDialogs dialogs;
            ASSERT_TRUE(start(resources));
            ASSERT_EQ(dialogs.count(), 1) << dialogs.texts().toStdString();
            const QString told = dialogs.asked()[0].text;
            EXPECT_TRUE(told.contains("could not save everything")) << told.toStdString();
            EXPECT_TRUE(told.contains(settings + "SettingsExtended.xml" + c.reason)) << told.toStdString();
            EXPECT_FALSE(QFile::exists(settings + "LastExitNote"));
            EXPECT_EQ(QFileInfo(settings + "LastExitNote.reserve").size(), 8192) << "the reserve is made again";
            AppShutdown();
            ProgramEnd();
            started = false;
        }
        ScriptedDialogs dialogs;
        ASSERT_TRUE(start(resources));
        EXPECT_EQ(dialogs.count(), 0) << "told again: " << dialogs.texts().toStdString();
        AppShutdown();
        ProgramEnd();
        started = false;
    }
}

