// Registering the theme file type with the desktop: the files it writes, quoting of the
// program's path, and a second registration that changes nothing.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileAssociation.h"
#include "support/TestUtil.h"

using TestUtil::readAll;

namespace {
struct Stamp {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stamp(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
} // namespace

TEST(FileAssociation, ExecLineQuotesThePath) {
    EXPECT_EQ(FileAssociation::execLine("/usr/bin/sorvane"), "\"/usr/bin/sorvane\" %f");
    EXPECT_EQ(FileAssociation::execLine("/opt/My Apps/$x/so\"r`v\\e 100%"),
              "\"/opt/My Apps/\\\\$x/so\\\\\"r\\\\`v\\\\\\\\e 100%%\" %f");
}

TEST(FileAssociation, RegistersOnceAndTheSecondRunWritesNothing) {
    TestUtil::TempDir dir;
    const QString data = dir.file("data"), config = dir.file("config");
    dir.write("config/mimeapps.list", "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\nx-scheme-handler/http=browser.desktop\n");
    const QString exe = "/opt/Sorvane 2/sorvane";

    ASSERT_TRUE(FileAssociation::registerFileType("sorv2theme", exe, data, config));
    const QString package = data + "/mime/packages/sorvane2-sorv2theme.xml";
    const QString desktop = data + "/applications/sorvane2-sorv2theme.desktop";
    const QString list = config + "/mimeapps.list";
    EXPECT_TRUE(readAll(package).contains("<glob pattern=\"*.sorv2theme\"/>"));
    EXPECT_TRUE(readAll(desktop).contains("Exec=\"/opt/Sorvane 2/sorvane\" %f\n"));
    EXPECT_TRUE(readAll(desktop).contains("MimeType=application/x-sorv2theme;\n"));
    EXPECT_EQ(readAll(list), "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\nx-scheme-handler/http=browser.desktop\n"
                             "application/x-sorv2theme=sorvane2-sorv2theme.desktop\n");

    const Stamp before[] = {stamp(package), stamp(desktop), stamp(list)};
    EXPECT_FALSE(FileAssociation::registerFileType("sorv2theme", exe, data, config));
    const Stamp after[] = {stamp(package), stamp(desktop), stamp(list)};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(before[i] == after[i]) << i;

    // Another program path rewrites only the desktop entry.
    EXPECT_TRUE(FileAssociation::registerFileType("sorv2theme", "/usr/bin/sorvane", data, config));
    EXPECT_TRUE(stamp(package) == before[0]);
    EXPECT_TRUE(readAll(desktop).contains("Exec=\"/usr/bin/sorvane\" %f\n"));
}

TEST(FileAssociation, TheDesktopDatabaseLearnsTheType) {
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty()) GTEST_SKIP() << "shared-mime-info not installed";
    TestUtil::TempDir dir;
    ASSERT_TRUE(FileAssociation::registerFileType("sorv2theme", "/usr/bin/sorvane", dir.file("data"), dir.file("config")));
    EXPECT_TRUE(TestUtil::waitUntil([&] { return QFileInfo::exists(dir.file("data/mime/application/x-sorv2theme.xml")); }, 20000));
}

// A desktop file the program only edits (mimeapps.list) that is a symbolic link into the user's
// dotfiles is changed where the links lead, and stays a link; the program's own files are
// replaced as themselves, and what their links pointed to is left alone.
TEST(FileAssociation, ASharedFileIsChangedWhereItsLinkPointsAndOwnFilesAreReplaced) {
    TestUtil::TempDir dir;
    const QString data = dir.file("data"), config = dir.file("config");
    const QByteArray shared = "[Default Applications]\nx-scheme-handler/http=browser.desktop\n";
    dir.write("dotfiles/mimeapps.list", shared);
    dir.write("dotfiles/old.desktop", "[Desktop Entry]\nName=kept\n");
    ASSERT_TRUE(QDir().mkpath(config + "/links"));
    ASSERT_TRUE(QDir().mkpath(data + "/applications"));
    // Two links in a row, the second one relative.
    ASSERT_TRUE(QFile::link(dir.file("dotfiles/mimeapps.list"), config + "/links/mimeapps.list"));
    ASSERT_EQ(::symlink("links/mimeapps.list", QFile::encodeName(config + "/mimeapps.list").constData()), 0);
    const QString ownEntry = data + "/applications/sorvane2-sorv2theme.desktop";
    ASSERT_TRUE(QFile::link(dir.file("dotfiles/old.desktop"), ownEntry));

    ASSERT_TRUE(FileAssociation::registerFileType("sorv2theme", "/usr/bin/sorvane", data, config));
    EXPECT_TRUE(QFileInfo(config + "/mimeapps.list").isSymLink());
    EXPECT_TRUE(QFileInfo(config + "/links/mimeapps.list").isSymLink());
    EXPECT_EQ(readAll(dir.file("dotfiles/mimeapps.list")),
              shared + "application/x-sorv2theme=sorvane2-sorv2theme.desktop\n");
    EXPECT_FALSE(QFileInfo(ownEntry).isSymLink());
    EXPECT_TRUE(readAll(ownEntry).contains("Exec=\"/usr/bin/sorvane\" %f\n"));
    EXPECT_EQ(readAll(dir.file("dotfiles/old.desktop")), "[Desktop Entry]\nName=kept\n");

    // A loop of links is not followed: the name given is replaced.
    TestUtil::TempDir loop;
    ASSERT_EQ(::symlink("b", QFile::encodeName(loop.file("a")).constData()), 0);
    ASSERT_EQ(::symlink("a", QFile::encodeName(loop.file("b")).constData()), 0);
    EXPECT_EQ(FileAssociation::sharedFileTarget(loop.file("a")), loop.file("a"));
}
