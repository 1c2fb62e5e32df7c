// The files a desktop program brings beside itself and installs: the licence the about box opens,
// the reset tool that "Reset All" starts (run for real on a temporary home), and an install into
// a temporary prefix.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/RecordingUrlOpener.h"
#include "support/TestUtil.h"
#include "ui/AboutBox.h"

namespace {

// The licence in the source tree is the reference: the build's copy and the installed copy are
// compared with it byte for byte.
QByteArray licenceText() { return TestUtil::readAll(TestUtil::sourceDir() + "/LICENSE"); }

TEST(Licence, TheBuildPlacesItBesideTheProgramsWhereTheAboutBoxOpensIt) {
    const QByteArray licence = licenceText();
    ASSERT_TRUE(licence.startsWith("MIT License"));
    for (const char* notice : {"the Sorvane 2 authors", "CC BY 4.0", "bangumi-data", "Public domain font",
                               "GNU Lesser General Public License"})
        EXPECT_TRUE(licence.contains(notice)) << notice;
    // The build places license.txt under src in the binary folder.
    EXPECT_EQ(TestUtil::readAll(TestUtil::binaryDir() + "/src/license.txt"), licence);

    RecordingUrlOpener opener;
    // The about box's first button opens the licence through the recording opener. The result must
    // be a local file named license.txt with the same bytes.
    TAboutWindow* box = ShowAboutBox();
    box->Button1->click();
    box->close();
    ASSERT_EQ(opener.opened().size(), 1);
    const QUrl opened = opener.opened().first();
    ASSERT_TRUE(opened.isLocalFile());
    EXPECT_EQ(QFileInfo(opened.toLocalFile()).fileName(), "license.txt");
    EXPECT_EQ(TestUtil::readAll(opened.toLocalFile()), licence);
}

// The reset tool, copied with a stand-in for the program (a copy of "sleep" named "sorvane") into
// a folder of their own, on a home of its own.
class ResetTool : public ::testing::Test {
protected:
    // Builds prog with the tool and a copy of sleep named sorvane, so a process of that name can
    // run from the program's folder. HOME and XDG_DATA_HOME point into the temporary folder, so
    // the tool removes files only there.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(program()));
        ASSERT_TRUE(QFile::copy(TestUtil::binaryDir() + "/src/Sorv2RegistryFix", folder("prog/Sorv2RegistryFix")));
        const QString sleep = QStandardPaths::findExecutable("sleep");
        ASSERT_FALSE(sleep.isEmpty());
        ASSERT_TRUE(QFile::copy(sleep, folder("prog/sorvane")));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder("home"));
        env.insert("XDG_DATA_HOME", folder("home/.local/share"));
    }
    // Kills any process still running, so a failed assertion does not leave the tool waiting or
    // sleep running its 60 seconds.
    void TearDown() override {
        for (QProcess* p : {&tool, &running})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    QString folder(const QString& sub) const { return dir.path() + "/" + sub; }
    QString program() const { return folder("prog"); }
    QString data(const QString& sub) const { return folder("home/.local/share/Sorvane 2/" + sub); }
    // Writes a one-byte file. A fatal assertion in this void helper ends only the helper, not the
    // test.
    void put(const QString& sub) { ASSERT_FALSE(dir.write("home/.local/share/Sorvane 2/" + sub, "x").isEmpty()); }
    void startTool() {
        tool.setProcessEnvironment(env);
        tool.setProgram(folder("prog/Sorv2RegistryFix"));
        tool.start();
        // Waits up to 10 seconds for the tool to start.
        ASSERT_TRUE(tool.waitForStarted(10000));
    }

    TestUtil::TempDir dir;
    QProcessEnvironment env;
    QProcess tool;
    QProcess running;
};

TEST_F(ResetTool, WaitsForTheProgramThenRemovesEveryProfilesSettingsAndKeepsTheRest) {
    const QStringList settings = {
        "Users/Alice/Settings/SettingsExtended.xml", // the settings with the tokens and the password
        "Users/Alice/Settings/SettingsExtended.xml.unreadable-2026-01-02-030405",
        "Users/Alice/Settings/Settings.xml",
        "Users/Alice/Settings/PreInit",
        "Users/Alice/Settings/PlgAnimeListBookmarks",
        "Users/Alice/Settings/PlgTorrentsSubs",
        "Users/Bob/Settings/SettingsExtended.xml",
        "Users/Bob/Settings/PreInit",
        "Users/Settings/SettingsExtended.xml", // the profile with the empty name
    };
    const QStringList kept = {
        "Users/Alice/alist4.xml",    "Users/Alice/mlist4.xml",      "Users/Alice/AnimeLog2.log",
        "Users/Alice/Settings/mine.txt", "Users/Bob/Sounds/StartUp.mp3", "AnimePics/1_cover.jpg",
        "MangaPics/2_cover.jpg",     "defuser",                     "Themes/Night.sorv2theme",
    };
    for (const QString& f : settings + kept) put(f);

    // The program still runs: the tool waits and changes nothing.
    running.start(folder("prog/sorvane"), {"60"});
    // sleep runs for 60 seconds. Until it ends, the tool must still be going after 1.5 seconds,
    // with every settings file in place.
    ASSERT_TRUE(running.waitForStarted(10000));
    startTool();
    EXPECT_FALSE(tool.waitForFinished(1500));
    for (const QString& f : settings) EXPECT_TRUE(QFile::exists(data(f))) << f.toStdString();

    // Once it has ended, the settings go and everything else stays.
    running.kill();
    // After the kill the tool has up to 30 seconds to finish, and its error output is shown if it
    // does not.
    ASSERT_TRUE(running.waitForFinished(10000));
    ASSERT_TRUE(tool.waitForFinished(30000)) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const QString& f : settings) EXPECT_FALSE(QFile::exists(data(f))) << f.toStdString();
    for (const QString& f : kept) EXPECT_TRUE(QFile::exists(data(f))) << f.toStdString();
    // Bob's Settings folder is removed once emptied. Alice's stays because mine.txt is still in
    // it.
    EXPECT_FALSE(QFileInfo::exists(data("Users/Bob/Settings"))); // emptied, so removed
    EXPECT_TRUE(QFileInfo(data("Users/Alice/Settings")).isDir());
}

TEST_F(ResetTool, WithoutAnyProfileThereIsNothingToDo) {
    startTool();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    // With no data folder at all, the tool exits 0 and creates no "Sorvane 2" folder.
    EXPECT_FALSE(QFileInfo::exists(data("")));
}

TEST(Install, APrefixHoldsTheProgramItsToolsTheDesktopEntryAndTheIcon) {
    TestUtil::TempDir dir;
    // The blank in the prefix tests the quoting in the desktop entry.
    const QString prefix = dir.path() + "/with space";
    QProcess install;
    // cmake comes from SORVANE_CMAKE_COMMAND or from the PATH, and the install gets two minutes.
    install.start(qEnvironmentVariable("SORVANE_CMAKE_COMMAND", "cmake"),
                  {"--install", TestUtil::binaryDir(), "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    // The program and the tool live in libexec/sorvane2 and must be executable. The licence and
    // Resources.rcc must match the build's copies.
    const QString programDir = prefix + "/libexec/sorvane2";
    for (const char* f : {"sorvane", "Sorv2RegistryFix"})
        EXPECT_TRUE(QFileInfo(programDir + "/" + f).isExecutable()) << f;
    EXPECT_EQ(TestUtil::readAll(programDir + "/license.txt"), licenceText());
    EXPECT_EQ(TestUtil::readAll(programDir + "/Resources.rcc"),
              TestUtil::readAll(TestUtil::binaryDir() + "/src/Resources.rcc"));
    const QFileInfo link(prefix + "/bin/sorvane");
    // bin/sorvane must be a symbolic link that resolves to the installed program.
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(programDir + "/sorvane").canonicalFilePath());
    for (const char* size : {"48x48", "256x256"}) {
        const QImage icon(prefix + "/share/icons/hicolor/" + size + "/apps/sorvane2.png");
        // Each icon's loaded size must match the size named in its folder.
        EXPECT_EQ(QString("%1x%2").arg(icon.width()).arg(icon.height()), size);
    }

    // The desktop entry starts the installed program, quoted since its path has a blank.
    QSettings entry(prefix + "/share/applications/sorvane2.desktop", QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    EXPECT_EQ(entry.value("Type").toString(), "Application");
    EXPECT_EQ(entry.value("Name").toString(), "Sorvane 2");
    EXPECT_EQ(entry.value("Icon").toString(), "sorvane2");
    // TryExec holds the plain path, while the raw text must carry Exec with the path in double
    // quotes.
    EXPECT_EQ(entry.value("TryExec").toString(), programDir + "/sorvane");
    const QByteArray text = TestUtil::readAll(prefix + "/share/applications/sorvane2.desktop");
    EXPECT_TRUE(text.contains("\nExec=\"" + (programDir + "/sorvane").toUtf8() + "\"\n")) << text.toStdString();

    // Every installed desktop entry passes the desktop's own check (an unknown "Version" fails it).
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is not installed (scripts/setup-deps.sh)";
    // Walks every .desktop file under the prefix. The count must end above zero, so an install
    // without entries cannot pass.
    QDirIterator entries(prefix, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (entries.hasNext()) {
        const QString file = entries.next();
        QProcess validate;
        validate.start(validator, {file});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << file.toStdString() << ": " << validate.readAllStandardOutput().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
