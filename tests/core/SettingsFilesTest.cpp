// The small files of the settings store: pre-init flags, themes list, autostart entry and the
// shared window placement file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "platform/FileAssociation.h"
#include "platform/WholeFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

namespace {

// The permission bits of a file or folder.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        UserDir = dir.path() + "/Users/me/";
        ThemesFolder = dir.path() + "/Themes/";
        SetDefaults();
    }
    TestUtil::TempDir dir;
};

TEST_F(SettingsFiles, PreInitFlags) {
    bool joined = true, wizard = false;
    EXPECT_FALSE(ReadPreInit(joined, wizard));
    EXPECT_TRUE(joined);
    EXPECT_FALSE(wizard);

    WritePreInit();
    const QString file = SettingsFolder() + "PreInit";
    EXPECT_EQ(TestUtil::readAll(file), "System_JoinedClub=1\r\nSystem_WizardUsed=1\r\n");
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(SettingsFolder()), 0700);

    // Whole lines only, case ignored.
    dir.write("Users/me/Settings/PreInit", "system_joinedclub=1\nSystem_WizardUsed=1 \r\n");
    joined = false;
    wizard = true;
    EXPECT_TRUE(ReadPreInit(joined, wizard));
    EXPECT_TRUE(joined);
    EXPECT_FALSE(wizard);
}

TEST_F(SettingsFiles, ThemesListTakesExactlyTheThemeExtension) {
    for (const char* name : {"Blue.sorv2theme", "a b.sorv2theme", ".hidden.sorv2theme", "old.sorv2themeold",
                             "upper.SORV2THEME", "notes.txt"})
        dir.write(QString("Themes/") + name, "x");
    QDir().mkpath(ThemesFolder + "folder.sorv2theme");
    ThemesList = QStringList{"stale"};
    RefreshThemesList();
    QStringList names = ThemesList;
    names.sort();
    EXPECT_EQ(names, (QStringList{".hidden", "Blue", "a b"}));

    // Before the data folders are known there is no list (never the working folder's files).
    ThemesFolder.clear();
    const QString working = QDir::currentPath();
    QDir::setCurrent(dir.path() + "/Themes");
    RefreshThemesList();
    QDir::setCurrent(working);
    EXPECT_TRUE(ThemesList.isEmpty());
}

TEST_F(SettingsFiles, AutorunEntryFollowsTheOption) {
    Opt_System_StartUpWindows = true;
    SetAutorun();
    const QString entry = QString::fromUtf8(TestUtil::readAll(AutorunEntryPath()));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
    // The session starts only entries that pass the freedesktop rules.
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {AutorunEntryPath()});
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) is needed";
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAll().trimmed(), "");
    Opt_System_StartUpWindows = false;
    SetAutorun();
    EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));
    SetAutorun(); // nothing to remove
    EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));

    const QList<QPair<QString, QString>> quoting = {
        {"/opt/sorvane/sorvane", R"("/opt/sorvane/sorvane")"},
        {"/home/a b/x", R"("/home/a b/x")"},
        {R"(/x/"q"$`)", R"("/x/\\"q\\"\\$\\`")"},
        {R"(/x\y)", R"("/x\\\\y")"},
        {"/x/100%", R"("/x/100%%")"},
    };
    for (const auto& [program, quoted] : quoting)
        EXPECT_EQ(FileAssociation::quotedExecArgument(program), quoted) << program.toStdString();
}

TEST_F(SettingsFiles, WindowPlacementsShareOneFile) {
    QWidget settingsWindow, logsWindow, fresh;
    settingsWindow.setGeometry(10, 20, 300, 200);
    logsWindow.setGeometry(50, 60, 400, 250);
    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/SettingsWindow", &settingsWindow));
    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/LogsWindow", &logsWindow));
    ASSERT_TRUE(WindowPlacements::storeBool("Software/Sorvane2/Main", "FilterPanel", true));
    // Storing one window again keeps the others.
    settingsWindow.setGeometry(11, 21, 301, 201);
    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/SettingsWindow", &settingsWindow));

    ASSERT_TRUE(WindowPlacements::restore("Software/Sorvane2/LogsWindow", &fresh));
    EXPECT_EQ(fresh.geometry(), QRect(50, 60, 400, 250));
    ASSERT_TRUE(WindowPlacements::restore("Software/Sorvane2/SettingsWindow", &fresh));
    EXPECT_EQ(fresh.geometry(), QRect(11, 21, 301, 201));
    EXPECT_FALSE(WindowPlacements::restore("Software/Sorvane2/TorrentWindow", &fresh));
    EXPECT_TRUE(WindowPlacements::boolValue("Software/Sorvane2/Main", "FilterPanel", false));
    EXPECT_EQ(mode(SettingsFolder() + "Settings.xml"), 0600);

    const struct {
        const char* text;
        bool fallback;
        bool expected;
    } booleans[] = {{"TRUE", false, true}, {"yes", false, true}, {"Y", false, true},   {"FALSE", true, false},
                    {"no", true, false},   {"n", true, false},   {"maybe", true, true}, {"", false, false}};
    for (const auto& b : booleans) {
        WindowPlacements::storeValue("Software/Sorvane2/Main", "Flag", b.text);
        EXPECT_EQ(WindowPlacements::boolValue("Software/Sorvane2/Main", "Flag", b.fallback), b.expected) << b.text;
    }
}

// The exit stores every window's placement and control states: a store that changes nothing is
// not written (nor synced) again, one that changes anything is; a damaged file is always replaced.
TEST_F(SettingsFiles, PlacementFileIsRewrittenOnlyWhenAStoreChangesIt) {
    const QString file = SettingsFolder() + "Settings.xml";
    QWidget w;
    w.setGeometry(10, 20, 300, 200);
    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/Main", &w, {{"Split", "120"}, {"Filter", "TRUE"}}));
    EXPECT_EQ(WindowPlacements::value("Software/Sorvane2/Main", "Split"), "120");
    EXPECT_TRUE(WindowPlacements::boolValue("Software/Sorvane2/Main", "Filter", false));
    // A comment the writer never writes shows whether the file was written again.
    const QByteArray marked = TestUtil::readAll(file) + "<!-- as it was -->\n";
    dir.write("Users/me/Settings/Settings.xml", marked);

    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/Main", &w, {{"Split", "120"}}));
    ASSERT_TRUE(WindowPlacements::storeValue("Software/Sorvane2/Main", "Filter", "TRUE"));
    EXPECT_EQ(TestUtil::readAll(file), marked) << "unchanged entries were written again";

    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/Main", &w, {{"Split", "121"}}));
    EXPECT_FALSE(TestUtil::readAll(file).contains("as it was"));
    EXPECT_EQ(WindowPlacements::value("Software/Sorvane2/Main", "Split"), "121");
    EXPECT_TRUE(WindowPlacements::boolValue("Software/Sorvane2/Main", "Filter", false));
    QWidget fresh;
    ASSERT_TRUE(WindowPlacements::restore("Software/Sorvane2/Main", &fresh));
    EXPECT_EQ(fresh.geometry(), QRect(10, 20, 300, 200));

    // A file cut short reads as far as it goes; storing what it held still mends it.
    const QByteArray cut = "<Configuration><Entry path=\"x\"><Value name=\"Left\">5</Value></Entry>";
    dir.write("Users/me/Settings/Settings.xml", cut);
    ASSERT_TRUE(WindowPlacements::storeValue("x", "Left", "5"));
    EXPECT_NE(TestUtil::readAll(file), cut);
    EXPECT_EQ(WindowPlacements::value("x", "Left"), "5");
}

TEST_F(SettingsFiles, DamagedPlacementFileIsReplacedOnTheNextStore) {
    dir.write("Users/me/Settings/Settings.xml", "<Configuration><Entry path=\"x\"><Value name=");
    QWidget w, fresh;
    w.setGeometry(1, 2, 30, 40);
    EXPECT_FALSE(WindowPlacements::restore("Software/Sorvane2/BatchTags2", &fresh));
    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/BatchTags2", &w));
    ASSERT_TRUE(WindowPlacements::restore("Software/Sorvane2/BatchTags2", &fresh));
    EXPECT_EQ(fresh.geometry(), QRect(1, 2, 30, 40));
}

// Every write of this object's life is limited to `bytes` per file (a file-size limit fails
// writes past it for root too, as a full disk does); SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_ = nullptr;
};

TEST_F(SettingsFiles, DiskFullingMidSaveKeepsEveryOldFileAndSaysSoOnce) {
    const QByteArray settings = " <Main>\r\n   <Opt_System_UserBox>kept</Opt_System_UserBox>\r\n </Main>\r\n";
    const QByteArray bookmarks = "1;2;old bookmark\r\n";
    const QByteArray placements = "<Configuration><Entry path=\"x\"><Value name=\"Left\">5</Value></Entry></Configuration>";
    const QString folder = "Users/me/Settings/";
    dir.write(folder + "SettingsExtended.xml", settings);
    dir.write(folder + "PlgAnimeListBookmarks", bookmarks);
    dir.write(folder + "Settings.xml", placements);
    // Large enough to cross the limit part-way: a short write must not pass for a whole one.
    Opt_System_UserBox = QString(40000, 'u');
    PlgAnimeListBookmarks = QStringList(2000, "9;9;a new bookmark");

    ScriptedDialogs dialogs;
    bool saved = true, stored = true;
    {
        FileSizeLimit limit(4096);
        saved = SaveSettings(false, 0, true);
        stored = WindowPlacements::storeValue("x", "Top", QString(20000, '7'));
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(stored);
    EXPECT_EQ(dialogs.count(), 1) << dialogs.texts().toStdString();
    EXPECT_EQ(TestUtil::readAll(SettingsFolder() + "SettingsExtended.xml"), settings);
    EXPECT_EQ(TestUtil::readAll(SettingsFolder() + "PlgAnimeListBookmarks"), bookmarks);
    EXPECT_EQ(TestUtil::readAll(SettingsFolder() + "Settings.xml"), placements);
    // No temporary file is left beside them (the side lists' names hold no dot).
    for (const QString& name : QDir(SettingsFolder()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name == "Settings.xml" || name == "SettingsExtended.xml" || !name.contains('.')) << name.toStdString();
}

TEST_F(SettingsFiles, FileSizeSignalIgnoredMakesTheWriteFailInsteadOfEndingTheProcess) {
    const QString file = dir.write("old.txt", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WholeFile::ignoreFileSizeSignal();
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = WholeFile::write(file, QByteArray(100000, 'n'));
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TestUtil::readAll(file), "old");
}

TEST_F(SettingsFiles, UnreadableSettingsFileIsKeptAsideBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        bool isFolder;
    } cases[] = {
        {"cut short", [this](const QString&) { dir.write("Users/me/Settings/SettingsExtended.xml",
              " <Main>\r\n   <Sys_AccessToken>tok</Sys_AccessToken>\r\n   <Opt_Sys"); }, false},
        {"cut just after a section's end", [this](const QString&) { dir.write("Users/me/Settings/SettingsExtended.xml",
              " <Themes>\r\n   <ThemeStore>No Theme</ThemeStore>\r\n </Themes>\r\n <Main>\r\n"
              "   <Sys_AccessToken>tok</Sys_AccessToken>\r\n </Main>\r\n"); }, false},
        {"emptied", [this](const QString&) { dir.write("Users/me/Settings/SettingsExtended.xml", ""); }, false},
        {"no settings at all", [this](const QString&) { dir.write("Users/me/Settings/SettingsExtended.xml",
              QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16)); }, false},
        {"a folder in its place", [](const QString& path) { QDir().mkpath(path + "/inside"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(SettingsFolder()).removeRecursively();
        QDir().mkpath(SettingsFolder());
        const QString path = SettingsFolder() + "SettingsExtended.xml";
        c.make(path);
        const QByteArray before = c.isFolder ? QByteArray() : TestUtil::readAll(path);

        ScriptedDialogs dialogs;
        SetDefaults();
        LoadSettings();
        ASSERT_EQ(dialogs.count(), 1);
        const QStringList aside = QDir(SettingsFolder()).entryList({"SettingsExtended.xml.unreadable-*"},
                                                                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(aside.size(), 1) << QDir(SettingsFolder()).entryList().join(",").toStdString();
        EXPECT_TRUE(dialogs.texts().contains(aside[0])) << dialogs.texts().toStdString();
        if (c.isFolder)
            EXPECT_TRUE(QFileInfo::exists(SettingsFolder() + aside[0] + "/inside"));
        else
            EXPECT_EQ(TestUtil::readAll(SettingsFolder() + aside[0]), before);
        // The defaults are in use and the next save writes a whole new file.
        EXPECT_TRUE(Sys_AccessToken.isEmpty());
        EXPECT_TRUE(SaveSettings(false, 0, true));
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(dialogs.count(), 1);
    }
}

TEST_F(SettingsFiles, ReadableSettingsFileIsReadWithoutAWord) {
    // Sections may be missing in between (a hand edit); the file still ends with the last one.
    dir.write("Users/me/Settings/SettingsExtended.xml",
              " <Main>\r\n   <Opt_System_UserBox>someone</Opt_System_UserBox>\r\n </Main>\r\n"
              " <PlgTwitter>\r\n </PlgTwitter>");
    ScriptedDialogs dialogs;
    LoadSettings();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(Opt_System_UserBox, "someone");
    EXPECT_EQ(QDir(SettingsFolder()).entryList(QDir::Files), QStringList{"SettingsExtended.xml"});
}

} // namespace

// A profile file that is a symbolic link is replaced as itself: the file the link points to (a
// file of the user's elsewhere) keeps its content, whichever writer saves.
TEST_F(SettingsFiles, ALinkInTheProfileIsReplacedNotWrittenThrough) {
    const struct {
        const char* file;
        std::function<bool()> save;
    } writers[] = {
        {"SettingsExtended.xml", [] { return SaveSettings(false, 0, true); }},
        {"PlgAnimeListBookmarks", [] {
             PlgAnimeListBookmarks = QStringList{"1;2;a bookmark"};
             return SaveSettings(true, ListBookmarks, true);
         }},
        {"Settings.xml", [] { return WindowPlacements::storeValue("x", "Left", "5"); }},
        {"PreInit", [] {
             WritePreInit();
             return true;
         }},
    };
    QDir().mkpath(SettingsFolder());
    for (const auto& w : writers) {
        SCOPED_TRACE(w.file);
        const QString outside = dir.write(QString("elsewhere/") + w.file, "the user's own file");
        const QString path = SettingsFolder() + w.file;
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(outside, path));
        ScriptedDialogs dialogs;
        EXPECT_TRUE(w.save());
        EXPECT_EQ(TestUtil::readAll(outside), "the user's own file");
        const QFileInfo written(path);
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_NE(TestUtil::readAll(path), "the user's own file");
        EXPECT_EQ(mode(path), 0600);
        EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
    }
}

// A rewrite keeps the permission bits an existing file had, unless the writer names them.
TEST_F(SettingsFiles, RewriteKeepsTheExistingFilesPermissions) {
    const QString file = dir.write("shared.txt", "old");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(WholeFile::write(file, "new"));
    EXPECT_EQ(TestUtil::readAll(file), "new");
    EXPECT_EQ(mode(file), 0640);
}

namespace {
// What Qt says about files while the test runs (an empty name opened or removed).
QStringList& fileMessages() {
    static QStringList said;
    return said;
}
void recordFileMessages(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains(QLatin1String("file name"), Qt::CaseInsensitive)) fileMessages() << text;
}
} // namespace

// Without a profile folder (none chosen yet, or a relative one) the store reads and writes
// nothing: not a file appears in the folder the program was started in, and no failure is told.
TEST_F(SettingsFiles, WithoutAProfileFolderNothingIsWrittenWhereTheProgramStarted) {
    TestUtil::TempDir started;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    // Without a profile no file is opened at all: Qt is never asked to open an empty name.
    fileMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordFileMessages);
    for (const char* profile : {"", "Users/me/", "./"}) {
        SCOPED_TRACE(profile);
        UserDir = QString::fromLatin1(profile);
        EXPECT_TRUE(SettingsFolder().isEmpty());
        EXPECT_TRUE(ProfilePath(QStringLiteral("AnimeLog2.log")).isEmpty());
        ScriptedDialogs dialogs;
        LoadSettings();
        QWidget window;
        window.setGeometry(10, 20, 300, 200);
        EXPECT_FALSE(WindowPlacements::store("Software/Sorvane2/BatchTags2", &window));
        EXPECT_FALSE(WindowPlacements::restore("Software/Sorvane2/BatchTags2", &window));
        EXPECT_FALSE(SaveSettings(false, 0, true));
        EXPECT_FALSE(SaveSettingsFileNow());
        EXPECT_FALSE(WritePreInit());
        TakeExitNote();
        EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
        EXPECT_EQ(QDir(started.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(fileMessages(), QStringList());
    QDir::setCurrent(before);
}
