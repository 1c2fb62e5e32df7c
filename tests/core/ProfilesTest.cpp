// The data root, the profile choice at start and the "Manage Users" window, on real folders.
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AppCore.h"
#include "core/SwitchUser.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

using TestUtil::readAll;

namespace {

// The fixture passes a portable executable name, so DataRoot lies inside the temporary folder;
// TearDown restores the title and clears the folder globals that other tests read.
class Profiles : public ::testing::Test {
protected:
    void SetUp() override {
        title = AppTitle;
        AppTitle = "Sorvane 2";
        InitDataFolders(dir.file("sorvaneportable"));
        root = dir.file("AppData/");
        ASSERT_EQ(DataRoot, root);
    }
    void TearDown() override {
        AppTitle = title;
        DataRoot.clear();
        UserDir.clear();
    }
    // Lists the profile folders under Users, sorted by name.
    QStringList users() const { return QDir(root + "Users").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

    TestUtil::TempDir dir;
    QString root;
    QString title;
};

} // namespace

TEST(DataFolders, PortableModeAndFreshAccount) {
    TestUtil::TempDir dir;
    const struct {
        const char* exe;
        bool portable;
    } cases[] = {{"sorvaneportable", true}, {"SorvanePortable.exe", true}, {"sorvane", false}, {"sorvaneportable2", false}};
    // A fresh account: not even the user's data folder exists yet.
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    // Pointing XDG_DATA_HOME at a path that does not exist yet makes InitDataFolders create the
    // whole chain of parent folders.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.file("fresh/.local/share")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        // Only a name that is exactly "sorvaneportable", apart from case and an .exe ending,
        // selects portable mode; a trailing 2 does not.
        InitDataFolders(dir.file(QString("bin/") + c.exe));
        EXPECT_EQ(IsPortable, c.portable);
        EXPECT_EQ(DataRoot, c.portable ? dir.file("bin/AppData/") : dir.file("fresh/.local/share/Sorvane 2/"));
        EXPECT_EQ(ThemesFolder, DataRoot + "Themes/");
        EXPECT_TRUE(CommonDataRoot.endsWith("/Sorvane 2/"));
        // Each data root must come with all five subfolders already created.
        for (const char* sub : {"Themes", "ThemeThumbs", "AnimePics", "MangaPics", "Users"}) EXPECT_TRUE(QFileInfo(DataRoot + sub).isDir()) << sub;
    }
    qputenv("XDG_DATA_HOME", savedHome);
    DataRoot.clear();
}

// Instances started together on a data root without its folders: each finds some folders made
// by another a moment before it creates them, and none of them reports an error.
TEST(DataFolders, InstancesStartingTogetherAllSucceed) {
    // Six processes per round and thirty rounds give many different timings in which two processes
    // try to create the same folder.
    constexpr int kInstances = 6;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        TestUtil::TempDir dir;
        // The pipe is a start gate: children block in read() until every write end is closed, and
        // then all of them see end-of-file together.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        QList<pid_t> children;
        for (int i = 0; i < kInstances; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(gate[1]);
                char c;
                // The loop retries only a failed read, such as one interrupted by a signal;
                // end-of-file returns 0 and releases the child.
                while (::read(gate[0], &c, 1) < 0) {} // all start at once, when the gate closes
                ScriptedDialogs dialogs;
                InitDataFolders(dir.file("sorvaneportable"));
                // _exit skips the test framework's teardown in the child, and any dialog shown,
                // such as an error report, turns into exit status 1.
                _exit(dialogs.count() == 0 ? 0 : 1);
            }
            children << child;
        }
        ::close(gate[0]);
        ::close(gate[1]);
        int failed = 0;
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            failed += WEXITSTATUS(status) != 0;
        }
        // All six children have to exit normally with status 0; a crash or a shown dialog fails
        // the round.
        ASSERT_EQ(failed, 0);
        for (const char* sub : {"Themes", "ThemeThumbs", "AnimePics", "MangaPics", "Users"})
            EXPECT_TRUE(QFileInfo(dir.file(QString("AppData/") + sub)).isDir()) << sub;
    }
    DataRoot.clear();
}

TEST_F(Profiles, StartStatesOfDefuser) {
    struct Case {
        const char* name;
        // A null defuser means no file at all, which is a different case from an empty file.
        const char* defuser;   // nullptr = no file
        const char* existing;  // a profile folder that exists, or nullptr
        bool asks;
        const char* prefilled;
    };
    const Case cases[] = {
        {"missing", nullptr, nullptr, true, ""},
        {"empty file", "", nullptr, true, ""},
        {"deleted folder", "bob\r\n", nullptr, true, "bob"},
        {"existing", "carol\r\n", "carol", false, ""},
        {"second line ignored", "carol\r\nbob\r\n", "carol", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root + "Users").removeRecursively();
        QDir().mkpath(root + "Users");
        QFile::remove(root + "defuser");
        if (c.defuser) dir.write("AppData/defuser", c.defuser);
        if (c.existing) QDir().mkpath(root + "Users/" + c.existing);
        AppTitle = "Sorvane 2";

        ScriptedDialogs dialogs;
        // When the prompt comes prefilled, the test accepts the prefilled name; otherwise it types
        // "alice".
        const QString typed = c.asks && QString(c.prefilled).isEmpty() ? "alice" : QString(c.prefilled);
        dialogs.answer(Dialogs::IdOk, typed);
        ASSERT_TRUE(ChooseUserProfile());
        const QString chosen = c.asks ? typed : QString(c.existing);
        EXPECT_EQ(dialogs.count(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(dialogs.asked()[0].title, "New Sorvane user profile");
            EXPECT_EQ(dialogs.asked()[0].value, c.prefilled);
            // The chosen name is saved to defuser followed by CRLF, so that the next start picks
            // the same profile.
            EXPECT_EQ(readAll(root + "defuser"), chosen.toUtf8() + "\r\n");
        }
        EXPECT_EQ(UserDir, root + "Users/" + chosen + "/");
        EXPECT_EQ(AppTitle, "Sorvane 2 [User: " + chosen + "]");
        struct stat st {};
        // stat() is used instead of QFileInfo so the permission bits can be checked exactly: the
        // Settings folder must be a directory with mode 0700.
        ASSERT_EQ(stat(QFile::encodeName(UserDir + "Settings").constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST_F(Profiles, CancelOrEmptyNameEndsTheStart) {
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Dialogs::IdCancel);
        EXPECT_FALSE(ChooseUserProfile());
        EXPECT_EQ(dialogs.count(), 1);
    }
    {
        ScriptedDialogs dialogs;
        // An accepted empty name is reported as an error, and the start still fails.
        dialogs.answer(Dialogs::IdOk, "");
        EXPECT_FALSE(ChooseUserProfile());
        EXPECT_TRUE(dialogs.texts().contains("Error creating user folders"));
    }
    EXPECT_TRUE(users().isEmpty());
}

TEST_F(Profiles, BadNamesAreRefusedAndAskedAgain) {
    ScriptedDialogs dialogs;
    // Each refused name costs two dialogs, the prompt and the refusal, so six names plus the final
    // prompt make 13.
    for (const char* bad : {"../../escape", "a/b", "..", ".", "back\\slash", "tab\there"}) {
        dialogs.answer(Dialogs::IdOk, bad);
        dialogs.answer(Dialogs::IdOk); // the refusal message
    }
    dialogs.answer(Dialogs::IdOk, "Good Name.2");
    ASSERT_TRUE(ChooseUserProfile());
    EXPECT_EQ(users(), QStringList{"Good Name.2"});
    // Apart from AppData, nothing was created in the temporary folder, and nothing was created
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"AppData"});
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../escape"));
    EXPECT_EQ(dialogs.count(), 13);
}

TEST_F(Profiles, ImportOfTheOlderLayoutDeletesOnlyVerifiedCopies) {
    dir.write("AppData/Settings/SettingsExtended.xml", "<settings/>");
    dir.write("AppData/Sounds/login.mp3", "mp3");
    dir.write("AppData/AnimeLog2.log", "log");
    dir.write("AppData/alist.xml", "list");
    dir.write("AppData/AnimeLogNotes.log", "notes");
    // The profile already holds notes of its own: that copy cannot be made, so the old file stays.
    dir.write("AppData/Users/dana/AnimeLogNotes.log", "other notes");
    // The saved name points to a folder that does not exist, so the prompt appears; the test
    // answers it with dana.
    dir.write("AppData/defuser", "dana-gone\r\n");
    ScriptedDialogs dialogs;
    dialogs.answer(Dialogs::IdOk, "dana");
    dialogs.answer(Dialogs::IdOk); // import? OK
    ASSERT_TRUE(ChooseUserProfile());
    const QString P = root + "Users/dana/";
    EXPECT_EQ(readAll(P + "Settings/SettingsExtended.xml"), "<settings/>");
    EXPECT_EQ(readAll(P + "Sounds/login.mp3"), "mp3");
    EXPECT_EQ(readAll(P + "AnimeLog2.log"), "log");
    EXPECT_EQ(readAll(P + "alist.xml"), "list");
    // The profile's own notes are not overwritten by the old copy.
    EXPECT_EQ(readAll(P + "AnimeLogNotes.log"), "other notes");
    for (const char* gone : {"Settings", "Sounds", "AnimeLog2.log", "alist.xml"}) EXPECT_FALSE(QFileInfo::exists(root + gone)) << gone;
    // The old notes file stays because its copy could not be made, while the verified copies above
    // were deleted from the root.
    EXPECT_EQ(readAll(root + "AnimeLogNotes.log"), "notes");
    EXPECT_TRUE(dialogs.texts().contains("Import error"));
    // The second dialog, after the name prompt, is the import question.
    EXPECT_TRUE(dialogs.asked()[1].text.contains("Settings from an older version were found. Import? (recommended)"));
}

TEST_F(Profiles, ManageUsersWindow) {
    QDir().mkpath(root + "Users/Anna");
    dir.write("AppData/Users/Ben/alist4.xml", "x");
    UserDir = root + "Users/Anna/";
    auto* dialog = new TSwitchUserDialog;
    EXPECT_EQ(dialog->windowTitle(), "Manage Users");
    // The current user is the last folder name in UserDir, and the combo box lists both profile
    // folders.
    EXPECT_EQ(dialog->Label2->text(), "Current User: Anna");
    ASSERT_EQ(dialog->ComboBox1->count(), 2);

    ScriptedDialogs dialogs;
    dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText("Anna"));
    // The active profile cannot be deleted; a message is shown and the folder stays.
    dialog->bDeleteClick();
    EXPECT_EQ(dialogs.texts(), "You cant delete the active profile.");
    EXPECT_TRUE(QFileInfo(root + "Users/Anna").isDir());

    // Another profile goes only when the question naming it is answered Yes.
    dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText("Ben"));
    // Neither No nor Cancel deletes the profile; only Yes does.
    for (const int reply : {int(Dialogs::IdNo), int(Dialogs::IdCancel)}) {
        dialogs.answer(reply);
        dialog->bDeleteClick();
        EXPECT_TRUE(QFileInfo::exists(root + "Users/Ben/alist4.xml")) << reply;
    }
    // Three dialogs so far: the refusal and the two delete questions; the second names the profile
    // in quotes and offers Yes and No.
    ASSERT_EQ(dialogs.count(), 3);
    EXPECT_TRUE(dialogs.asked()[1].text.contains("\"Ben\"")) << dialogs.asked()[1].text.toStdString();
    EXPECT_EQ(dialogs.asked()[1].buttons, Dialogs::YesNo);
    dialogs.answer(Dialogs::IdYes);
    dialog->bDeleteClick();
    EXPECT_EQ(users(), QStringList{"Anna"});
    EXPECT_EQ(dialog->ComboBox1->count(), 1);

    dialogs.answer(Dialogs::IdOk, "../x");
    // A refused name is not written to defuser.
    dialog->bNewClick();
    EXPECT_FALSE(QFileInfo::exists(root + "defuser"));

    dialog->bSwitchClick(); // closes and frees the window
    // Switching saves the selected profile, here the only one left, so the next start opens it.
    EXPECT_EQ(readAll(root + "defuser"), "Anna\r\n");
    EXPECT_TRUE(dialogs.texts().endsWith("Restart Sorvane to login with the new profile"));
    TestUtil::pumpEvents(20);
}

TEST_F(Profiles, NewUserWithAnEmptyNameAsksAgainAtTheNextStart) {
    QDir().mkpath(root + "Users/Anna");
    UserDir = root + "Users/Anna/";
    auto* dialog = new TSwitchUserDialog;
    ScriptedDialogs dialogs;
    dialogs.answer(Dialogs::IdOk, "");
    dialog->bNewClick();
    // An empty name is still saved, as a bare CRLF, so the next start finds an empty choice.
    EXPECT_EQ(readAll(root + "defuser"), "\r\n");
    TestUtil::pumpEvents(20);

    dialogs.answer(Dialogs::IdCancel);
    // An empty saved name makes the start ask again, as with an empty file; cancelling that prompt
    // ends the start.
    EXPECT_FALSE(ChooseUserProfile());
    EXPECT_EQ(dialogs.asked().last().kind, Dialogs::Request::Prompt);
}
