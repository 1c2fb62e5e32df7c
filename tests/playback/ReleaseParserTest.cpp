// The release-name parser on the forms that player titles, file names and browser titles take.
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "playback/ReleaseBrackets.h"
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
    int season = 0; // the season and part the name names beside its title
    int part = 0;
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
    EXPECT_EQ(r.Season, c.season) << c.input;
    EXPECT_EQ(r.Part, c.part) << c.input;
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
        {"[Grp] Show [05 of 12].avi", "Show", "05", false, false, 12}, // a count in any bracket
        {"[Grp] Show [07].mkv", "Show", "7", false, false, -1},
        {"[Grp] Movie Title [BD 1080p].mkv", "Movie Title", "01", false, true, -1},
        {"[Grp] Movie [2009].mkv", "Movie", "01", false, true, -1}, // a year is no episode
        {"[Grp] Movie [2009][03].mkv", "Movie", "3", false, false, -1},
        {"01 Some Title.mkv", "Some Title", "01", false, false, -1},
        {"01 Some Title 2.mkv", "01 Some Title", "2", false, false, -1}, // a digit later: stays
        {"Show OAV2.mkv", "Show OAV", "2", false, false, -1},
        {"Show.Name.S01E05.mkv", "Show Name", "05", false, false, -1, 1},
        {"Some Show Episode 7 Final.mkv", "Some Show", "7", false, false, -1},
        {"[Raw] Show 100500.mkv", "Show", "0", true, false, -1},
        {"Show Name RAW] 03.mp4", "Show Name RAW", "03", true, false, -1},
        {"12345.mkv", "", "0", false, false, -1},
        {"Show Ep 08 (DVDRip XviD).avi", "Show", "08", false, false, -1},
        {"Show Vol 2.mkv", "Show", "2", false, false, -1},
        {"Show~Name! 03.mkv", "ShowName!", "03", false, false, -1},
        // a part is given beside the name: the list tells its parts apart
        {"Show Part 2 - 04.mkv", "Show", "04", false, false, -1, 0, 2},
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
        // season and episode together; the season is given beside the name
        {"Show Name S02E05.mkv", "Show Name", "05", false, false, -1, 2},
        {"Show Name s2e5.mkv", "Show Name", "5", false, false, -1, 2},
        {"Show Name 2x05.mkv", "Show Name", "05", false, false, -1, 2},
        {"Show Name S01E05 The Title 2.mkv", "Show Name", "05", false, false, -1, 1},
        {"3x3 Eyes 02.mkv", "3x3 Eyes", "02", false, false, -1},
        {"Show Name S00E01.mkv", "Show Name", "01", false, false, -1}, // specials: season 0 beside the title
        {"Show Name.S01E10.2160p.WEB.mkv", "Show Name", "10", false, false, -1, 1},
        {"Show Name.S01E10.1440p.NF.WEB-DL.mkv", "Show Name", "10", false, false, -1, 1},
        // a dot joining "4k"/"8k" to the marker's episode reads like a decimal
        {"Show Name.S01E10.4k.WEB.mkv", "Show Name", "10", false, false, -1, 1},
        {"Show Name.S02E03.8K.HDR.mkv", "Show Name", "03", false, false, -1, 2},
        {"Show.Name.05.4k.mkv", "Show Name", "05", false, false, -1},
        // a season mark is never the episode
        {"[G] Show Name S2 OVA [BD 1080p].mkv", "Show Name OVA", "01", false, true, -1, 2},
        {"Show Name S2.mkv", "Show Name", "01", false, false, -1, 2}, // a season's: not a film
        // ranges: the last number of a short one, or of a video file's (it holds them all); a
        // batch of more episodes gives its first
        {"Show Name - 01-03.mkv", "Show Name", "03", false, false, -1},
        {"Show Name 11~12.mkv", "Show Name", "12", false, false, -1},
        {"Show Name 11 ~ 12.mkv", "Show Name", "12", false, false, -1},
        {"Show Name - 01-02", "Show Name", "02", false, false, -1},
        {"Show Name - 01 ~ 12 [1080p]", "Show Name", "01", false, false, -1},
        {"Show Name 01-12 [BD]", "Show Name", "01", false, false, -1},
        {"Show Name - 01~04 [1080p].mkv", "Show Name", "04", false, false, -1},
        {"Show Name - S03E12-E13 [1080p].mkv", "Show Name", "13", false, false, -1, 3},
        {"Show Name S01E01-E12 [1080p]", "Show Name", "01", false, false, -1, 1},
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
        // the counts of CJK names
        {"Show Name 01話.mp4", "Show Name", "01", false, false, -1},
        {"【名前】01話.mp4", "名前", "01", false, false, -1},
        {"【名前】 第2期 第3話.mp4", "名前", "3", false, false, -1, 2},
        // words some shows number their episodes with, and a disc or volume before the episode
        {"Show.Name.Session.24.Hard.Luck.DVDRip.XviD-Grp.avi", "Show Name", "24", false, false, -1},
        {"Show Name Session #19 - Wild Horses.avi", "Show Name", "19", false, false, -1},
        {"Show Name - Disc 2 - Layer 05.avi", "Show Name", "05", false, false, -1},
        {"Show_Name_-_Act_15_[82ABF37A].avi", "Show Name", "15", false, false, -1},
        {"SHOW_NAME_-_VOLUME_10_[DVD].avi", "SHOW NAME", "10", false, false, -1},
        {"Show Name 0048 Vol.03 (BDRip 1080i H.264-Hi10P FLAC)", "Show Name 0048", "03", false, false, -1},
    };
    for (const Expected& c : cases)
        expectParses(c);
}

// What a download site, a file's copy, a release's tags or a second title add to a name is no part
// of its title, nor its episode; a number in front of a film's title is the title's.
TEST_F(ReleaseParser, SitesCopiesAndSecondTitlesAreNoPartOfTheName) {
    const Expected cases[] = {
        {"www.site.net_Show_Name_175_[HQ].mp4", "Show Name", "175", false, false, -1},
        {"www.Site.org_[Grp]_Show_Name_-_08_[76CF9CAC].avi", "Show Name", "08", false, false, -1},
        {"Show Name - Copy.mkv", "Show Name", "01", false, true, -1},
        {"Copy of Show Name - 05.avi", "Show Name", "05", false, false, -1},
        {"Show Name - 05 - Copy (2).mkv", "Show Name", "05", false, false, -1},
        {"Show Name 10 (1).avi", "Show Name", "10", false, false, -1},
        // a closing round bracket of release words is no copy's number
        {"[Sub] Show Name - 06 (BD 1920x1080 x264).mkv", "Show Name", "06", false, false, -1},
        {"Show Name 2 (5).avi", "Show Name 2", "5", false, false, -1}, // a title's number and its episode
        {"Show.Name.KAI.-.01.-.1080p", "Show Name KAI", "01", false, false, -1},
        {"Show.5.Name.-.02.The.Title.avi", "Show 5 Name", "02", false, false, -1},
        {"Show Name Ver1.1a - S01E10", "Show Name", "10", false, false, -1, 1},
        {"【SUB】★【Title Name】", "Title Name", "01", false, true, -1},
        {"5_meters_per_hour[BD]", "5 meters per hour", "01", false, true, -1},
        {"[Grp]_5_Meters_per_Hour_(1920x1080_Blu-Ray_FLAC)_[2D426365].mkv", "5 Meters per Hour", "01", false, true,
         -1},
        {"[G] Show Name 2 OVA - Sub Title [BD 1080p].mkv", "Show Name 2 OVA Sub Title", "01", false, true, -1},
        // a title in two scripts: the Latin one
        {"[G] 中文名 第二季 / Show Name Season 2 - 07", "Show Name", "07", false, false, -1, 2},
        {"[G] 中文名 Show Name - 41 [WebRip 1080p][简繁内封字幕].mkv", "Show Name", "41", false, false, -1},
        {"[G] Show Name - 中文名 - 27 [1080P][CHT].mp4", "Show Name", "27", false, false, -1},
        {"[G] 86 不存在的戰區 - 09 [1080P].mp4", "86", "09", false, false, -1},
        {"進撃の巨人 Season 3 - 05.mkv", "進撃の巨人", "05", false, false, -1, 3},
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
        // full-width and CJK brackets are brackets
        {"[G] Kaede（TV）- 05（BD 1080p）.mkv", "Kaede", "05", "", "", ""},
        {"[G] Kaede［TV］- 05.mkv", "Kaede", "05", "", "", ""},
        {"[G] Kaede（DSA）- 05.mkv", "Kaede", "05", "", "", "DSA"},
        {"Kaede（2019）- 05.mkv", "Kaede", "05", "2019", "", ""},
        {"[G] Koi to Kikai［Reboot］- 05［1080p］.mkv", "Koi to Kikai", "05", "", "", "Reboot"},
        {"〔G〕Koi to Kikai〖Reboot〗 - 05.mkv", "Koi to Kikai", "05", "", "", "Reboot"},
        {"［G］［Kaede］［05］［1080p］.mp4", "Kaede", "05", "", "", ""},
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
        // release words in brackets are no qualifier, after the title or after the episode
        {"Koi_Kikai_12.DVD(H.264_DD2.0)", "Koi Kikai", "12", "", "", ""},
        {"[G]_Koi_to_Kikai_1_-_Sub_Title_(1920x1080_Blu-ray_FLAC)_[5C0F9006].mkv", "Koi to Kikai", "1", "", "", ""},
        {"[G] Koi to Kikai (BDRip 1080i H.264-Hi10P FLAC) - 03", "Koi to Kikai", "03", "", "", ""},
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

// A season mark in either script belongs to the title, whichever half of a name in two scripts
// holds it: the parse gives its number beside the title, and neither title keeps it; a season's
// count written without "第" is one too. Both halves of a title in one group, parted by a "/"
// with or without blanks, are kept whole, and words that only number the episode or name a
// streaming page are no Latin title beside a CJK one.
TEST_F(ReleaseParser, NamesInTwoScriptsKeepTheirSeasonAndWholeTitles) {
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        int season;
        const char* other; // the other script's title; "-" when the parse finds none
    } cases[] = {
        // a CJK season mark beside the Latin title, in front, behind, or among its words
        {"[Kumo] 風の谷 第2期 / Kaze Tani - 07", "Kaze Tani", "07", 2, "風の谷"},
        {"[Kumo] Kaze Tani 2期 - 07 [1080p].mkv", "Kaze Tani", "07", 2, "-"},
        {"[Kumo] 风之谷 第三季 Kaze Tani - 07 [1080p]", "Kaze Tani", "07", 3, "风之谷"},
        {"[Kumo] Kaze Tani - 风之谷 第2季 - 07", "Kaze Tani", "07", 2, "风之谷"},
        {"Kaze Tani 第二期 08.mp4", "Kaze Tani", "08", 2, "-"},
        {"[Kumo] 風の谷 3期 Kaze no Tani [05][1080p]", "Kaze no Tani", "5", 3, "風の谷"},
        // a CJK title gives its season apart too, whose number is no episode
        {"[Kumo] 风之谷 第2期 [06][1080p]", "风之谷", "6", 2, "-"},
        {"[Kumo] Kaze Tani 第1期 - 07", "Kaze Tani", "07", 1, "-"},
        // a pair of title groups, one holding the mark
        {"[Kumo][風の谷 第2期][Kaze Tani][05][1080p]", "Kaze Tani", "05", 2, "風の谷"},
        {"[Kumo][Kaze Tani][第三期][05]", "Kaze Tani", "05", 3, "-"},
        // the title's own "/" between two scripts, with or without blanks
        {"[Kumo][风之谷/Kaze no Tani][05]", "Kaze no Tani", "05", 0, "风之谷"},
        {"[Kumo][Aoi Mori/青い森][11]", "Aoi Mori", "11", 0, "青い森"},
        {"[Raws][風の谷/Kaze Tani 2][05][1080p]", "Kaze Tani 2", "05", 0, "風の谷 2"},
        {"[青い森 / Aoi Mori][11][1080p]", "Aoi Mori", "11", 0, "青い森"},
        {"[Kumo][风之谷 第2期/Kaze Tani][05]", "Kaze Tani", "05", 2, "风之谷"},
        // words of the episode or of a streaming page are no title beside a CJK one
        {"マリン Episode07.mp4", "マリン", "07", 0, "-"},
        {"Watch マリン Episode 7", "マリン", "7", 0, "-"},
        {"マリン Episode 07 - StreamSite", "マリン", "07", 0, "-"},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
        EXPECT_EQ(r.Ep, QString::fromUtf8(c.ep)) << c.input;
        EXPECT_EQ(r.Season, c.season) << c.input;
        NameEpSet other = r;
        const bool found = ParseAlternativeTitle(QString::fromUtf8(c.input), other);
        EXPECT_EQ(found ? other.Name : QString("-"), QString::fromUtf8(c.other)) << c.input;
        if (found) {
            EXPECT_EQ(other.Season, c.season) << c.input;
        }
    }
}

// Parses one name and checks its title, episode and season.
static void expectSeason(const QString& input, const char* name, const char* ep, int season) {
    NameEpSet r;
    ParseReleaseName(input, r);
    EXPECT_EQ(r.Name, QString::fromUtf8(name)) << input.toStdString();
    EXPECT_EQ(r.Ep, QString::fromUtf8(ep)) << input.toStdString();
    EXPECT_EQ(r.Season, season) << input.toStdString();
}

// A season mark alone in a bracket after the title's group is that title's season, whether the
// group holds the title in two scripts, in one, or beside its other script's group.
TEST_F(ReleaseParser, SeasonMarkInABracketOfItsOwn) {
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        int season;
    } cases[] = {
        {"[Yoru][星之水 / Hoshi no Mizu][第三季][03][WebRip][1080P].mp4", "Hoshi no Mizu", "03", 3},
        {"[Yoru][月影/Tsuki Kage][第2期][07][1080p].mkv", "Tsuki Kage", "07", 2},
        {"[Yoru][凪空 / Nagi Sora][第二季][11]", "Nagi Sora", "11", 2},
        {"[Yoru][月影 / Tsuki Kage][2期][04][720p]", "Tsuki Kage", "04", 2},
        {"[Yoru][凪空][第2季][05][1080p].mkv", "凪空", "05", 2},
        {"[Yoru][凪空][Nagi Sora][第3期][06]", "Nagi Sora", "06", 3},
    };
    for (const auto& c : cases)
        expectSeason(QString::fromUtf8(c.input), c.name, c.ep, c.season);
}

// Season and part marks are numbers the parse gives beside the title, in every script and spelling
// (digits, CJK numerals, full-width digits, Roman numerals, ordinals) and wherever they stand: in
// front of the title or after it, in its bracket or in one of their own. The title keeps none of
// them, and a mark the Latin title already spells with its own number ("2", "II") is not given
// twice to the matchers.
TEST_F(ReleaseParser, SeasonAndPartMarksAreNumbersBesideTheTitle) {
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        int season;
        int part;
        const char* matchName; // what the matchers compare
    } cases[] = {
        // in the bracket of the other script's title, in any spelling
        {"[Kumo][萤火街道 Season 2][Hotaru Kaidou][05][1080p]", "Hotaru Kaidou", "05", 2, 0, "Hotaru Kaidou s2"},
        {"[Kumo][萤火街道 S2][Hotaru Kaidou][05]", "Hotaru Kaidou", "05", 2, 0, "Hotaru Kaidou s2"},
        {"[Kumo][萤火街道 2nd Season][Hotaru Kaidou][05]", "Hotaru Kaidou", "05", 2, 0, "Hotaru Kaidou s2"},
        {"[Kumo][萤火街道 第2期][Hotaru Kaidou][05]", "Hotaru Kaidou", "05", 2, 0, "Hotaru Kaidou s2"},
        {"[Kumo][Hotaru Kaidou][萤火街道 第三季][05]", "Hotaru Kaidou", "05", 3, 0, "Hotaru Kaidou s3"},
        {"[Kumo][萤火街道 / Hotaru Kaidou][Season 2][05]", "Hotaru Kaidou", "05", 2, 0, "Hotaru Kaidou s2"},
        {"[Kumo][萤火街道][第二季][05]", "萤火街道", "05", 2, 0, "萤火街道 s2"},
        // parts and cours, in either script
        {"[Kumo] 雾之堡垒 第2部 / Kiri no Toride - 03", "Kiri no Toride", "03", 0, 2, "Kiri no Toride part 2"},
        {"[Kumo] 雾之堡垒 第二部 / Kiri no Toride - 03", "Kiri no Toride", "03", 0, 2, "Kiri no Toride part 2"},
        {"[Kumo] 霧の砦 第2クール / Kiri no Toride - 03", "Kiri no Toride", "03", 0, 2, "Kiri no Toride part 2"},
        {"[Kumo] 雾之堡垒 Cour 2 / Kiri no Toride - 03", "Kiri no Toride", "03", 0, 2, "Kiri no Toride part 2"},
        {"[Kumo] Kiri no Toride Part 2 - 03 [720p]", "Kiri no Toride", "03", 0, 2, "Kiri no Toride part 2"},
        {"[Kumo] Kiri no Toride 2nd Cour - 03", "Kiri no Toride", "03", 0, 2, "Kiri no Toride part 2"},
        {"[Kumo] Kiri no Toride Season 2 Part 2 - 03", "Kiri no Toride", "03", 2, 2, "Kiri no Toride s2 part 2"},
        {"[Kumo] 雾之堡垒 第二季 第2部 / Kiri no Toride - 03", "Kiri no Toride", "03", 2, 2,
         "Kiri no Toride s2 part 2"},
        // a Latin title ending in its own number for the season a mark elsewhere names gives it
        // once; a mark right after the number names a season of the numbered title
        {"[Kumo] 波神乐 第二季 / Nami Kagura 2 - 05", "Nami Kagura", "05", 2, 0, "Nami Kagura s2"},
        {"[Kumo] 波神乐 第2期 / Nami Kagura II - 05", "Nami Kagura", "05", 2, 0, "Nami Kagura s2"},
        {"[Kumo] 波神乐 第二季 / Nami Kagura 2nd Season - 05", "Nami Kagura", "05", 2, 0, "Nami Kagura s2"},
        {"[Kumo][波神乐 第二季][Nami Kagura 2][05]", "Nami Kagura", "05", 2, 0, "Nami Kagura s2"},
        {"[Kumo] 波神乐 第三季 / Nami Kagura 2 - 05", "Nami Kagura 2", "05", 3, 0, "Nami Kagura 2 s3"},
        {"[Kumo] Nami Kagura II S2 - 05", "Nami Kagura II", "05", 2, 0, "Nami Kagura II s2"},
        {"[Kumo] Nami Kagura 2 - 05", "Nami Kagura 2", "05", 0, 0, "Nami Kagura 2"}, // (no mark: as before)
        // a name in one script
        {"梅雨日和 第2期 05話.mp4", "梅雨日和", "05", 2, 0, "梅雨日和 s2"},
        {"梅雨日和 第二季 第5集", "梅雨日和", "5", 2, 0, "梅雨日和 s2"},
        {"[Kumo] 梅雨日和 第３期 - 07 [1080p]", "梅雨日和", "07", 3, 0, "梅雨日和 s3"},
        {"[Kumo] 第2期 梅雨日和 - 07", "梅雨日和", "07", 2, 0, "梅雨日和 s2"},
        {"[Kumo][梅雨日和][第2季][05][1080p].mkv", "梅雨日和", "05", 2, 0, "梅雨日和 s2"},
        // Latin marks
        {"Tsuyu Biyori Season 2 - 05", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu Biyori S2 - 05", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu Biyori 2nd Season - 05", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu Biyori Second Season - 05", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu Biyori Season II - 05", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu.Biyori.S02E05.1080p.WEB.mkv", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu Biyori (Season 2) - 05", "Tsuyu Biyori", "05", 2, 0, "Tsuyu Biyori s2"},
        {"Tsuyu Biyori S01E05.mkv", "Tsuyu Biyori", "05", 1, 0, "Tsuyu Biyori"},
        // a Roman numeral written as one character is its letters
        {"Tsuyu Biyori Season \u2162 - 05", "Tsuyu Biyori", "05", 3, 0, "Tsuyu Biyori s3"},
        {"[Kumo] Nami Kagura \u2161 - 05 [1080p]", "Nami Kagura II", "05", 0, 0, "Nami Kagura II"},
        {"[Kumo] Kiri no Toride Part \u2171 - 05", "Kiri no Toride", "05", 0, 2, "Kiri no Toride part 2"},
        // an ordinal's season takes no number after it, an ordinal before a part's number is the
        // title's
        {"[Raw] Tsuyu Biyori Second Season 19 RAW.mp4", "Tsuyu Biyori", "19", 2, 0, "Tsuyu Biyori s2"},
        {"[Kumo] Kiri the Third Part 4 - 05", "Kiri the Third", "05", 0, 4, "Kiri the Third part 4"},
        {"[Kumo] Kiri the 3rd Part IV - 05", "Kiri the 3rd", "05", 0, 4, "Kiri the 3rd part 4"},
        // a last folder that only marks a season gives it to a file name without a mark; any other
        // folder, or a file name's own mark, stands
        {"/mnt/nas/Tsuyu Biyori/Season 2/Tsuyu Biyori - 06.mkv", "Tsuyu Biyori", "06", 2, 0, "Tsuyu Biyori s2"},
        {"D:\\anime\\Tsuyu Biyori\\Season 3\\Tsuyu Biyori - 06.mkv", "Tsuyu Biyori", "06", 3, 0, "Tsuyu Biyori s3"},
        {"nas/露日和/第2期/露日和 第06話.mp4", "露日和", "06", 2, 0, "露日和 s2"},
        {"/mnt/nas/Season 2/Tsuyu Biyori S03E06.mkv", "Tsuyu Biyori", "06", 3, 0, "Tsuyu Biyori s3"},
        {"/mnt/nas/Season 2 Extras/Tsuyu Biyori - 06.mkv", "Tsuyu Biyori", "06", 0, 0, "Tsuyu Biyori"},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
        EXPECT_EQ(r.Ep, QString::fromUtf8(c.ep)) << c.input;
        EXPECT_EQ(r.Season, c.season) << c.input;
        EXPECT_EQ(r.Part, c.part) << c.input;
        EXPECT_EQ(MatchNameOf(r), QString::fromUtf8(c.matchName)) << c.input;
    }
}

// Every season word the reader knows is read alike in a name and in the last folder of a path, by
// the one reader of season marks: the season is given beside the title, the title keeps none of
// the word. A folder's "S02" needs no title before it; a file with no title of its own in a season's
// folder takes the show's folder above it as its title.
TEST_F(ReleaseParser, SeasonWordsOfEveryLanguageInNamesAndFolders) {
    for (const char* word : {"Saison", "Staffel", "Temporada", "Stagione", "Sezon", "Series"}) {
        const QString w = QString::fromLatin1(word);
        const struct {
            QString input;
            const char* name;
            const char* ep;
        } cases[] = {
            {QStringLiteral("Hotaru Zaka %1 2 - 05 [1080p].mkv").arg(w), "Hotaru Zaka", "05"},
            {QStringLiteral("[Kumo] Hotaru Zaka (%1 2) - 05.mkv").arg(w), "Hotaru Zaka", "05"},
            {QStringLiteral("Hotaru.Zaka.%1.02.E05.1080p.mkv").arg(w), "Hotaru Zaka", "05"},
            {QStringLiteral("Hotaru Zaka %1 II - 05.mkv").arg(w), "Hotaru Zaka", "05"},
            {QStringLiteral("/mnt/nas/Hotaru Zaka/%1 2/Hotaru Zaka - 05.mkv").arg(w), "Hotaru Zaka", "05"},
            {QStringLiteral("D:\\Anime\\Hotaru Zaka\\%1 02\\[Kumo] Hotaru Zaka - 05.mkv").arg(w), "Hotaru Zaka", "05"},
            {QStringLiteral("/mnt/nas/Hotaru Zaka/%1 2/05.mkv").arg(w), "Hotaru Zaka", "05"},
        };
        for (const auto& c : cases)
            expectSeason(c.input, c.name, c.ep, 2);
    }
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        int season;
    } cases[] = {
        // "S02" and "S2" as a folder of their own
        {"/mnt/nas/Hotaru Zaka/S02/Hotaru Zaka - 04.mkv", "Hotaru Zaka", "04", 2},
        {"/mnt/nas/Hotaru Zaka/s3/[Kumo] Hotaru Zaka - 04 [1080p].mkv", "Hotaru Zaka", "04", 3},
        // a file with no title of its own: the show's folder above the season's
        {"/mnt/nas/Hotaru Zaka/Season 2/06.mkv", "Hotaru Zaka", "06", 2},
        {"/mnt/nas/Hotaru Zaka/S02/Episode 06.mkv", "Hotaru Zaka", "06", 2},
        {"/mnt/nas/Hotaru Zaka/Season 2/S02E06.mkv", "Hotaru Zaka", "06", 2},
        {"nas/蛍坂/第2期/第06話.mp4", "蛍坂", "06", 2},
        // glued to its number
        {"Hotaru Zaka Staffel2 - 05.mkv", "Hotaru Zaka", "05", 2},
    };
    for (const auto& c : cases)
        expectSeason(QString::fromUtf8(c.input), c.name, c.ep, c.season);
}

// Season 0 is the show's specials, named by a marker ("S00E02"), a season word numbered 0 or a
// "Specials" folder: the title stands whole, and the matchers compare it as the specials'.
// A number in a last folder that no mark places is kept apart for the round ("Disc 2"); the
// title's own number in its folder is placed.
TEST_F(ReleaseParser, SpecialsAndNumberedFolders) {
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        bool specials;
        bool folderNumber;
    } cases[] = {
        {"Fuurin S00E02 [1080p].mkv", "Fuurin", "02", true, false},
        {"Fuurin.S00E02.1080p.WEB.x264.mkv", "Fuurin", "02", true, false},
        {"/mnt/nas/Fuurin/Specials/Fuurin - 06.mkv", "Fuurin", "06", true, false},
        {"/mnt/nas/Fuurin/SPs/[Kumo] Fuurin - 02 [1080p].mkv", "Fuurin", "02", true, false},
        {"/mnt/nas/Fuurin/Season 00/Fuurin - 03.mkv", "Fuurin", "03", true, false},
        {"/mnt/nas/Fuurin/Staffel 0/Fuurin - 03.mkv", "Fuurin", "03", true, false},
        {"/mnt/nas/Fuurin/Specials/02.mkv", "Fuurin", "02", true, false},
        {"/mnt/nas/Fuurin/S00/Fuurin - 01.mkv", "Fuurin", "01", true, false},
        {"/mnt/nas/Fuurin/Disc 2/Fuurin - 05.mkv", "Fuurin", "05", false, true},
        {"/mnt/nas/Fuurin/BD2/Fuurin - 05.mkv", "Fuurin", "05", false, true},
        {"/mnt/nas/Fuurin 2/Fuurin - 05.mkv", "Fuurin", "05", false, true},
        {"/mnt/nas/Fuurin 2/Fuurin 2 - 05.mkv", "Fuurin 2", "05", false, false},
        {"/mnt/nas/Fuurin (2024)/Fuurin - 05.mkv", "Fuurin", "05", false, false},
        {"/mnt/nas/[Kumo] Fuurin (01-12) [1080p]/Fuurin - 05.mkv", "Fuurin", "05", false, false},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
        EXPECT_EQ(r.Ep, QString::fromUtf8(c.ep)) << c.input;
        EXPECT_EQ(r.Specials, c.specials) << c.input;
        EXPECT_EQ(r.FolderNumber, c.folderNumber) << c.input;
        EXPECT_EQ(r.Season, 0) << c.input;
        EXPECT_EQ(MatchNameOf(r), QString::fromUtf8(c.name) + (c.specials ? " specials" : "")) << c.input;
    }
}

// Words after an episode's number that follows a " - " are the episode's: a season or part word
// there is no mark of the show, and a year beside a season of the year is no episode.
TEST_F(ReleaseParser, WordsAfterTheEpisodeAreTheEpisodes) {
    const Expected cases[] = {
        {"Akane Sora - 14 Forever Part 2 [1080p].mkv", "Akane Sora", "14", false, false, -1},
        {"Akane Sora - 05 Part 1.mkv", "Akane Sora", "05", false, false, -1},
        {"[Kumo] Akane Sora - 07 Staffel 2.mkv", "Akane Sora", "07", false, false, -1},
        {"Akane Sora - 08 第2期.mp4", "Akane Sora", "08", false, false, -1},
        {"Akane Sora Season 2 - 09 Part 2.mkv", "Akane Sora", "09", false, false, -1, 2},
    };
    for (const Expected& c : cases)
        expectParses(c);
    for (const char* input : {"Winter 2027 Anime Lineup - Sakura News", "Spring 2026 Preview - Anime Board",
                              "2026 Autumn Lineup - Anime Board"}) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(input), r);
        EXPECT_NE(r.Ep.toInt(), 2027) << input;
        EXPECT_NE(r.Ep.toInt(), 2026) << input;
        EXPECT_TRUE(r.Name.isEmpty() || r.Name.contains(u' ')) << input << ": " << r.Name.toStdString();
    }
}

// A count written with dots or dashes, or after "Part", is an episode of a total as "N of M" is.
TEST_F(ReleaseParser, ACountOfAnyWritingIsAnEpisodeOfATotal) {
    const Expected cases[] = {
        {"Kinmokusei.Part.09.of.24.1080p.WEB.x264.mkv", "Kinmokusei", "09", false, false, 24},
        {"Kinmokusei 09.of.24 [1080p].mkv", "Kinmokusei", "09", false, false, 24},
        {"Kinmokusei.09-of-24.1080p.mkv", "Kinmokusei", "09", false, false, 24},
        {"Kinmokusei - Part 10 of 24 [1080p].mkv", "Kinmokusei", "10", false, false, 24},
        {"Kinmokusei Part 3 of 12.mkv", "Kinmokusei", "3", false, false, 12},
    };
    for (const Expected& c : cases)
        expectParses(c);
}

// "N of M" is episode N of a total of M, in any bracket or in none: the total is never the episode
// and no word of the title.
TEST_F(ReleaseParser, ACountIsAnEpisodeOfATotal) {
    const Expected cases[] = {
        {"Sasa Nagare - 05 of 24 [1080p].mkv", "Sasa Nagare", "05", false, false, 24},
        {"Sasa Nagare (5 of 12).mkv", "Sasa Nagare", "5", false, false, 12},
        {"[Kumo] Sasa Nagare [05 of 12].mkv", "Sasa Nagare", "05", false, false, 12},
        {"Sasa Nagare 05 of 12.mkv", "Sasa Nagare", "05", false, false, 12},
        {"Sasa_Nagare_-_05_of_24_[720p].mkv", "Sasa Nagare", "05", false, false, 24},
        {"Sasa Nagare - Episode 5 of 12", "Sasa Nagare", "5", false, false, 12},
        {"[Kumo] Sasa Nagare {07 of 13} [BD]", "Sasa Nagare", "07", false, false, 13},
    };
    for (const Expected& c : cases)
        expectParses(c);
}

// The title's bracket is the one holding it, wherever it stands: not the release group, not a
// category or season label, not a count of episodes; the words outside that only number the
// season and the episode leave it the title.
TEST_F(ReleaseParser, TheTitlesBracketIsChosenByWhatItHolds) {
    const struct {
        const char* input;
        const char* name;
        int ep;
        int season;
    } cases[] = {
        {"[Kumo] [Kiri no Toride] 2nd Season - 03 [1080p]", "Kiri no Toride", 3, 2},
        {"[Kumo] [Kiri no Toride] Season 2 - 03", "Kiri no Toride", 3, 2},
        {"[Kumo] [Kiri no Toride] S02E06 [1080p]", "Kiri no Toride", 6, 2},
        {"[Kumo] [雾之堡垒] 第2期 - 03", "雾之堡垒", 3, 2},
        {"[Kumo][国漫][Kiri no Toride][03][1080p]", "Kiri no Toride", 3, 0},
        {"[Kumo][国漫][雾之堡垒][06集]", "雾之堡垒", 6, 0},
        // (labels read so before)
        {"[Kumo][4月新番][Kiri no Toride][03]", "Kiri no Toride", 3, 0},
        {"[Kumo][TV][Kiri no Toride][03]", "Kiri no Toride", 3, 0},
        {"[国漫][雾之堡垒][03][1080P]", "雾之堡垒", 3, 0},
        {"[Kumo][Kiri no Toride][06集][1080p]", "Kiri no Toride", 6, 0},
        {"[Kumo][雾之堡垒][第06集][1080P]", "雾之堡垒", 6, 0},
        // a count of episodes in a group of its own beside a title outside the groups
        {"雾之堡垒 第二季 [06集] 1080P.mp4", "雾之堡垒", 6, 2},
        {"雾之堡垒 [第07话] [1080P]", "雾之堡垒", 7, 0},
        // a numeral ending one title of a pair ends the other as well
        {"[Kumo][雾之堡垒 II][Kiri no Toride][04][1080P]", "雾之堡垒 II", 4, 0},
        // many groups of words: the title's is chosen among the first, the episode comes after all
        {"[Kumo][Kiri no Toride][Extra][Omake][Tokuten][Furoku][07][1080p]", "Kiri no Toride", 7, 0},
        {"[Kumo][Kiri][Toride][Extra][Omake][第07话]", "Kiri", 7, 0},
        {"[Kumo][雾之堡垒][Kiri no Toride][Extra][Omake][Tokuten][09]", "雾之堡垒", 9, 0},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
        EXPECT_EQ(r.Ep.toInt(), c.ep) << c.input;
        EXPECT_EQ(r.Season, c.season) << c.input;
    }
}

// A path's folders are never words of the title, whether or not they exist on this machine (a
// player showing a file from another one); a "/" of the title or between a title's two scripts
// parts no folder.
TEST_F(ReleaseParser, APathsFoldersAreNoTitleWords) {
    const Expected cases[] = {
        {"nas/動画/萤火街道/[Kumo] Hotaru Kaidou - 09 (1080p).mkv", "Hotaru Kaidou", "09", false, false, -1},
        {"/mnt/nas/動画/萤火街道/[Kumo] Hotaru Kaidou - 09 (1080p).mkv", "Hotaru Kaidou", "09", false, false, -1},
        {"/mnt/nas/anime/Hotaru Kaidou 2nd Season/Hotaru Kaidou - 09.mkv", "Hotaru Kaidou", "09", false, false, -1},
        {"~/Videos/Hotaru Kaidou/Hotaru Kaidou - 09.mkv", "Hotaru Kaidou", "09", false, false, -1},
        {"Z:\\anime\\Hotaru Kaidou\\Hotaru Kaidou - 09.mkv", "Hotaru Kaidou", "09", false, false, -1},
        {"videos/[Kumo] Hotaru Kaidou - 09.mkv", "Hotaru Kaidou", "09", false, false, -1},
        // no path, as before
        {"[Kumo] 萤火街道 / Hotaru Kaidou - 09", "Hotaru Kaidou", "09", false, false, -1},
        {"萤火街道/Hotaru Kaidou 09.mkv", "Hotaru Kaidou", "09", false, false, -1},
        {"[Kumo][萤火街道/Hotaru Kaidou][09]", "Hotaru Kaidou", "09", false, false, -1},
        {"Sora/Umi - 05.mkv", "Sora Umi", "05", false, false, -1},
        {"12/7 Hoshi - 05.mkv", "12 7 Hoshi", "05", false, false, -1},
    };
    for (const Expected& c : cases) {
        expectParses(c);
        NameEpSet r;
        ParseFileName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
    }
}

// A version mark after the title and its brackets is the release's version, never an episode; a
// batch from the first episode, written with an unpadded "1", gives that episode; an episode word
// in front of the title names the episode; a range may carry a version on both numbers; a bracket
// group of release information is no part of the title though it holds a word the parser does not
// know.
TEST_F(ReleaseParser, VersionsBatchesAndReleaseInformation) {
    const struct {
        const char* input;
        const char* name;
        const char* ep;
        bool unnumbered;
        const char* year = "";
        const char* qualifier = "";
    } cases[] = {
        {"Kaze Film [BD 1080p] v2.mkv", "Kaze Film", "01", true},
        {"Kaze Film (1999) [BD] - KRP v3.mkv", "Kaze Film", "01", true, "1999"},
        {"Kaze Film [BD] v2 [1080p].mkv", "Kaze Film", "01", true},
        {"[Kumo] Kaze Film (DVD) ver2.mkv", "Kaze Film", "01", true},
        {"[Kumo] Kaze Film [BD] - v2.mkv", "Kaze Film", "01", true},
        {"Kaze_Tani_1-13_(BD)", "Kaze Tani", "1", false},
        {"Kaze Tani 1-24 (BD 1080p)", "Kaze Tani", "1", false},
        {"Episode 14 Kaze Tani [1080p].mkv", "Kaze Tani", "14", false},
        {"Episode 03 Kaze Tani 2 (BD).mkv", "Kaze Tani 2", "03", false},
        {"EP05 - Kaze Tani [720p].mp4", "Kaze Tani", "05", false},
        {"[Kumo] Kaze Tani - 01v2-03v2 [1080p]", "Kaze Tani", "03", false},
        {"[Kumo] Kaze Tani - 01v2-12v2 [BD]", "Kaze Tani", "01", false},
        {"[Kumo] Kaze Tani (BD 1280x720 AVC AACx3 Subx3) - 05.mkv", "Kaze Tani", "05", false},
        {"[Kumo] Kaze Tani (BD 1080p HEVC Opus NewSubs) - 05.mkv", "Kaze Tani", "05", false},
        {"Kaze Tani (DVD 704x396 XviD MP3x2) - 03.avi", "Kaze Tani", "03", false},
    };
    for (const auto& c : cases) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(c.input), r);
        EXPECT_EQ(r.Name, QString::fromUtf8(c.name)) << c.input;
        EXPECT_EQ(r.Ep, QString::fromUtf8(c.ep)) << c.input;
        EXPECT_EQ(r.UnNumbered, c.unnumbered) << c.input;
        EXPECT_EQ(r.Year, QString::fromUtf8(c.year)) << c.input;
        EXPECT_EQ(r.Qualifier, QString::fromUtf8(c.qualifier)) << c.input;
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
        {"2 × 3 ÷ 4 ¿Sí?", "2 x 3 4 Si"},      // other characters below 256 are blanks, "×" an "x"
        {"SPY×FAMILY", "SPY x FAMILY"},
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
        // a text that cleaning leaves as it is, and texts one character away from one
        {"Clean Title 2 & Co!", "Clean Title 2 & Co!"},
        {"Clean  Title", "Clean Title"},
        {" Clean Title", "Clean Title"},
        {"Clean Title ", "Clean Title"},
        {"Shinʼichi Show", "Shinichi Show"},
        {"Clean Tïtle", "Clean Title"},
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

// The parser's own text steps against the plain forms they stand for, over every short text of
// the characters that matter to them.
TEST(ReleaseParserHelpers, WordTablesFindWhatASearchWithoutCaseFinds) {
    const QStringList words = {QStringLiteral("h264"), QStringLiteral("x"), QStringLiteral("xv"),
                               QStringLiteral("a\u00e9b"), QStringLiteral("\u00e9t"), QStringLiteral("aa"),
                               QStringLiteral("720p")};
    const ReleaseRules::WordSet set(words);
    // texts of the words' pieces in both cases, a character outside ASCII and a blank
    const QStringList pieces = {QStringLiteral("h2"), QStringLiteral("H"), QStringLiteral("64"), QStringLiteral("x"),
                                QStringLiteral("V"), QStringLiteral("a"), QStringLiteral("\u00e9"), QStringLiteral("b"),
                                QStringLiteral("72"), QStringLiteral("0P"), QStringLiteral(" ")};
    for (int code = 0; code < 11 * 11 * 11 * 11; ++code) {
        QString text;
        for (int k = 0, c = code; k < 4; ++k, c /= 11)
            text += pieces[c % 11];
        quint64 expected = 0;
        for (qsizetype w = 0; w < words.size(); ++w)
            if (words[w][0].unicode() >= 128 || text.contains(words[w], Qt::CaseInsensitive))
                expected |= quint64(1) << w;
        // (a capital outside ASCII is no match for its small letter here: only ASCII folds)
        if (text.contains(QChar(0x00c9)))
            continue;
        ASSERT_EQ(set.present(text), expected) << text.toStdString();
    }
}

TEST(ReleaseParserHelpers, SignsSeenAreTheSignsTheTextHolds) {
    for (const QString& text : {QString(), QStringLiteral("[a](b){c}%.-_"), QStringLiteral("\u3010x\u3011 \u00ff\uffff\u005b"),
                                QStringLiteral("/~;:?"), QStringLiteral("\u012e\u0129\u1f2e\uff3b"),
                                QStringLiteral("\u0100[")}) {
        const ReleaseRules::SignsSeen seen(text);
        for (const char c : ReleaseRules::SignsSeen::Signs)
            EXPECT_EQ(seen.has(c), text.contains(QChar(c))) << text.toStdString() << " '" << c << "'";
    }
}

TEST(ReleaseParserHelpers, LabelGroupsByTheirWordsWhateverSignsStandAround) {
    const struct {
        const char16_t* group;
        bool label;
    } cases[] = {
        {u"", true}, {u" \u2605 - \u2606 ", true}, // signs only
        {u"encoded by Someone", true}, {u"  - Encode By X", true}, {u"\u2605SUBBED BY\u2605 us", true},
        {u"(ripped by) Grp", true}, {u"\u017Fubbed by Grp", true}, // a long s folds to "s"
        {u"Encoded", false}, {u"Tsuki Hana", false}, {u"e", false}, {u"Subs by", false}, {u"1080p", false},
        {u"10\u6708\u65B0\u756A", true}, {u"2024\u5E741\u6708", true}, {u"\u5B57\u5E55\u7EC4", true},
        {u"\u2605 \u6708\u756A", true}, {u"\u98CE\u4E4B\u8C37", false}, {u"Kaze \u98CE\u4E4B\u8C37", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseRules::isLabelGroup(QStringView(c.group)), c.label) << QString::fromUtf16(c.group).toStdString();
}
