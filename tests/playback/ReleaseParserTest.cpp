// The release-name parser on the forms that player titles, file names and browser titles take.
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "playback/ReleaseParser.h"

namespace {

// Sets the four parser settings for one test and restores them afterwards.
class ParserSettings : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {PlgOpt_Recognition_UsePlayer, PlgOpt_Recognition_UseWeb, PlgOpt_Recognition_WebStreamingSite,
                  PlgOpt_Recognition_WebBrowser};
        PlgOpt_Recognition_UsePlayer = true;
        PlgOpt_Recognition_UseWeb = false;
        PlgOpt_Recognition_WebStreamingSite = 0;
        PlgOpt_Recognition_WebBrowser = 0;
    }
    void TearDown() override {
        PlgOpt_Recognition_UsePlayer = saved_.usePlayer;
        PlgOpt_Recognition_UseWeb = saved_.useWeb;
        PlgOpt_Recognition_WebStreamingSite = saved_.site;
        PlgOpt_Recognition_WebBrowser = saved_.browser;
    }

private:
    struct {
        bool usePlayer, useWeb;
        decltype(PlgOpt_Recognition_WebStreamingSite) site;
        decltype(PlgOpt_Recognition_WebBrowser) browser;
    } saved_{};
};

struct Expected {
    const char* input;
    const char* name;
    const char* ep;
    bool raw;
    bool unnumbered;
    int maxEps;
};

void expectParses(const Expected& c) {
    NameEpSet r;
    r.TagID = "[MID#1#2#]";
    r.AnimeID = 77;
    ParseReleaseName(QString::fromUtf8(c.input), r);
    EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
    EXPECT_EQ(r.Ep, QString::fromUtf8(c.ep)) << c.input;
    EXPECT_EQ(r.IsRaw, c.raw) << c.input;
    EXPECT_EQ(r.UnNumbered, c.unnumbered) << c.input;
    EXPECT_EQ(r.MaxEps, c.maxEps) << c.input;
    EXPECT_EQ(r.TagID, "[MID#1#2#]") << c.input; // the tag fields are the caller's
    EXPECT_EQ(r.AnimeID, 77) << c.input;
}

using ReleaseParser = ParserSettings;

TEST_F(ReleaseParser, FileNamesAndPlayerTitles) {
    const Expected cases[] = {
        {"[Group] Show Name - 05 [720p].mkv", "Show Name", "05", false, false, -1},
        {"[Group] Show Name - 05v2 [1080p].mkv", "Show Name", "05", false, false, -1},
        {"[Group] Show Name - 05 END.mkv", "Show Name", "05", false, false, -1},
        {"Show Name Episode 05.avi", "Show Name", "05", false, false, -1},
        {"[Grp] Show - 105.mkv", "Show", "105", false, false, -1},
        {"[Grp] Some Show - 05 [720p][ABCD1234].mkv", "Some Show", "05", false, false, -1},
        {"[Grp]_Some_Show_-_12v2_(1280x720_h264).mkv", "Some Show", "12", false, false, -1},
        {"Show [05 of 12].avi", "Show", "05", false, false, 12},
        {"Show [5 OF 12].avi", "Show", "5", false, false, -1}, // the total needs a lower-case " of "
        {"[Grp] Show [05 of 12].avi", "Show", "01", false, true, -1},
        {"[Grp] Show [07].mkv", "Show", "7", false, false, -1},
        {"[Grp] Movie Title [BD 1080p].mkv", "Movie Title", "01", false, true, -1},
        {"[Grp] Movie [2009].mkv", "Movie", "01", false, true, -1}, // a year is no episode
        {"[Grp] Movie [2009][03].mkv", "Movie", "3", false, false, -1},
        {"01 Some Title.mkv", "Some Title", "01", false, false, -1},
        {"01 Some Title 2.mkv", "01 Some Title", "2", false, false, -1}, // a digit later: stays
        {"Show OAV2.mkv", "Show OAV", "2", false, false, -1},
        {"Show.Name.S01E05.mkv", "Show Name", "05", false, false, -1},
        {"Some Show Episode 7 Final.mkv", "Some Show", "7", false, false, -1},
        {"[Raw] Show 100500.mkv", "Show", "0", true, false, -1},
        {"Show Name RAW] 03.mp4", "Show Name RAW", "03", true, false, -1},
        {"12345.mkv", "", "0", false, false, -1},
        {"Show Ep 08 (DVDRip XviD).avi", "Show", "08", false, false, -1},
        {"Show Vol 2.mkv", "Show", "2", false, false, -1},
        {"Show~Name! 03.mkv", "ShowName!", "03", false, false, -1},
        // a part stays in the name: the list tells its parts apart
        {"Show Part 2 - 04.mkv", "Show Part 2", "04", false, false, -1},
        {"Show%5BGrp%5D 06.mkv", "Show", "06", false, false, -1},
        {"Show (Grp 04.mkv", "Show Grp", "04", false, false, -1}, // an unbalanced "(" goes alone
        // an unbalanced "[" takes as many characters as the position of the first ")" plus one
        {"Show [Grp) 04.mkv", "Show", "01", false, true, -1},
        {"[Grp) Show 04.mkv", "Show", "04", false, false, -1},
        {"Show (TV) [Grp] 04.mkv", "Show", "04", false, false, -1},
        {"Show{v2} 09.mkv", "Show", "09", false, false, -1},
        {"Pokémon 12.mkv", "Pokemon", "12", false, false, -1},
        {"進撃の巨人 03.mkv", "進撃の巨人", "03", false, false, -1},
        {"Show Name - 05.mkv - VLC media player", "Show Name", "05", false, false, -1},
        // digit groups beyond 32 bits are passed over, never an error
        {"Show [05 of 99999999999].mkv", "Show", "05", false, false, -1},
        {"[Grp] Show [99999999999].mkv", "Show", "01", false, true, -1},
        {"Show 99999999999999999999.mkv", "Show", "0", false, false, -1},
        {"", "", "0", false, false, -1},
        {"[", "", "0", false, false, -1},
        {"(]", "", "0", false, false, -1},
        {"- ... -", "", "0", false, false, -1},
        {"x", "x", "01", false, true, -1},
    };
    for (const Expected& c : cases)
        expectParses(c);
}

// Words a name carries beside the series and the episode, and ways of writing the episode, each
// of which once left a wrong number as the episode or a stray word in the series name.
TEST_F(ReleaseParser, WordsThatAreNeverTheEpisode) {
    const Expected cases[] = {
        // checksums, codecs, bit depths, resolutions and audio tags outside brackets
        {"Show_Name_-_08_-_H264_-_720p_-_0F1E2D3C.mkv", "Show Name", "08", false, false, -1},
        {"[Grp] Show Name - 07 [HEVC x265 10bit][A1B2C3D4].mkv", "Show Name", "07", false, false, -1},
        {"Show Name - 03 1080p x265 10bit AAC2.0.mkv", "Show Name", "03", false, false, -1},
        {"Show Name - 03 576p HEVC 10 bit FLAC.mkv", "Show Name", "03", false, false, -1},
        {"Show Name 04 AV1 DDP5.1.mkv", "Show Name", "04", false, false, -1},
        {"Show Name 05 DTS-HD MA 5.1.mkv", "Show Name", "05", false, false, -1},
        {"Show Name - 06 - AC3.avi", "Show Name", "06", false, false, -1},
        {"Show Name 02 h.265.mkv", "Show Name", "02", false, false, -1},
        {"Show Name 4K 05.mkv", "Show Name", "05", false, false, -1},
        {"Show Name 09 Hi10p 12345678.mkv", "Show Name", "09", false, false, -1},
        // eight digits with no number before them are no checksum: too long for an episode
        {"Show Name 12345678.mkv", "Show Name", "0", false, false, -1},
        // letter-only tags before any number are words of the title
        {"Flac Opus 03.mkv", "Flac Opus", "03", false, false, -1},
        // tags and rip words in any case; a tag that a removal forms goes as well
        {"Show Name 07 X264 DVDRip MP3.avi", "Show Name", "07", false, false, -1},
        {"Show Name VV11 03.mkv", "Show Name VV11", "03", false, false, -1}, // a word, no version
        {"Show Name 1080P XViD 04.avi", "Show Name", "04", false, false, -1},
    };
    for (const Expected& c : cases)
        expectParses(c);
}

TEST_F(ReleaseParser, EpisodeForms) {
    const Expected cases[] = {
        // version marks after the episode
        {"[Grp] Show - 09v0 [720p].mkv", "Show", "09", false, false, -1},
        {"[Grp] Show - 05v2.mkv", "Show", "05", false, false, -1},
        {"Show - 07v5.mkv", "Show", "07", false, false, -1},
        {"Show 08 v6.mkv", "Show", "08", false, false, -1},
        // season and episode together; the season stays in the form the season spellings start from
        {"Show Name S02E05.mkv", "Show Name s2", "05", false, false, -1},
        {"Show Name s2e5.mkv", "Show Name s2", "5", false, false, -1},
        {"Show Name 2x05.mkv", "Show Name s2", "05", false, false, -1},
        {"Show Name S01E05 The Title 2.mkv", "Show Name", "05", false, false, -1},
        {"3x3 Eyes 02.mkv", "3x3 Eyes", "02", false, false, -1},
        {"Show Name S00E01.mkv", "Show Name S00E", "01", false, false, -1}, // specials: as before
        {"Show Name.S01E10.2160p.WEB.mkv", "Show Name", "10", false, false, -1},
        {"Show Name.S01E10.1440p.NF.WEB-DL.mkv", "Show Name", "10", false, false, -1},
        // a dot joining "4k"/"8k" to the marker's episode reads like a decimal
        {"Show Name.S01E10.4k.WEB.mkv", "Show Name", "10", false, false, -1},
        {"Show Name.S02E03.8K.HDR.mkv", "Show Name s2", "03", false, false, -1},
        {"Show.Name.05.4k.mkv", "Show Name", "05", false, false, -1},
        // a season mark is never the episode
        {"[G] Show Name S2 OVA [BD 1080p].mkv", "Show Name S2 OVA", "01", false, true, -1},
        {"Show Name S2.mkv", "Show Name S2", "01", false, true, -1},
        // ranges: the last number
        {"Show Name - 01-03.mkv", "Show Name", "03", false, false, -1},
        {"Show Name 11~12.mkv", "Show Name", "12", false, false, -1},
        {"Show Name 11 ~ 12.mkv", "Show Name", "12", false, false, -1},
        {"Show 2-05.mkv", "Show 2", "05", false, false, -1},         // widths differ: no range
        {"Show Name - 03-01.mkv", "Show Name 03", "01", false, false, -1}, // falling: no range
        // half episodes
        {"Show Name - 04.5.mkv", "Show Name", "04", false, false, -1},
        {"[Grp] Show Name - 12.5 [720p].mkv", "Show Name", "12", false, false, -1},
        // an explicit marker wins over later numbers
        {"Show Name Ep06 Cat239.mkv", "Show Name", "06", false, false, -1},
        {"Show Name EP.07 Part 2.mkv", "Show Name", "07", false, false, -1},
        {"Show Name Episode 6 Cat 239.mkv", "Show Name", "6", false, false, -1},
        {"Show Name \u7B2C6\u8A71 Title 12.mp4", "Show Name", "6", false, false, -1},
        {"Episode 6 - Show Name.mkv", "Show Name", "6", false, false, -1}, // no name before it
        // "!" is part of the name, as in the list's match keys
        {"K-On!! - 02.mkv", "K On!!", "02", false, false, -1},
    };
    for (const Expected& c : cases)
        expectParses(c);
}

// A year, a title's version and a bracketed part of its title are given apart from the name; a
// version mark is one only on the episode or after it, and a decimal of the title stays in it. An
// episode's fraction is kept as written beside it, for a list that holds it as a title's decimal.
TEST_F(ReleaseParser, YearsVersionsAndQualifiersStandApart) {
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        const char* year;
        const char* version;
        const char* qualifier;
        const char* decimal = "";
    } cases[] = {
        {"[G] Hagane Kishi (2019) - 15 [1080p].mkv", "Hagane Kishi", "15", "2019", "", ""},
        {"Hagane.Kishi.2019.S01E03.1080p.mkv", "Hagane Kishi", "03", "2019", "", ""},
        {"Umi.Kaze.2025.1080p.WEB-DL.mkv", "Umi Kaze", "01", "2025", "", ""},
        {"Rakuen 1998 - 20.avi", "Rakuen", "20", "1998", "", ""},
        {"[G] 777 Nights (1999) [BD].mkv", "777 Nights", "01", "1999", "", ""},
        {"Star.Garden.Movie.2.The.Lost.Key.2019.1080p.BluRay.mkv", "Star Garden Movie 2 The Lost Key", "01",
         "2019", "", ""},
        {"Show - 2019.mkv", "Show", "2019", "", "", ""}, // after " - " it stands as the episode
        {"[G] Gear Dolls Ver2.0b - 01 [1080p].mkv", "Gear Dolls", "01", "", "Ver2.0b", ""},
        {"[G] Gear Dolls - 05 Ver2 [720p].mkv", "Gear Dolls", "05", "", "", ""},
        {"[G] Gear Dolls - S01E05v2 [720p].mkv", "Gear Dolls", "05", "", "", ""},
        {"[G] Lv3 Yuusha - 04 [1080p].mkv", "Lv3 Yuusha", "04", "", "", ""},
        {"[G] Soukou 1.0 [BD].mkv", "Soukou 1 0", "01", "", "", ""},
        {"[G] Soukou 3.0+1.0 [BD].mkv", "Soukou 3 0 1 0", "01", "", "", ""},
        {"[G] Soukou - 04.5 [BD].mkv", "Soukou", "04", "", "", "", "04.5"},
        {"[G] Majo no Tabiji - 1.5.mkv", "Majo no Tabiji", "1", "", "", "", "1.5"},
        {"[G] Soukou 2.5 - 04 [BD].mkv", "Soukou 2 5", "04", "", "", ""},
        {"[G] Kaede (DSA) - 05 [720p].mkv", "Kaede", "05", "", "", "DSA"},
        {"[G] Kaede (TV) - 05 (BD 1080p).mkv", "Kaede", "05", "", "", ""},
        {"[G] Titan Wall (The Final Season) - 12 (1080p).mkv", "Titan Wall", "12", "", "",
         "The Final Season"},
        {"[G] Titan Wall (Dual Audio) - 12 (1080p).mkv", "Titan Wall", "12", "", "", ""},
        {"[G] Sword Online - 14.5 (Extra Edition) [720p].mkv", "Sword Online", "14", "", "", "", "14.5"},
        {"[G] Gear Dolls Ver.2.0b - 03 [1080p].mkv", "Gear Dolls", "03", "", "Ver2.0b", ""},
        {"Gear Dolls ver.2 - 05.mkv", "Gear Dolls", "05", "", "ver2", ""},
        // a scene name's group after a dash, and its streaming source, are no title words
        {"Ghost.Hana.1995.1080p.BluRay.x264-CiNEFiLE", "Ghost Hana", "01", "1995", "", ""},
        {"Kujira.Densetsu.2024.1080p.AMZN.WEB-DL.DDP5.1.H.264-GRP.mkv", "Kujira Densetsu", "01", "2024", "",
         ""},
        {"Re-Kan.2015.1080p-GRP.mkv", "Re Kan", "01", "2015", "", ""},
        // edition and picture words after a film's year
        {"HANA.1988.REMASTERED.2160p.UHD.BluRay.x265.mkv", "HANA", "01", "1988", "", ""},
        {"Hana.1988.IMAX.HDR10.2160p.mkv", "Hana", "01", "1988", "", ""},
        {"Hana.1988.Extended.Unrated.1080p.mkv", "Hana", "01", "1988", "", ""},
        // words in square brackets after the title, not a code of capitals or a tag
        {"[G] Koi to Kikai [Reboot] - 05 [1080p].mkv", "Koi to Kikai", "05", "", "", "Reboot"},
        {"[G] Koi to Kikai [BD] - 05 [1080p].mkv", "Koi to Kikai", "05", "", "", ""},
        {"[G] Koi to Kikai [Dual Audio] - 05.mkv", "Koi to Kikai", "05", "", "", ""},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
        EXPECT_EQ(r.Ep, QString::fromUtf8(c.ep)) << c.input;
        EXPECT_EQ(r.Year, QString::fromUtf8(c.year)) << c.input;
        EXPECT_EQ(r.Version, QString::fromUtf8(c.version)) << c.input;
        EXPECT_EQ(r.Qualifier, QString::fromUtf8(c.qualifier)) << c.input;
        EXPECT_EQ(r.EpDecimal, QString::fromUtf8(c.decimal)) << c.input;
    }
}

TEST_F(ReleaseParser, DotsStayUntilPunctuationWhenThePlayerSourceIsOff) {
    PlgOpt_Recognition_UsePlayer = false;
    expectParses({"Show - 2.5", "Show", "2", false, false, -1}); // a half episode, not "Show 2" episode 5
    expectParses({"Show - 2.7", "Show", "2", false, false, -1}); // a part episode of any fraction
    expectParses({"Show 2.5", "Show 2 5", "01", false, true, -1}); // a decimal of the title
    PlgOpt_Recognition_UsePlayer = true;
    expectParses({"Show - 2.7", "Show", "2", false, false, -1});
}

// A file's name (on disk, a torrent's title) loses its extension also while players are not read;
// a web title keeps its dots.
TEST_F(ReleaseParser, AFileNameLosesItsExtensionWhateverThePlayerSource) {
    const struct {
        const char* name;
        const char* series;
        const char* episode;
    } cases[] = {
        {"[Grp] Show - 01 [720p].mp4", "Show", "01"},
        {"Show Name - 12.mkv", "Show Name", "12"},
        {"[Grp] Show - 03v2 [1080p].3gp", "Show", "03"},
    };
    for (const bool players : {false, true}) {
        PlgOpt_Recognition_UsePlayer = players;
        for (const auto& c : cases) {
            NameEpSet r;
            ParseFileName(QString::fromUtf8(c.name), r);
            EXPECT_EQ(r.Name, c.series) << c.name << " players " << players;
            EXPECT_EQ(r.Ep, c.episode) << c.name << " players " << players;
        }
    }
    PlgOpt_Recognition_UsePlayer = false;
    NameEpSet web;
    ParseReleaseName("[Grp] Show - 01 [720p].mp4", web);
    EXPECT_NE(web.Ep, "01") << "a web title's dots stay";
    PlgOpt_Recognition_UsePlayer = true;
}

TEST_F(ReleaseParser, BrowserTitles) {
    PlgOpt_Recognition_UsePlayer = false;
    PlgOpt_Recognition_UseWeb = true;
    PlgOpt_Recognition_WebStreamingSite = 0;
    expectParses({"Watch Show Name Episode 4", "Show Name", "4", false, false, -1});
    expectParses({"Show Name Episode 3 Part 2 ", "Show Name", "3", false, false, -1});
    expectParses({"\u201cShow\u201d 【字幕】 9", "Show", "9", false, false, -1});
    expectParses({"A Title Without Digits", "", "0", false, false, -1});
    PlgOpt_Recognition_WebStreamingSite = 2;
    expectParses({"Show 11 Broadcast Yourself", "Show", "11", false, false, -1});
    expectParses({"Watch Show 11", "Watch Show", "11", false, false, -1}); // only sites 0 and 3 drop it
    PlgOpt_Recognition_WebBrowser = 4;
    expectParses({"Loading Show 2", "Show", "2", false, false, -1});
}

TEST(ReleaseParserHelpers, ReleaseGroupAndRawMarks) {
    EXPECT_EQ(GetReleaseGroup("[Group] Show - 01.mkv"), "Group");
    EXPECT_EQ(GetReleaseGroup("[] Show"), "");
    EXPECT_EQ(GetReleaseGroup("Show [Group]"), "");
    EXPECT_EQ(GetReleaseGroup("[Group Show"), "");
    for (const char* raw : {"[RAW] Show", "Show raw] 1", "[Leopard-Raws] Show", "Show RAW 01"})
        EXPECT_TRUE(IsRawRelease(raw)) << raw;
    for (const char* notRaw : {"Show Raw", "Drawn Together 01", "Rawhide 01"})
        EXPECT_FALSE(IsRawRelease(notRaw)) << notRaw;
}

// Only a name read as a release may be sent to the service's search: a release group, a technical
// tag, or an episode number that is no part of a date or a time. A camera's, phone's or
// recorder's file name never is, whatever its folder or case.
TEST(ReleaseParserHelpers, OnlyReleaseNamesLookLikeReleases) {
    const struct {
        const char* media;
        bool release;
    } cases[] = {
        {"[Grp] Show Name - 05 [720p].mkv", true},
        {"Show Name - 05.mkv", true},
        {"Show.Name.S01E05.mkv", true},
        {"Show Name 1080p WEB.mkv", true},
        {"My Movie x265.mkv", true},
        {"/home/u/Videos/Show - 12.mkv", true},
        {"vid_20231104_183012.mkv", false},
        {"VID_20231104_183012.mp4", false},
        {"PXL_20231104_183012345.mp4", false},
        {"IMG_20231104_183012.mov", false},
        {"/home/u/DCIM/IMG_1234.MOV", false},
        {"VID-20231104-WA0001.mp4", false},
        {"DSC01234.avi", false},
        {"GOPR0042.MP4", false},
        {"20231104_183012.mp4", false},
        {"2023-11-04 18-30-12.mkv", false},
        {"Screen Recording 2023-11-04 at 18.30.12.mov", false},
        {"video_2023-11-04_18-30-12.mp4", false},
        {"holiday 2023-11-04.mp4", false}, // the date's digits are no episode
        // screen recorders' names
        {"Screencast from 2024-01-01 12-00-00.webm", false},
        {"Screencast_20240101_120000.webm", false},
        {"simplescreenrecorder-2024-01-01_12.00.00.mkv", false},
        {"vokoscreen-2024-01-01_12-00-00.mkv", false},
        {"Kazam_screencast_00000.mp4", false},
        {"Screen_Recording_20240101_120000_YouTube.mp4", false},
        {"WhatsApp Video 2024-01-01 at 12.00.00.mp4", false},
        // a date and nothing else
        {"2024-01-01.mp4", false},
        {"20240101.mp4", false},
        {"2024.01.01.mkv", false},
        {"01-01-2024.mp4", false},
        {"birthday party.mp4", false},
        {"Summer Trip 2019.mkv", false}, // a year is no episode
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeRelease(QString::fromUtf8(c.media)), c.release) << c.media;
}

TEST(ReleaseParserHelpers, CleanTitleCharsWorksPerCharacter) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Pokémon", "Pokemon"},                // an accented letter compares as its base letter
        {"Mahou Kissa LUMIÈRE", "Mahou Kissa LUMIERE"},
        {"2 × 3 ÷ 4 ¿Sí?", "2 3 4 Si"},        // other characters below 256 are blanks
        {"  Show:  The -- Movie!  ", "Show The Movie!"},
        {"Tom & Jerry", "Tom & Jerry"},
        {"鋼の錬金術師 FA", "鋼の錬金術師 FA"}, // CJK kept
        {"Ω-Show", "Ω Show"},                  // Ω is above 255
        // an apostrophe inside a word joins it; elsewhere it is a quote
        {"Miss Kobayashi's Dragon", "Miss Kobayashis Dragon"},
        {"Kobayashi’s Shin'ichi", "Kobayashis Shinichi"},
        {"'Quoted' ‘Title’ Rock 'n' Roll", "Quoted Title Rock n Roll"},
        {"Working'!!", "Working !!"},
        {"...", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanTitleChars(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ReleaseParserHelpers, BracketEpisodeNumber) {
    const struct {
        const char* in;
        int out;
    } cases[] = {
        {"[Grp] Show [07].mkv", 7}, {"[Grp] Show [1080][499]", 499}, {"[500] [2010]", 0},
        {"Show ]3[ [4]", 0},        {"[12", 0},                      {"[4294967296][8]", 8},
        {"[]", 0},                  {"[-3][03]", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BracketEpisodeNumber(c.in), c.out) << c.in;
}

TEST(ReleaseParserHelpers, MatchWords) {
    const struct {
        const char* a;
        const char* b;
        bool match;
        int count; // the count after the call, passed in as -5
    } cases[] = {
        {"Fullmetal Alchemist Brotherhood", "Fullmetal Alchemist", true, 2},
        {"Kanon", "Kanon", true, 1},
        {"Kanon", "Air", false, -5},
        {"KANON", "kanon", true, 1},
        {"Air Gear", "Air Master", false, -5},           // one common word is not enough
        {"Toradora", "Tora Dora", true, 2},              // one word against joined words
        {"Toradora", "Tora Dora Dora", false, -5},
        {"Toradorb", "Tora Dora", false, -5},            // same length, one letter differs
        {"Clannad After Story", "Clannadafter Story x", true, -5},
        {"Higurashi Kai", "Higurashikai Extra", true, -5}, // joined texts contain each other
        {"Ab Cd", "Ab Ce", false, -5},                   // joined texts too short
        {"a a b", "a c", true, 2},
        {"a a b", "a b", true, 3},                       // every place in A counts
        {"", "Kanon", false, -5},
        {"   ", "Kanon", false, -5},
    };
    for (const auto& c : cases) {
        qint32 count = -5;
        EXPECT_EQ(MatchWords(c.a, c.b, count), c.match) << c.a << " / " << c.b;
        EXPECT_EQ(count, c.count) << c.a << " / " << c.b;
    }
    // Long titles compare whole, however long their joined words are.
    const QString longWord(200, 'x');
    qint32 count = -5;
    EXPECT_TRUE(MatchWords(longWord + " end", "y" + longWord + " end", count));
    EXPECT_FALSE(MatchWords(longWord + " end", "y" + longWord + " ent", count));
}

TEST(ReleaseParserHelpers, MatchWordListsCountsTheSecondListAndKeepsCase) {
    qint32 count = 0;
    EXPECT_TRUE(MatchWordLists({"a", "b"}, {"a", "a", "b"}, count));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(MatchWordLists({"Kanon"}, {"kanon"}, count));
    EXPECT_FALSE(MatchWordLists({""}, {""}, count));
    EXPECT_FALSE(MatchWordLists({}, {"a"}, count));
}

// A name prepared once for a walk over the list, and an entry's key words with the marks kept for
// them, compare as the plain word lists do: repeated words on either side, words of the same
// length and ends, joined texts containing each other in any case, digits and letters beyond
// ASCII (compared exactly: the Kelvin sign is no "k").
TEST(ReleaseParserHelpers, APreparedListComparesAsThePlainOne) {
    const QStringList lists[] = {
        {"a", "b"},          {"a", "a", "b"},        {"b", "a", "a"},       {"kanon"},
        {"ab", "ba"},        {"ba", "ab", "ab"},     {"toradora"},          {"tora", "dora"},
        {"clannad", "after", "story"},               {"clannadafter", "story", "x"},
        {"higurashi", "kai"}, {"higurashikai", "extra"}, {""},             {"", "a"},
        {"abcd", "abce"},    {"abcde", "abcde"},     {QString(80, 'x'), QString(80, 'x') + "y"},
        {"CLANNAD", "AFTER"}, {"Clannadaf", "ter"},  {"nnadafte", "r"},      {"clannad", "after"},
        {"season", "2020"},  {"seas", "on2020"},     {"\u212Aanon", "kyoto"}, {"kanon", "kyoto"},
        {"\u9032\u6483", "\u5DE8\u4EBA"}, {"\u9032\u6483\u306E", "\u5DE8\u4EBA"},
        {"stein", "gate", "zero"}, {"steins", "gate", "zero"}, {"gate", "zero", "stein"},
    };
    const auto text = [](const QStringList& l) { return l.join('|').toStdString(); };
    for (const QStringList& a : lists)
        for (const QStringList& b : lists) {
            qint32 plain = -5, prepared = -5, marked = -5;
            const bool plainHit = MatchWordLists(a, b, plain);
            EXPECT_EQ(MatchWordLists(a, PreparedWords(b), prepared), plainHit) << text(a) << " / " << text(b);
            EXPECT_EQ(prepared, plain) << text(a) << " / " << text(b);
            EXPECT_EQ(MatchWordLists(a, WordListMarks(a), PreparedWords(b), marked), plainHit)
                << text(a) << " / " << text(b);
            EXPECT_EQ(marked, plain) << text(a) << " / " << text(b);
        }
}

// Marks made for a list that has changed since are not read: the answer is the changed list's.
TEST(ReleaseParserHelpers, MarksOfAChangedListAreNotRead) {
    const PreparedWords name(QStringList{"clannad", "after", "story"});
    QStringList words{"kanon", "kyoto"};
    const WordListMarks marks(words);
    qint32 count = -5;
    EXPECT_FALSE(MatchWordLists(words, marks, name, count));
    words[0] = "clannad"; // in place
    words[1] = "story";
    EXPECT_TRUE(MatchWordLists(words, marks, name, count));
    EXPECT_EQ(count, 2);
    QStringList replaced{"kanon", "kyoto"};
    const WordListMarks replacedMarks(replaced);
    replaced = QStringList{"clannadafter", "story", "x"}; // a new list of another length
    count = -5;
    EXPECT_TRUE(MatchWordLists(replaced, replacedMarks, name, count));
    EXPECT_EQ(count, -5); // matched by containment: the count stays
}

} // namespace
