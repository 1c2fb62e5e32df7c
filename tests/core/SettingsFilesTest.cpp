// The small files of the settings store: pre-init flags, themes list, autostart entry and the
// shared window placement file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "platform/FileAssociation.h"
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

    WritePreInitIfMissing();
    const QString file = SettingsFolder() + "PreInit";
    EXPECT_EQ(TestUtil::readAll(file), "System_JoinedClub=1\r\nSystem_WizardUsed=1\r\n");
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(SettingsFolder()), 0700);

    // Whole lines only, case ignored; an existing file is never rewritten.
    dir.write("Users/me/Settings/PreInit", "system_joinedclub=1\nSystem_WizardUsed=1 \r\n");
    WritePreInitIfMissing();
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

TEST_F(SettingsFiles, DamagedPlacementFileIsReplacedOnTheNextStore) {
    dir.write("Users/me/Settings/Settings.xml", "<Configuration><Entry path=\"x\"><Value name=");
    QWidget w, fresh;
    w.setGeometry(1, 2, 30, 40);
    EXPECT_FALSE(WindowPlacements::restore("Software/Sorvane2/BatchTags2", &fresh));
    ASSERT_TRUE(WindowPlacements::store("Software/Sorvane2/BatchTags2", &w));
    ASSERT_TRUE(WindowPlacements::restore("Software/Sorvane2/BatchTags2", &fresh));
    EXPECT_EQ(fresh.geometry(), QRect(1, 2, 30, 40));
}

} // namespace
