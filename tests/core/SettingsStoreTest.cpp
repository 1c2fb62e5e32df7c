// Loading and saving SettingsExtended.xml and its side lists.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <climits>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

namespace {

// Each test gets its own temporary folder, and UserDir points into it; the tests rely on
// SettingsFolder() resolving to the Settings folder under it, the same path load() writes to.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        UserDir = dir.path() + "/Users/me/";
        SetDefaults();
    }
    // The settings are globals shared by every test, so they are reset here to keep one test's
    // values from leaking into the next.
    void TearDown() override { SetDefaults(); }

    QString settingsFile() const { return SettingsFolder() + "SettingsExtended.xml"; }
    // The checked-in file holds the exact bytes a save of the defaults must produce; LoadingRules
    // also uses it as the text each case edits.
    QByteArray golden() const { return TestUtil::readAll(TestUtil::sourceDir() + "/tests/core/data/SettingsDefaults.xml"); }
    // Writes a settings file and loads it over the defaults.
    void load(const QByteArray& text) {
        dir.write("Users/me/Settings/SettingsExtended.xml", text);
        // Resetting first means a key the text leaves out shows what the loader does with a
        // missing key, not a value left over from the previous case.
        SetDefaults();
        LoadSettings();
    }
    TestUtil::TempDir dir;
};

TEST_F(SettingsStore, DefaultsAreWrittenExactly) {
    // The arguments are onlyList, listId and force, as the Case fields further down name them;
    // here every file is written and the save is forced.
    ASSERT_TRUE(SaveSettings(false, 0, true));
    // Section order, indentation, CR LF line ends, no declaration and no root element.
    EXPECT_EQ(TestUtil::readAll(settingsFile()), golden());
    // Each side list is saved to its own file, named after the list, beside the main file, even
    // when the list is empty.
    for (const char* list : {"PlgAnimeListBookmarks", "PlgPlayNextRootFolders", "PlgPlayNextFolders",
                             "PlgRecognitionPlayers", "PlgTorrentsSubs", "PlgTorrentsDownloaded",
                             "PlgTorrentsGlobalDiscardStorage"})
        EXPECT_TRUE(QFileInfo(SettingsFolder() + list).isFile()) << list;
}

// Gives every key a value that differs from its default, by type and position in the table.
void setEdgeValues(bool empty) {
    // i counts every table row, sections included, and chooses which edge value a key gets: at
    // position 4 an int key gets INT_MAX (4 % 3 == 1), a 64-bit key LLONG_MAX and a Boolean true.
    int i = 0;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k, ++i) {
        // A row has at most one of the four value pointers set; a row with none is skipped.
        if (k->str)
            *k->str = empty ? QString() : QString(" %1 <b>&amp; \"q\" \u00E9\u00AB\u263A\u0003 %2 ").arg(k->name).arg(i);
        else if (k->i32)
            *k->i32 = empty ? 0 : (i % 3 == 0 ? INT_MIN : i % 3 == 1 ? INT_MAX : -i);
        else if (k->i64)
            *k->i64 = empty ? 0 : (i % 2 ? LLONG_MAX : LLONG_MIN + 1);
        else if (k->b)
            *k->b = empty ? false : i % 2;
    }
}

// Every key's value as text, in table order.
QStringList snapshot() {
    // Each entry is "name=value", so a failing comparison names the key along with the value.
    QStringList values;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        if (k->str)
            values << QString(k->name) + "=" + *k->str;
        else if (k->i32)
            values << QString(k->name) + "=" + QString::number(*k->i32);
        else if (k->i64)
            values << QString(k->name) + "=" + QString::number(*k->i64);
        else if (k->b)
            values << QString(k->name) + "=" + QString::number(*k->b);
    }
    return values;
}

TEST_F(SettingsStore, EveryKeyRoundTrips) {
    // Two passes: first values that stress escaping and integer range, then empty strings, zeros
    // and false.
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty values" : "edge values");
        setEdgeValues(empty);
        // Without this the password is saved empty, as the credentials test shows, and it would
        // not read back.
        Opt_System_SavePassword = true;
        const QStringList bookmarks = {"12|3", empty ? "" : "\u00E9 x", "last"};
        PlgAnimeListBookmarks = bookmarks;
        ASSERT_TRUE(SaveSettings(false, 0, true));
        // This runs after the save but before the snapshot: only the expected value changes,
        // because a stored 0 loads as 5. Only the empty pass hits this, since the edge pass never
        // gives this key 0.
        if (Opt_System_ScrollTypeLines == 0)
            Opt_System_ScrollTypeLines = 5; // a stored 0 reads as 5
        const QStringList saved = snapshot();

        // Resetting first means every value in the second snapshot had to come from the file.
        SetDefaults();
        LoadSettings();
        const QStringList loaded = snapshot();
        ASSERT_EQ(loaded.size(), saved.size());
        // Comparing as std::string makes gtest print both texts when they differ.
        for (int i = 0; i < saved.size(); ++i)
            EXPECT_EQ(loaded[i].toStdString(), saved[i].toStdString());
        // The snapshot covers only table keys, so the side list is checked on its own; in the
        // empty pass its middle entry "" shows that a blank line stays an entry.
        EXPECT_EQ(PlgAnimeListBookmarks, bookmarks);
    }
}

TEST_F(SettingsStore, LoadingRules) {
    const QByteArray base = golden();
    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> edit;
        std::function<void()> check;
    };
    // drop deletes a whole line with its CR LF; set replaces a value only where the key currently
    // holds exactly `from`.
    auto drop = [](const char* line) {
        return [line](QByteArray t) { return t.replace(QByteArray(line) + "\r\n", ""); };
    };
    auto set = [](const char* key, const char* from, const char* to) {
        return [=](QByteArray t) {
            return t.replace(QByteArray("<") + key + ">" + from + "</", QByteArray("<") + key + ">" + to + "</");
        };
    };
    const Case cases[] = {
        {"missing section keeps its defaults",
         [](QByteArray t) {
             // The removal spans from the section's opening line to the end of its closing line: "
             // </PlgSounds>\r\n" is 15 bytes, hence b - a + 15.
             const int a = t.indexOf(" <PlgSounds>"), b = t.indexOf(" </PlgSounds>\r\n");
             return t.remove(a, b - a + 15).replace("<Opt_System_UseW7Taskbar>1<", "<Opt_System_UseW7Taskbar>0<");
         },
         [] {
             // These two keys keep their defaults because their section is gone, while the taskbar
             // key flipped to 0 above shows that the rest of the file was still read.
             EXPECT_EQ(PlgOpt_Sounds_SoundVolume, 7500);
             EXPECT_EQ(PlgOpt_Sounds_FileNotFound, 6);
             EXPECT_FALSE(Opt_System_UseW7Taskbar);
         }},
        {"missing string key reads empty", drop("   <Sys_Language>English</Sys_Language>"),
         [] { EXPECT_EQ(Sys_Language, ""); }},
        {"missing integer key reads 0", drop("   <PlugPanelAnimeList>1</PlugPanelAnimeList>"),
         [] { EXPECT_EQ(PlugPanelAnimeList, 0); }},
        {"missing scroll lines read 5", drop("   <Opt_System_ScrollTypeLines>5</Opt_System_ScrollTypeLines>"),
         [] { EXPECT_EQ(Opt_System_ScrollTypeLines, 5); }},
        {"missing Boolean keeps its default", drop("   <Opt_System_UseW7Taskbar>1</Opt_System_UseW7Taskbar>"),
         [] { EXPECT_TRUE(Opt_System_UseW7Taskbar); }},
        {"\"true\" is not 1", set("Opt_System_UseW7Taskbar", "1", "true"), [] { EXPECT_FALSE(Opt_System_UseW7Taskbar); }},
        {"\"True\" is not 1", set("Opt_System_SendOSInfo", "1", "True"), [] { EXPECT_FALSE(Opt_System_SendOSInfo); }},
        {"empty Boolean keeps its default", set("Opt_System_AdvancedMode", "1", ""),
         [] { EXPECT_TRUE(Opt_System_AdvancedMode); }},
        {"integer forms",
         [&](QByteArray t) {
             // A bare "-" and "12x" both load as 0, while "-5" loads as -5.
             t = set("PlgOpt_Sounds_SoundVolume", "7500", "-")(t);
             t = set("PlgOpt_Sounds_FileNotFound", "6", "12x")(t);
             return set("PlgOpt_Sounds_NetworkError", "1", "-5")(t);
         },
         [] {
             EXPECT_EQ(PlgOpt_Sounds_SoundVolume, 0);
             EXPECT_EQ(PlgOpt_Sounds_FileNotFound, 0);
             EXPECT_EQ(PlgOpt_Sounds_NetworkError, -5);
         }},
        {"tags found ignoring case",
         [](QByteArray t) { return t.replace("<Sys_Language>English</Sys_Language>", "<SYS_LANGUAGE>Deutsch</sys_language>"); },
         [] { EXPECT_EQ(Sys_Language, "Deutsch"); }},
        {"the first of two Main sections is read",
         [](QByteArray t) {
             // A second Main section is appended with different values, so reading it instead of
             // the first would change both checks.
             return t + " <Main>\r\n   <Sys_Language>Second</Sys_Language>\r\n   <PlugPanelTwitter>1</PlugPanelTwitter>\r\n </Main>\r\n";
         },
         [] {
             EXPECT_EQ(Sys_Language, "English");
             EXPECT_EQ(PlugPanelTwitter, 0);
         }},
        {"no file keeps every default", [](QByteArray) { return QByteArray(); },
         [] {
             EXPECT_EQ(ThemeStore, "No Theme");
             EXPECT_EQ(PlugPanelAnimeList, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = c.edit(base);
        // An empty edit stands for "no file". Every other edit must really change the text;
        // otherwise its pattern did not match and the case would test nothing.
        if (text.isEmpty())
            QFile::remove(settingsFile());
        else
            ASSERT_NE(text, base);
        if (text.isEmpty()) {
            SetDefaults();
            LoadSettings();
        } else {
            // load() writes the edited text, then resets and loads.
            load(text);
        }
        c.check();
    }
}

// Whatever a text holds, it reads back as saved and every other key keeps its value: texts made
// of key and section tags (any case), doubled "<", CDATA markers, section ends, line breaks and
// the escape's own forms. Each round gives every text key one of the texts, moved on by one key
// per round, so that every text stands at the start, the middle and the end of sections.
TEST_F(SettingsStore, AnyTextReadsBackAndLeavesEveryOtherKeyAlone) {
    const QStringList texts = {"<<LastOnlineTheme>",
                               "<</Themes>",
                               "<<</ThemeStore>>",
                               "<<<Main>>>",
                               "</Themes>\r\n <Main>",
                               "<lastonlinetheme>x</LASTONLINETHEME>",
                               "<Opt_System_G15x>1</opt_system_g15x><![CDATA[x]]>",
                               "\r\n   <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>",
                               "<<![CDATA[y]]>",
                               "]]>",
                               "]]]]>>",
                               "<![CDATA[]]>",
                               "<![CDATA[",
                               "a\r\nb\nc\rd\n",
                               "&lt;&amp;&#10;",
                               "<![CDATA[]]>&#60;",
                               "x<",
                               "<",
                               " keep "};
    // Each round shifts the texts by one key: with 19 texts, round 2 gives the first string key
    // texts[2] and the eighteenth texts[0].
    for (int round = 0; round < texts.size(); ++round) {
        SetDefaults();
        setEdgeValues(false);
        Opt_System_SavePassword = true; // the password is kept, as every other text
        int j = 0;
        for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k)
            if (k->type == SettingType::String) *k->str = texts[(j++ + round) % texts.size()];
        ASSERT_TRUE(SaveSettings(false, 0, true));
        const QStringList saved = snapshot();
        // Still one line per key.
        EXPECT_EQ(TestUtil::readAll(settingsFile()).count("\r\n"), golden().count("\r\n"));
        SetDefaults();
        LoadSettings();
        const QStringList loaded = snapshot();
        ASSERT_EQ(loaded.size(), saved.size());
        for (int i = 0; i < saved.size(); ++i)
            EXPECT_EQ(loaded[i].toStdString(), saved[i].toStdString()) << "round " << round;
    }
}

// A side list holds one entry per line: an entry with a line break in it (a file name may hold
// one) stays one entry, with a blank for the break, and the entries after it keep their places.
TEST_F(SettingsStore, ALineBreakNeverSplitsASideListEntry) {
    PlgPlayNextRootFolders = {"/media/a\nb", "/media/c\r\nd", "/media/e\rf", "/media/last"};
    ASSERT_TRUE(SaveSettings(true, 7, true));
    // Clearing the list first means the expected list can only come from the file.
    PlgPlayNextRootFolders.clear();
    LoadSettings();
    // A break becomes a single space, whether it was one character or the two of CR LF.
    EXPECT_EQ(PlgPlayNextRootFolders, QStringList({"/media/a b", "/media/c d", "/media/e f", "/media/last"}));
}

TEST_F(SettingsStore, CredentialsAreScrambledAndThePasswordKeptOnlyOnRequest) {
    PasswordBox_Text = "s3cret\u00E9";
    PlgOpt_Twitter_Username = "bird";
    PlgOpt_Twitter_Password = "tweet";
    Opt_System_SavePassword = true;
    ASSERT_TRUE(SaveSettings(false, 0, true));
    QByteArray text = TestUtil::readAll(settingsFile());
    // None of the plain texts may appear in the file, yet loading below gives back the originals,
    // including the é.
    for (const char* plain : {"s3cret", "bird", "tweet"})
        EXPECT_FALSE(text.contains(plain)) << plain;
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(PasswordBox_Text, "s3cret\u00E9");
    EXPECT_EQ(PlgOpt_Twitter_Username, "bird");
    EXPECT_EQ(PlgOpt_Twitter_Password, "tweet");

    PasswordBox_Text = "s3cret";
    // With the flag off, the saved password is empty even though the variable still holds text,
    // and it loads back empty.
    Opt_System_SavePassword = false;
    ASSERT_TRUE(SaveSettings(false, 0, true));
    EXPECT_TRUE(TestUtil::readAll(settingsFile()).contains("   <PasswordBox_Text></PasswordBox_Text>\r\n"));
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(PasswordBox_Text, "");
}

TEST_F(SettingsStore, SavedEventGoesOutBeforeTheSsdRuleDecides) {
    RecordingPlugins plugins({PlugCheats});
    plugins.load(PlugCheats);
    Opt_System_SSDSafe = true;
    PlgAnimeListBookmarks = QStringList{"1|2"};
    struct Case {
        bool onlyList;
        int listId;
        bool force;
        const char* st1;
        QStringList written;
    };
    // With SSDSafe on, an unforced save writes no files at all. A forced save writes just the
    // named group's files, and nothing for an unknown group such as 5.
    const Case cases[] = {
        {true, ListBookmarks, false, "0", {}},
        {false, 0, false, "0", {}},
        {true, 5, true, "1", {}}, // no such group
        {true, ListPlayNextFolders, true, "1", {"PlgPlayNextFolders", "PlgPlayNextRootFolders"}},
        {true, ListBookmarks, true, "1", {"PlgAnimeListBookmarks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.onlyList).arg(c.listId).arg(c.force).toStdString());
        // Clearing the folder means the file list below shows only what this save wrote.
        QDir(SettingsFolder()).removeRecursively();
        plugins.clear();
        ASSERT_TRUE(SaveSettings(c.onlyList, c.listId, c.force));
        // Every save, even one that writes nothing, sends EvSettingsSaved exactly once, and only
        // the loaded plug-in receives it.
        ASSERT_EQ(plugins.receivers(EvSettingsSaved), QList<Plugins>{PlugCheats});
        // st1 of the first recorded call carries the force flag as "1" or "0".
        EXPECT_EQ(plugins.calls().first().st1, c.st1);
        // entryList is sorted by name, so the expected names are listed in that order.
        const QStringList files = QDir(SettingsFolder()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(files, c.written);
    }
}

TEST_F(SettingsStore, ASideListThatCannotBeWrittenLeavesACompleteMainFile) {
    ScriptedDialogs dialogs;
    // A folder in the way fails the write for every user, root included.
    QDir().mkpath(SettingsFolder() + "PlgPlayNextFolders");
    PlgPlayNextFolders = QStringList{"5|/anime/five"};
    PlgRecognitionPlayers = QStringList{"mpv"};
    Sys_Language = "Kept";
    // A failed side list makes the whole save return false and raises a single dialog naming that
    // list.
    EXPECT_FALSE(SaveSettings(false, 0, true));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.texts().startsWith("Failed to save settings: "));
    EXPECT_TRUE(dialogs.texts().contains("PlgPlayNextFolders"));

    // The failure neither cuts the main file short, which still ends with its last section, nor
    // stops PlgRecognitionPlayers from being written.
    EXPECT_TRUE(TestUtil::readAll(settingsFile()).endsWith(" </PlgTwitter>\r\n"));
    EXPECT_EQ(TestUtil::readAll(SettingsFolder() + "PlgRecognitionPlayers"), "mpv\r\n");
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(Sys_Language, "Kept");
    EXPECT_EQ(PlgRecognitionPlayers, QStringList{"mpv"});
}

TEST_F(SettingsStore, AFailedMainFileIsReportedAndTheNextSaveTriesAgain) {
    ScriptedDialogs dialogs;
    QDir().mkpath(settingsFile()); // a folder in the way
    Sys_Language = "Changed";
    PlgAnimeListBookmarks = QStringList{"7|1"};
    // The main file fails, yet the globals keep their values and the side lists are still written.
    EXPECT_FALSE(SaveSettings(false, 0, true));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.texts().startsWith("Failed to save settings: "));
    EXPECT_EQ(Sys_Language, "Changed");
    EXPECT_EQ(TestUtil::readAll(SettingsFolder() + "PlgAnimeListBookmarks"), "7|1\r\n");

    QDir(settingsFile()).removeRecursively();
    // Once the folder is gone the same save succeeds, so the failure left nothing behind that
    // blocks later saves.
    EXPECT_TRUE(SaveSettings(false, 0, true));
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(Sys_Language, "Changed");
}

TEST_F(SettingsStore, SideListsReadAnyLineEndAndEncoding) {
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"CR LF with a last line break", "a\r\nb\r\n", {"a", "b"}},
        {"LF and CR", "a\nb\rc", {"a", "b", "c"}},
        {"empty middle line", "a\r\n\r\nb", {"a", "", "b"}},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n", {"\u00E9t\u00E9"}},
        {"Windows-1252", "caf\xE9 \x93q\x94\r\n", {"caf\u00E9 \u201Cq\u201D"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is set to a stale value each time, so the expected list proves the load
        // replaced it, even with an empty file.
        PlgRecognitionPlayers = QStringList{"stale"};
        dir.write("Users/me/Settings/PlgRecognitionPlayers", c.bytes);
        LoadSettings();
        EXPECT_EQ(PlgRecognitionPlayers, c.expected);
    }
    // A missing file leaves the list as it is.
    QFile::remove(SettingsFolder() + "PlgRecognitionPlayers");
    PlgRecognitionPlayers = QStringList{"kept"};
    LoadSettings();
    EXPECT_EQ(PlgRecognitionPlayers, QStringList{"kept"});
}

} // namespace
