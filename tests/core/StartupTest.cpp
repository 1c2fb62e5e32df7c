// Start-up decisions read from the settings file as raw text, before the settings are loaded.
#include <gtest/gtest.h>

#include "core/Sorvane.h"
#include "support/TestUtil.h"

// The cases fix the accepted line: exactly three blanks before the tag, a tag matched without
// regard to case, the value 1, and then only a line break or the file's end. Four blanks, no
// blanks, a tab, the value 0 or a blank after the closing tag all give false, as does an empty
// file.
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
        // Each case rewrites the same file in one temporary folder, so every reading sees only
        // that case's text.
        const QString f = dir.write("SettingsExtended.xml", c.text);
        EXPECT_EQ(RawMultipleInstancesAllowed(f), c.allowed) << c.text;
    }
    // A missing file means multiple instances are not allowed.
    EXPECT_FALSE(RawMultipleInstancesAllowed(dir.file("missing.xml")));
}

// The splash is hidden only when DisableSplash is 1 inside a single Main section. A 0 or empty
// value, another option, the tag under Visual, a second Main section or an empty file all leave it
// shown.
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
    // A missing file shows the splash, the opposite default from the multiple-instances reading.
    EXPECT_TRUE(RawShowSplash(dir.file("missing.xml")));
}
