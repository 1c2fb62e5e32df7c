// The resource module built from resources/ and the maker's service addresses.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "support/TestUtil.h"

namespace {

// Where the build places the compiled module, under the test binary folder.
QString builtModule() { return TestUtil::binaryDir() + "/src/Resources.rcc"; }

class ResourceModule : public ::testing::Test {
protected:
    // Frees the module after every test, so a loaded module never carries into the next one.
    void TearDown() override { FreeResourceModule(); }
};

TEST_F(ResourceModule, NamedPicturesAreReadable) {
    ASSERT_TRUE(LoadResourceModule(builtModule()));
    // A successful load records the path it came from.
    EXPECT_EQ(ResourceDllPath, builtModule());
    const struct {
        const char* name;
        // Only pictures marked true are checked for an alpha channel; the others are not checked
        // to lack one.
        bool alpha;
    } pictures[] = {{"RUVIDIR", true},   {"TRAY", false},      {"SETTINGS", false}, {"SCHEDULE", false},
                    {"THUMBNOTAVAIL", false}, {"FOXYALPHA", true}, {"FOXYFULL", false},
                    {"LEGEND", false},  {"TWITTERPIN", true}};
    for (const auto& p : pictures) {
        QImage picture;
        ASSERT_TRUE(LoadGraphicFromResource(picture, p.name, true)) << p.name;
        EXPECT_FALSE(picture.isNull()) << p.name;
        if (p.alpha) {
            EXPECT_TRUE(picture.hasAlphaChannel()) << p.name;
        }
    }
    QImage untouched(3, 3, QImage::Format_RGB32);
    // A failed lookup must leave the target image as it was, here still 3 by 3.
    EXPECT_FALSE(LoadGraphicFromResource(untouched, "NOSUCHPICTURE", true));
    EXPECT_EQ(untouched.size(), QSize(3, 3));
}

TEST_F(ResourceModule, TwentySoundsAreMp3AndExtractToFiles) {
    ASSERT_TRUE(LoadResourceModule(builtModule()));
    const char* sounds[] = {"AUUU",  "AUUU2",  "IAAAHH", "URUSAI",     "URUSAI1",  "DAME",  "ERROR",
                            "ERROR2", "ERROR3", "ERROR4", "ERROR5",     "ERROR6",   "GOMENNASAI", "KOREDEII",
                            "MISC1", "MISC2",  "NANI",   "POIPOI",     "PYON",     "TAIHEN"};
    QSet<QByteArray> distinct;
    for (const char* name : sounds) {
        const QByteArray bytes = ResourceData(name);
        ASSERT_GT(bytes.size(), 4) << name;
        // An MPEG audio frame starts with eleven set bits.
        EXPECT_EQ(uchar(bytes[0]), 0xFF) << name;
        // The mask keeps the top three bits of the second byte: 0xFB & 0xE0 gives 0xE0 and passes,
        // 0x7B & 0xE0 gives 0x60 and fails.
        EXPECT_EQ(uchar(bytes[1]) & 0xE0, 0xE0) << name;
        distinct.insert(bytes);
    }
    // The set holds as many entries as there are names, so no two sounds share the same bytes.
    EXPECT_EQ(distinct.size(), int(std::size(sounds)));

    const QString file = ExtractResourceToTempFile("NANI");
    EXPECT_EQ(TestUtil::readAll(file), ResourceData("NANI"));
    QFile::remove(file);
    // An unknown name throws instead of returning an empty path.
    EXPECT_THROW(ExtractResourceToTempFile("NOSUCHSOUND"), std::runtime_error);
}

TEST_F(ResourceModule, MissingOrBrokenModuleIsNotLoaded) {
    TestUtil::TempDir dir;
    const QString broken = dir.write("Resources.rcc", "not a resource file");
    // A missing file, a missing folder and a file of plain text all fail the same way: no module
    // handle and empty data for a known name.
    for (const QString& path : {dir.file("Resources.rcc.missing"), dir.file("nofolder/Resources.rcc"), broken}) {
        EXPECT_FALSE(LoadResourceModule(path)) << path.toStdString();
        EXPECT_FALSE(ResourceDll);
        EXPECT_TRUE(ResourceData("TRAY").isEmpty());
    }
    // Unloading forgets the pictures.
    ASSERT_TRUE(LoadResourceModule(builtModule()));
    FreeResourceModule();
    EXPECT_TRUE(ResourceData("TRAY").isEmpty());
}

TEST(ServiceAddresses, MakerAddressesFollowTheOverrides) {
    qputenv("SORVANE_MAKER_URL", "http://127.0.0.1:8123/");
    qputenv("SORVANE_CLIENT_KEY", "api-sorvane-TEST");
    // With the override ending in a slash, the version address is that base followed by ver.
    EXPECT_EQ(ServiceAddresses::makerAddress(ServiceAddresses::VersionPath), "http://127.0.0.1:8123/ver");
    EXPECT_EQ(ServiceAddresses::makerHome(), "http://127.0.0.1:8123/");
    EXPECT_EQ(ServiceAddresses::clientKey(), "api-sorvane-TEST");
    EXPECT_TRUE(ServiceAddresses::hasMakerService());
    // Nobody runs a maker's host by default: without the override there is none, and no address
    // (nor Referer header) on it.
    for (const char* unset : {"", "  "}) {
        // An empty or blank override counts as no override, and makerHome then gives a null
        // string, not just an empty one.
        qputenv("SORVANE_MAKER_URL", unset);
        EXPECT_FALSE(ServiceAddresses::hasMakerService());
        EXPECT_TRUE(ServiceAddresses::makerAddress(ServiceAddresses::VersionPath).isEmpty());
        EXPECT_TRUE(ServiceAddresses::makerHome().toUtf8().isNull());
    }
    qunsetenv("SORVANE_MAKER_URL");
    qunsetenv("SORVANE_CLIENT_KEY");
    EXPECT_FALSE(ServiceAddresses::hasMakerService());
    // With no key override the key has the fixed prefix followed by 32 uppercase hex digits.
    EXPECT_TRUE(ServiceAddresses::clientKey().contains(QRegularExpression("^api-sorvane-[0-9A-F]{32}$")));
}

} // namespace
