// Real-looking release names of many kinds, recognised against one small list: every name must
// lead to the right show and episode, or to none. A wrong show or episode would be written into
// the user's list; no match only shows "not recognised".
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"

namespace {

struct ListEntry {
    int id;
    const char* title;
    QStringList synonyms;
    int episodes;
    int startYear = 0; // the year the show started airing, 0 when the list does not say
    int startMonth = 4;
    int type = 1; // the list's media type: 1 TV, 2 OVA, 3 movie, 4 special, 5 ONA
};

const ListEntry kList[] = {
    {1, "Sousou no Frieren", {}, 28},
    {2, "Spy x Family", {}, 12},
    {3, "Vinland Saga", {}, 24},
    {4, "Vinland Saga Season 2", {}, 24},
    {5, "Hyouka", {}, 22},
    {6, "Clannad: After Story", {}, 24},
    {8, "Toradora!", {}, 25},
    {9, "K-On!", {}, 13},
    {10, "K-On!!", {}, 26},
    {11, "Mob Psycho 100", {}, 12},
    {12, "Mob Psycho 100 II", {}, 13},
    {13, "Steins;Gate", {}, 24},
    {14, "Steins;Gate 0", {}, 23},
    {17, "Kimi no Na wa.", {"Your Name."}, 1},
    {18, "3-gatsu no Lion", {"March Comes in Like a Lion"}, 22},
    {19, "Gintama'", {}, 51},
    {20, "ひだまりスケッチ", {}, 12},
    {21, "Mushishi", {}, 26},
    {22, "Natsume Yuujinchou Shi", {}, 13},
    {24, "Made in Abyss", {}, 13},
    {25, "Bocchi the Rock!", {}, 12},
    {28, "3x3 Eyes", {}, 4},
};

TitleMatcher::Entries corpusList() {
    TitleMatcher::Entries list;
    for (const ListEntry& s : kList)
        list.push_back(AnimeFixture::makeEntry(s.id, QString::fromUtf8(s.title), s.synonyms, s.episodes));
    return list;
}

struct Named {
    const char* media;
    int id; // 0: no entry of the list
    int episode;
};

// Parse and match at the default level, as one poll does.
void expectRecognised(const TitleMatcher& m, const char* group, const Named& c) {
    const QString media = QString::fromUtf8(c.media);
    NameEpSet r;
    ParseReleaseName(media, r);
    const int id = r.Name.isEmpty() ? -1 : RecognizeMedia(m, media, r, 1, false);
    if (c.id == 0) {
        EXPECT_LT(id, 0) << group << ": " << c.media << " (name \"" << r.Name.toStdString() << "\")";
        return;
    }
    EXPECT_EQ(id, c.id) << group << ": " << c.media << " (name \"" << r.Name.toStdString() << "\")";
    EXPECT_EQ(r.Ep.toInt(), c.episode) << group << ": " << c.media;
}

class RecognitionCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults(); // the player source on, the web source off, all statuses looked at
        list_ = corpusList();
    }
    void check(const char* group, std::initializer_list<Named> names) {
        const TitleMatcher m(&list_, MatchStatusFilters::fromSettings());
        for (const Named& c : names)
            expectRecognised(m, group, c);
    }
    // The same against a list of the table's own.
    void checkAgainst(const char* group, std::initializer_list<ListEntry> list, std::initializer_list<Named> names) {
        TitleMatcher::Entries own;
        for (const ListEntry& s : list) {
            own.push_back(AnimeFixture::makeEntry(s.id, QString::fromUtf8(s.title), s.synonyms, s.episodes));
            if (s.startYear != 0) own.back()->series_start = QDate(s.startYear, s.startMonth, 1);
            own.back()->series_type = s.type;
        }
        const TitleMatcher m(&own, MatchStatusFilters::fromSettings());
        for (const Named& c : names)
            expectRecognised(m, group, c);
    }
    // The same with the list in its order and reversed: no answer may depend on the order.
    void checkInEitherOrder(const char* group, std::initializer_list<ListEntry> list,
                            std::initializer_list<Named> names) {
        checkAgainst(group, list, names);
        const std::vector<ListEntry> reversed(std::rbegin(list), std::rend(list));
        TitleMatcher::Entries own;
        for (const ListEntry& s : reversed) {
            own.push_back(AnimeFixture::makeEntry(s.id, QString::fromUtf8(s.title), s.synonyms, s.episodes));
            if (s.startYear != 0) own.back()->series_start = QDate(s.startYear, s.startMonth, 1);
            own.back()->series_type = s.type;
        }
        const TitleMatcher m(&own, MatchStatusFilters::fromSettings());
        const std::string reversedGroup = std::string(group) + " (list reversed)";
        for (const Named& c : names)
            expectRecognised(m, reversedGroup.c_str(), c);
    }
    TitleMatcher::Entries list_;
};

TEST_F(RecognitionCorpus, GroupReleasesWithBracketTags) {
    check("bracket tags",
          {
              {"[SubsPlease] Sousou no Frieren - 05 (1080p) [F02B9CBF].mkv", 1, 5},
              {"[Erai-raws] Spy x Family - 12 [1080p][Multiple Subtitle].mkv", 2, 12},
              {"[Commie] Hyouka - 05 [BD 720p AAC] [B6E8D2E1].mkv", 5, 5},
              {"[Coalgirls]_Clannad_After_Story_06_(1920x1080_Blu-Ray_FLAC)_[D1A2B3C4].mkv", 6, 6},
              {"[Underwater] Toradora! - 25 (BD 720p) [C0FFEE12].mkv", 8, 25},
              {"[Grp] Mob Psycho 100 - 05 [720p].mkv", 11, 5},
              {"[Grp] Mob Psycho 100 II - 05 [720p].mkv", 12, 5},
              {"[Grp] Steins;Gate 0 - 03 [1080p].mkv", 14, 3},
              {"[Grp] Steins;Gate - 12 [BD].mkv", 13, 12},
              {"[Grp] 3-gatsu no Lion - 10 [720p].mkv", 18, 10},
              {"[Grp] Gintama' - 12 [480p].mkv", 19, 12},
              {"[Grp] Natsume Yuujinchou Shi - 04 [720p].mkv", 22, 4},
              {"[Grp] Made in Abyss - 13 [1080p].mkv", 24, 13},
              {"[Grp] 3x3 Eyes - 02 [DVD].mkv", 28, 2},
              {"[Grp] Mushishi - 20 [DVD][5E6F7A8B].avi", 21, 20},
              {"[Grp] Kimi no Na wa. [BD 1080p].mkv", 17, 1},
              {"[Grp] Your Name. [BD 1080p].mkv", 17, 1},
              {"[Grp] March Comes in Like a Lion - 02 [720p].mkv", 18, 2},
              {"[Grp] Grp Show [05 of 12].avi", 0, 0},
              {"Hyouka [05 of 22].avi", 5, 5},
          });
}

TEST_F(RecognitionCorpus, PlainAndUnderscoredNames) {
    check("plain",
          {
              {"Mushishi 05.avi", 21, 5},
              {"Mushishi - 05 (DVD 480p).avi", 21, 5},
              {"05 Mushishi.avi", 21, 5},
              {"Hyouka_-_03_[720p].mkv", 5, 3},
              {"ひだまりスケッチ 05.mkv", 20, 5},
              {"Made in Abyss Episode 6 - The Edge of the Abyss.mkv", 24, 6},
              {"Made in Abyss 第6話 (1280x720 x264).mp4", 24, 6},
          });
}

TEST_F(RecognitionCorpus, NamesNotInTheListMatchNothing) {
    check("not in the list",
          {
              {"進撃の巨人 03.mkv", 0, 0},
              {"[Grp] 進撃の巨人 - 03 [1080p].mkv", 0, 0},
              {"[Grp] Completely Unknown - 03.mkv", 0, 0},
              {"[Grp] Made in Abyss - 14 [720p].mkv", 0, 0}, // beyond its 13 episodes
          });
}

TEST_F(RecognitionCorpus, ExclamationMarksTellTwoSeasonsApart) {
    check("exclamation marks",
          {
              {"[Grp] K-On! - 05 [720p].mkv", 9, 5},
              {"[Grp] K-On!! - 02 [720p].mkv", 10, 2},
              {"[Grp] Bocchi the Rock! - 08 (1080p) [ABCD1234].mkv", 25, 8},
          });
}

TEST_F(RecognitionCorpus, TechnicalTokensOutsideBrackets) {
    check("technical tokens",
          {
              {"Sousou_no_Frieren_-_07_-_H264_-_720p_-_0F1E2D3C.mkv", 1, 7},
              {"Made in Abyss - 03 1080p x265 10bit AAC2.0.mkv", 24, 3},
              {"Sousou no Frieren - 10 HEVC 10bit FLAC.mkv", 1, 10},
              {"Spy x Family - 06 1920x1080 AV1 Opus.mkv", 2, 6},
              {"Hyouka 07 DTS-HD MA 5.1.mkv", 5, 7},
              {"Mushishi - 08 - 720p - AC3.avi", 21, 8},
              {"Mushishi 09 Hi10p 8A9B0C1D.mkv", 21, 9},
          });
}

TEST_F(RecognitionCorpus, SeasonAndEpisodeTogether) {
    check("season and episode",
          {
              {"Vinland.Saga.S01E05.1080p.WEB.x264.mkv", 3, 5},
              {"Vinland.Saga.S02E05.1080p.WEB.H264.mkv", 4, 5},
              {"vinland.saga.2x05.hdtv.xvid.avi", 4, 5},
              {"Vinland Saga s2e7.mkv", 4, 7},
              {"Hyouka.S01E03.BluRay.1080p.FLAC.x264.mkv", 5, 3},
              {"[Judas] Vinland Saga - S02E11.mkv", 4, 11},
          });
}

// A name that names a later season never lands on an entry of another season: with no entry of
// that season in the list it matches nothing (the word matchers leave out short words such as
// "s3" or "iii", and would otherwise take the first season's entry).
TEST_F(RecognitionCorpus, ALaterSeasonNeverFallsBackToAnotherSeason) {
    check("later seasons",
          {
              {"Vinland.Saga.S03E05.1080p.WEB.x264.mkv", 0, 0},
              {"[Grp] Vinland Saga S3 - 05.mkv", 0, 0},
              {"[Grp] Vinland Saga Season 3 - 05.mkv", 0, 0},
              {"Spy.x.Family.S02E03.1080p.mkv", 0, 0},
              {"[Grp] Spy x Family S2 - 03.mkv", 0, 0},
              {"[Grp] Made in Abyss Season 3 - 03.mkv", 0, 0},
              {"[Grp] Made in Abyss 3rd Season - 03.mkv", 0, 0},
              {"Mob Psycho 100 III - 03.mkv", 0, 0},
              {"Mob.Psycho.100.S03E03.mkv", 0, 0},
              // The season the name names is still found, whichever way its title writes it.
              {"Mob.Psycho.100.S02E03.mkv", 12, 3},
              {"[Grp] Vinland Saga S2 - 05.mkv", 4, 5},
              {"[Grp] Vinland Saga 2nd Season - 05.mkv", 4, 5},
          });
}

TEST_F(RecognitionCorpus, VersionMarksRangesAndFractions) {
    check("versions, ranges, fractions",
          {
              {"[Grp] Hyouka - 09v0 [720p].mkv", 5, 9},
              {"[Grp] Spy x Family - 05v2 [1080p].mkv", 2, 5},
              {"[Grp] Mushishi - 07v5.mkv", 21, 7},
              {"[Grp] Hyouka - 01-03 [720p].mkv", 5, 3},
              {"Toradora! 11~12.mkv", 8, 12},
              {"[Grp] Spy x Family - 04.5 [720p].mkv", 0, 0}, // no episode of the series: a recap or special
          });
}

TEST_F(RecognitionCorpus, AnEpisodeMarkerWinsOverLaterNumbers) {
    check("episode markers",
          {
              {"Mushishi Ep06 Cat239.mkv", 21, 6},
              {"[Grp] Hyouka EP 12 [720p].mkv", 5, 12},
              {"Natsume Yuujinchou Shi - Episode 03 - Title 2.mkv", 22, 3},
              {"Made in Abyss 第7話 Part 2.mp4", 24, 7},
          });
}

// The word matchers leave out short words, numbers and kind marks among them: a name takes an
// entry only when both carry the same numbers ("2", "2.5", "0", "100"; "2nd", "II", "S2" and
// "second season" as 2) and the same kinds (OVA, ONA, special, PV, pilot, movie, recap). Each
// season, part and kind of a show has its own entry here.
TEST_F(RecognitionCorpus, NumbersAndKindsOfTheTitleMustAgree) {
    checkAgainst("numbers and kinds",
                 {
                     {301, "Yume Tales", {}, 12},
                     {302, "Yume Tales 2", {}, 12},
                     {303, "Yume Tales 2.5", {}, 4},
                     {304, "Yume Tales OVA", {}, 2},
                     {305, "Yume Tales Movie: Starfall", {}, 1},
                     {306, "Yume Tales Specials", {}, 6},
                     {307, "Iron Squad No.9", {}, 13},
                     {308, "Iron Squad", {}, 24},
                     {309, "Hana Biyori", {}, 12},
                     {310, "Hana Biyori 2nd Season", {}, 12},
                     {311, "Kaze Riders", {}, 12},
                     {312, "Kaze Riders II", {}, 12},
                     {313, "Deep Line", {}, 12},
                     {314, "Deep Line 0", {}, 10},
                     {315, "Legion Hearts", {}, 12},
                     {316, "Legion Hearts 100", {}, 24},
                     {317, "Star Garden", {}, 12},
                     {318, "Star Garden Recap", {}, 1},
                     {319, "Night Gate", {}, 12},
                     {320, "Night Gate ONA", {}, 6},
                     {323, "Mirai Walker Final Season Part 2", {}, 12},
                     {324, "Geass Rebellion", {"Geass: Lelouch of the Rebellion"}, 25},
                     {325, "Geass Rebellion R2", {"Geass: Lelouch of the Rebellion R2"}, 25},
                     {321, "Heaven Fortress", {"Tenkuu Yousai Chronicle"}, 12},
                     {322, "Heaven Fortress OVA", {"Tenkuu Yousai Chronicle OVA"}, 3},
                 },
                 {
                     {"[Grp] Yume Tales - 04 [1080p].mkv", 301, 4},
                     {"[Grp] Yume Tales 2 - 04 [1080p].mkv", 302, 4},
                     {"[Grp] Yume Tales II - 05.mkv", 302, 5},
                     {"[Grp] Yume Tales Second Season - 05.mkv", 302, 5},
                     {"[Grp] Yume Tales OVA - 02 [720p].mkv", 304, 2},
                     {"[Grp] Yume Tales Special - 05.mkv", 306, 5},
                     {"Yume Tales SP 05.mkv", 306, 5},
                     {"[Grp] Yume Tales 3 - 01.mkv", 0, 0},
                     {"[Grp] Yume Tales Pilot.mkv", 0, 0},
                     {"Iron Squad No.9 - 07.mkv", 307, 7},
                     {"Iron Squad - 20.mkv", 308, 20},
                     {"[Grp] Hana Biyori S2 - 03.mkv", 310, 3},
                     {"Hana Biyori Season 2 - 12.mkv", 310, 12},
                     {"[Grp] Kaze Riders 2nd Season - 03.mkv", 312, 3},
                     {"[Grp] Kaze Riders 2 - 03.mkv", 312, 3},
                     {"Kaze Riders - 03.mkv", 311, 3},
                     // a word holding a digit is the title's mark
                     {"Geass Rebellion R2 | Geass Lelouch of the Rebellion R2 - 25", 325, 25},
                     {"Geass Rebellion | Geass Lelouch of the Rebellion - 25", 324, 25},
                     {"[Grp] Geass Rebellion R2 - 03.mkv", 325, 3},
                     {"[Grp] Deep Line Zero - 05.mkv", 314, 5},
                     {"[Grp] Deep Line - 05.mkv", 313, 5},
                     {"Legion Hearts 100 - 05.mkv", 316, 5},
                     {"Legion Hearts - 05.mkv", 315, 5},
                     {"[Grp] Star Garden Recap [1080p].mkv", 318, 1},
                     {"[Grp] Star Garden Recap Special [1080p].mkv", 0, 0},
                     {"Star Garden - 05.mkv", 317, 5},
                     {"Night Gate ONA - 03.mkv", 320, 3},
                     {"Night Gate Web ONA - 03.mkv", 320, 3},
                     {"Night Gate Web - 03.mkv", 319, 3},
                     // a name that names no part names the first: the list's second part is not it
                     {"[Grp] Mirai Walker Final Season - 05.mkv", 0, 0},
                     {"[Grp] Mirai Walker Final Season Part 2 - 05.mkv", 323, 5},
                     // the synonym matcher keeps the kinds apart as well
                     {"[Grp] Tenkuu Yousai OVA - 02 (BD).mkv", 322, 2},
                     {"[Grp] Tenkuu Yousai - 02 (BD).mkv", 321, 2},
                 });
}

// An entry that fits the name but cannot hold its episode ends the round with no match: a looser
// matcher would hand the name to another show that merely shares words with it.
TEST_F(RecognitionCorpus, AnEpisodeBeyondTheFittingEntryFindsNoOtherShow) {
    checkAgainst("episode beyond the count",
                 {
                     {401, "Akane Sky", {}, 1},
                     {402, "Akane Sky Zero Horizon", {}, 10},
                     {403, "Blade Hunters", {}, 12},
                     {404, "Blade Hunters Extreme Edition", {}, 24},
                     {405, "The Last Serve", {}, 1},
                     {406, "Serve", {"The Last Serve Again"}, 24},
                 },
                 {
                     {"[Grp] Akane Sky - 05 [1080p].mkv", 0, 0},
                     {"[Grp] Akane Sky [BD].mkv", 401, 1},
                     {"[Grp] Blade Hunters - 20.mkv", 0, 0},
                     {"[Grp] Blade Hunters Remix - 20.mkv", 0, 0},
                     {"[Grp] Blade Hunters - 05.mkv", 403, 5},
                     {"[Grp] Blade Hunters Extreme - 20.mkv", 404, 20},
                     {"The Last Serve - 05.mkv", 0, 0},
                     {"The Last Serve Agai - 05.mkv", 0, 0},
                 });
}

// The blank-free matchers compare letters of every script; a name with no letter left compares
// with nothing (it once reduced to its digits and took a show ending in the same digit).
TEST_F(RecognitionCorpus, BlankFreeMatchersReadEveryScript) {
    checkAgainst("every script",
                 {
                     {501, "ひだまりスケッチ 3", {}, 12},
                     {502, "Кот и пёс", {}, 12},
                     {503, "Mori no Oto", {"森の音"}, 12},
                     {504, "Umi no Uta", {"海の歌 2"}, 12},
                     {505, "7", {}, 12},
                 },
                 {
                     {"進撃の巨人 3 - 05.mkv", 0, 0},
                     {"[Grp] ひだまり・スケッチ 3 - 05.mkv", 501, 5},
                     {"Котипёс 04.mkv", 502, 4},
                     {"Пёс 04.mkv", 0, 0},
                     {"[Grp] 森の音! - 02.mkv", 503, 2},
                     {"[Grp] 空の歌 2 - 03.mkv", 0, 0},
                     {"[Grp] ★ 7 ★ - 03.mkv", 0, 0},
                 });
}

// Numbers that belong to the title stay in it and are never the episode: decimals, "No.9", a
// number before PV, numbers inside a title, years; volume marks and technical words are never the
// episode either.
TEST_F(RecognitionCorpus, NumbersOfTheTitleAreNeverTheEpisode) {
    checkAgainst("numbers of the title",
                 {
                     {601, "Redo 4.44 Final Cut", {}, 1},
                     {602, "Redo", {}, 12},
                     {603, "Yume Tales 2.5", {}, 6},
                     {604, "Yume Tales", {}, 12},
                     {605, "Night Gate OVA2.5", {}, 1},
                     {606, "Night Gate OVA", {}, 2},
                     {607, "Night Gate", {}, 12},
                     {608, "Iron Squad No.9", {}, 1},
                     {609, "Iron Squad", {}, 24},
                     {610, "Star Garden 2 PV", {}, 1},
                     {611, "Star Garden 2", {}, 12},
                     {612, "Star Garden", {}, 12},
                     {613, "Team 801 Diaries", {}, 12},
                     {614, "Team", {}, 24},
                     {615, "Legend of the 47 Ronin", {}, 1},
                     {616, "Area 88", {}, 12},
                     {617, "The Last Serve 2023", {}, 1},
                     {618, "The Last Serve", {}, 12},
                     {619, "Aoi Koe", {}, 12},
                 },
                 {
                     {"[Grp] Redo 4.44 Final Cut [BD 1080p].mkv", 601, 1},
                     {"Redo - 05.mkv", 602, 5},
                     {"[Grp] Yume Tales 2.5 - 04 [720p].mkv", 603, 4},
                     {"Yume Tales 2.5 - 04", 603, 4}, // a window title: no extension to cut
                     {"Yume Tales - 04.mkv", 604, 4},
                     {"[Grp] Night Gate OVA2.5 [DVD].mkv", 605, 1},
                     {"[Grp] Night Gate OVA2 [DVD].mkv", 606, 2},
                     {"Iron Squad No.9.mkv", 608, 1},
                     {"Iron Squad No.9 [BD].mkv", 608, 1},
                     {"[Grp] Star Garden 2 - PV [1080p].mkv", 610, 1},
                     {"[Grp] Star Garden 2 - 05.mkv", 611, 5},
                     {"Team 801 Diaries - 05.mkv", 613, 5},
                     {"Team 801 Diaries 07.mkv", 613, 7},
                     {"Legend of the 47 Ronin.mkv", 615, 1},
                     {"Area 88 - 03.mkv", 616, 3},
                     {"The Last Serve 2023.mkv", 617, 1},
                     {"[Grp] The Last Serve (2023) [BD].mkv", 617, 1},
                     {"[Grp] The Last Serve - 03.mkv", 618, 3},
                     {"[Grp] Aoi Koe Vol.02 - 05 [BD].mkv", 619, 5},
                     {"Aoi Koe - 06 10bitH.264.mkv", 619, 6},
                     {"Aoi Koe - 07 2.0ch.mkv", 619, 7},
                     {"Aoi.Koe.08.AAC2.0.mkv", 619, 8},
                     {"Aoi_Koe_09_1080.BD.mkv", 619, 9},
                     {"Aoi.Koe.10.720.mkv", 619, 10},
                 });
}

// Ways of writing the episode: a bracketed number after the title, a bare "E05", ranges (the last
// number; a range alone in brackets or after an episode or kind word there, or one of volumes, a
// batch, gives its first). A fraction names no episode of the
// series (a recap or a special of its own).
TEST_F(RecognitionCorpus, EpisodeForms) {
    checkAgainst("episode forms",
                 {
                     {701, "Kaze Machi", {}, 24},
                     {702, "Long Voyage", {}, 1200},
                     {703, "Kaze Machi II", {}, 4, 0, 4, 2},
                     {704, "Kaze Machi 2", {}, 12},
                 },
                 {
                     {"[Kaze Machi][08].mkv", 701, 8},
                     {"Kaze Machi (9).mkv", 701, 9},
                     {"【Kaze Machi】【03】.mp4", 701, 3},
                     {"【Grp】Kaze Machi【03】【1080P】.mp4", 701, 3},
                     {"[Grp] Kaze Machi [11].mkv", 701, 11},
                     {"Long Voyage E05.mkv", 702, 5},
                     {"Long Voyage E1100 [720p].mkv", 702, 1100},
                     {"Kaze Machi (01-12).mkv", 701, 1}, // a batch in brackets: its first episode
                     {"[Grp] Kaze Machi [01~12] [BD 1080p] [Batch]", 701, 1},
                     // so does one after an episode or kind word alone in brackets, of any widths
                     {"[Grp] Kaze Machi (Ep 1-12) [DVD]", 701, 1},
                     {"[Grp] Kaze Machi [Episodes 01-24][BD]", 701, 1},
                     {"[Grp] Kaze Machi (TV 1-24) [DVD]", 701, 1},
                     {"[Grp] Kaze Machi II (OVA 1-4) [DVD]", 703, 1},
                     {"[Grp] Kaze Machi II [OVA 01-04] [LD]", 703, 1},
                     {"[Grp] Kaze Machi (Season 1-2) [BD]", 701, 1}, // the first season's first
                     // a title's own number before a bracketed episode stays the title's
                     {"[Grp] Kaze Machi 2 (01-12) [BD 1080p][Batch]", 704, 1},
                     {"Kaze Machi 2 (05).mkv", 704, 5},
                     {"[Grp] Kaze Machi 2 [07].mkv", 704, 7},
                     // a range of volumes is a batch wherever it stands; one volume may be an episode
                     {"[Grp] Kaze Machi [BD 1080p] Vol.1-4 (Complete)", 701, 1},
                     {"[Grp] Kaze Machi II Vol 01-04 [DVD]", 703, 1},
                     {"[Grp] Kaze Machi II Vol.3 [DVD]", 703, 3},
                     {"[Grp] Kaze Machi - 01-12 [BD 1080p]", 701, 1}, // a batch, not one file
                     {"Kaze Machi 01-12 Complete [BD]", 701, 1}, // a name that says it is a batch
                     {"[Grp] Kaze Machi - 01-12 [BD 1080p] [Batch]", 701, 1},
                     {"Kaze Machi 01 ~ 24.mkv", 701, 24},
                     {"Kaze Machi ep. 1-5.mkv", 701, 5},
                     {"Kaze Machi 01+02.mkv", 701, 2},
                     {"[Grp] Kaze Machi - 01v2-04 [720p].mkv", 701, 4},
                     {"Kaze Machi #1-4.mkv", 701, 4},
                     {"Kaze Machi EP07.5.mkv", 0, 0},
                     {"[Grp] Kaze Machi - 04.1 [720p].mkv", 0, 0},
                     {"Kaze Machi - 12.5.mkv", 0, 0},
                     {"Kaze Machi Finale - 00.mkv", 0, 0}, // episode 0 is never matched
                 });
}

// Full-width brackets are brackets; a name made only of bracket groups takes its title from the
// group that is neither the release group nor tags.
TEST_F(RecognitionCorpus, NamesOfBracketGroups) {
    checkAgainst("bracket groups",
                 {
                     {801, "Kaze no Uta", {}, 12},
                     {802, "Hoshi no Uta", {}, 12},
                 },
                 {
                     {"[Grp][Kaze no Uta][01].mkv", 801, 1},
                     {"[Grp][Kaze no Uta][02][1080p][GB].mp4", 801, 2},
                     {"[Grp][Hoshi no Uta][BIG5][03][720P].mp4", 802, 3},
                     {"「Kaze no Uta」 04.mkv", 801, 4},
                     {"【Grp】「Hoshi no Uta」【05】.mp4", 802, 5},
                     {"[Grp][Sora no Uta][01].mkv", 0, 0},
                 });
}

// A number that belongs to the title is never the episode: after a film word, joined to letters
// as a code or followed by "%", a year before technical words only, the digits of a dotted
// version mark, the numbers of an episode's own title after "Title - 06 -", and a title's last
// number when a bracketed episode follows it.
TEST_F(RecognitionCorpus, TheTitlesOwnNumbersAreNeverTheEpisode) {
    checkAgainst("the title's own numbers",
                 {
                     {901, "Star Garden", {}, 24},
                     {902, "Star Garden Movie 1: First Light", {}, 1},
                     {903, "Star Garden Movie 2: The Lost Key", {}, 1},
                     {904, "Star Garden 2", {}, 12},
                     {905, "QTR0072", {}, 1},
                     {906, "QTR", {}, 12},
                     {907, "Hero 100%", {}, 1},
                     {908, "Hero", {}, 100},
                     {909, "Kaze Machi 2024", {}, 1},
                     {910, "Kaze Machi", {}, 2100},
                     {911, "Rin Tales", {}, 24},
                     {912, "Dusk Arena", {}, 24},
                     {913, "Kaze Tani", {}, 12},
                     {914, "Kaze Tani 3", {}, 12},
                     {915, "Kaze Tani 2", {}, 12},
                 },
                 {
                     {"[Grp] Star Garden Movie 2 - The Lost Key [BD 1080p].mkv", 903, 1},
                     {"Star.Garden.Movie.2.The.Lost.Key.1080p.BluRay.x264.mkv", 903, 1},
                     {"[Grp] Star Garden Movie 2 [BD].mkv", 903, 1},
                     {"Star Garden Movie 1 First Light [720p].mkv", 902, 1},
                     {"[Grp] Star Garden Movie 2nd [BD].mkv", 903, 1},
                     {"[Grp] Star Garden 2 - 05.mkv", 904, 5},
                     {"[Grp] QTR0072 [BD 1080p].mkv", 905, 1},
                     {"[Grp] QTR - 07.mkv", 906, 7},
                     {"[Grp] Hero 100% [BD].mkv", 907, 1},
                     {"Hero - 07.mkv", 908, 7},
                     {"Kaze Machi 2024 1080p WEB.mkv", 909, 1},
                     {"[Grp] Kaze Machi 2024 [WEB 1080p].mkv", 909, 1},
                     {"Kaze Machi - 12.mkv", 910, 12},
                     {"Rin Tales Ver1.1a S01E10.mkv", 911, 10},
                     {"[Grp] Rin Tales v2.22 Remaster - 05.mkv", 911, 5},
                     {"[Grp] Dusk Arena - 06 - Level 99 [720p].mkv", 912, 6},
                     {"Dusk Arena - 07 - The 3 Gates.mkv", 912, 7},
                     {"[Grp] Kaze Tani 3 [05].mkv", 914, 5},
                     {"[Grp] Kaze Tani 2 [11][1080p].mkv", 915, 11},
                     {"[Grp] Kaze Tani - 03 [720p].mkv", 913, 3},
                 });
}

// A name of one word never takes a longer title that merely holds that word: the name must
// cover the entry's distinctive words (articles and particles aside).
TEST_F(RecognitionCorpus, AOneWordNameIsNotALongerTitle) {
    checkAgainst("one-word names",
                 {
                     {1001, "The End of Soraumi", {}, 12},
                     {1002, "Kagerou Nikki", {"Kagerou Diary"}, 12},
                     {1003, "The Hoshizora", {}, 12},
                     {1004, "Tsukimi no Kane", {}, 12},
                 },
                 {
                     {"[Grp] Soraumi - 01 [1080p].mkv", 0, 0},
                     {"[Grp] The End of Soraumi - 01 [1080p].mkv", 1001, 1},
                     {"[Grp] End of Soraumi - 02.mkv", 1001, 2},
                     {"Kagerou - 03.mkv", 0, 0},
                     {"Kagerou Nikki - 03.mkv", 1002, 3},
                     {"Hoshizora - 04.mkv", 1003, 4}, // only an article more
                     {"Tsukimi - 05.mkv", 0, 0},
                 });
}

// Seasons of every number in every spelling agree with an entry naming the same season in any
// other, a year in the name included; a part is something the name and the entry agree on.
TEST_F(RecognitionCorpus, SeasonsAndPartsOfEveryNumber) {
    checkAgainst("seasons and parts",
                 {
                     {1101, "Mori Kaze", {}, 12},
                     {1102, "Mori Kaze 2nd Season", {}, 12},
                     {1103, "Mori Kaze Season 3", {}, 12},
                     {1104, "Mori Kaze IV", {}, 12},
                     {1105, "Mori Kaze Fifth Season", {}, 12},
                     {1106, "Mori Kaze 6", {}, 12},
                     {1111, "Tsuki Box", {}, 12},
                     {1112, "Tsuki Box 3rd Season", {}, 12},
                     {1121, "Ashita Road Part 1", {}, 12},
                     {1122, "Ashita Road Part 2", {}, 12},
                     {1131, "Sky Lance", {}, 12},
                     {1132, "Sky Lance Season 2 Part 2", {}, 12},
                     {1141, "Yoru Ship", {}, 12},
                     {1142, "Yoru Ship Cour 2", {}, 12},
                     {1143, "Kouhai 2nd", {}, 24},
                     {1144, "Hana Michi II 2nd Season", {"Hana Michi 2"}, 12},
                     {1145, "Tori Uta II", {}, 12},
                 },
                 {
                     {"[Grp] Mori Kaze S2 - 03.mkv", 1102, 3},
                     {"Mori.Kaze.S03E04.1080p.WEB.mkv", 1103, 4},
                     {"[Grp] Mori Kaze 3rd Season - 05.mkv", 1103, 5},
                     {"[Grp] Mori Kaze Third Season - 05.mkv", 1103, 5},
                     {"[Grp] Mori Kaze S4 - 06.mkv", 1104, 6},
                     {"[Grp] Mori Kaze Season 4 - 06.mkv", 1104, 6},
                     {"[Grp] Mori Kaze S5 - 07.mkv", 1105, 7},
                     {"[Grp] Mori Kaze 5th Season - 07.mkv", 1105, 7},
                     {"[Grp] Mori Kaze Season 6 - 08.mkv", 1106, 8},
                     {"[Grp] Mori Kaze VI - 08.mkv", 1106, 8},
                     {"Mori Kaze 2024 S02E03.mkv", 1102, 3},
                     {"[Grp] Mori Kaze S7 - 01.mkv", 0, 0},
                     {"Tsuki Box (2019) - S03E01.mkv", 1112, 1},
                     {"Tsuki.Box.2019.S03E02.720p.mkv", 1112, 2},
                     {"[Grp] Ashita Road Part 2 - 03 [720p].mkv", 1122, 3},
                     {"[Grp] Ashita Road Part 1 - 03 [720p].mkv", 1121, 3},
                     {"[Grp] Ashita Road Part 3 - 03 [720p].mkv", 0, 0},
                     {"[Grp] Sky Lance S2 Part 2 - 04.mkv", 1132, 4},
                     {"[Grp] Sky Lance Part 2 - 04.mkv", 0, 0},
                     {"[Grp] Yoru Ship Part 2 - 02.mkv", 1142, 2},
                     {"[Grp] Yoru Ship 2nd Cour - 02.mkv", 1142, 2},
                     {"[Grp] Yoru Ship - 02.mkv", 1141, 2},
                     // a season mark repeating a number of the title names a season of that title
                     {"[Grp] Kouhai 2nd - 05.mkv", 1143, 5},
                     {"[Grp] Kouhai 2nd 2nd Season - 05.mkv", 0, 0},
                     {"Kouhai.2nd.S02E05.1080p.WEB.mkv", 0, 0},
                     {"[Grp] Hana Michi S2 - 03.mkv", 1144, 3},
                     {"[Grp] Hana Michi 2nd Season - 03.mkv", 1144, 3},
                     {"[Grp] Tori Uta II S2 - 03.mkv", 1145, 3}, // a numeral is a season's own name
                 });
    // A later part is named, by its number or by the subtitle that follows it in the title.
    checkAgainst("later parts",
                 {
                     {1151, "Kawa Ryuu", {"River Dragon"}, 12},
                     {1152, "Kawa Ryuu Season 2 Part 2", {"River Dragon Season 2 Part 2"}, 12},
                     {1153, "Tabi no Kiseki Part 3: Ginga Ressha", {"Journey of Miracles: Galaxy Train"}, 24},
                     {1154, "Tabi no Kiseki Part 4: Umi wa Shizuka", {}, 39},
                 },
                 {
                     {"Kawa Ryuu Season 2 - 05", 0, 0},
                     {"River.Dragon.S02E03.1080p.WEB", 0, 0},
                     {"[Grp] Kawa Ryuu S2 Part 2 - 05.mkv", 1152, 5},
                     {"Tabi no Kiseki Ginga Ressha - 12 [BD].mkv", 1153, 12},
                     {"Tabi no Kiseki Part 3 - 12 [BD].mkv", 1153, 12},
                     {"Tabi no Kiseki Umi wa Shizuka - 12 [BD].mkv", 1154, 12},
                     {"Tabi no Kiseki - 12 [BD].mkv", 0, 0},
                 });
}

// In a name of bracket groups the title is neither the release group, nor a group of symbols,
// tags, labels or credits; both halves of a title in two scripts are tried; a title that is a
// number stays the title.
TEST_F(RecognitionCorpus, TheTitlesBracketGroup) {
    checkAgainst("bracket groups of the title",
                 {
                     {1201, "Shikkoku no Tsubasa", {"Black Wing"}, 12},
                     {1202, "91", {}, 12},
                     {1203, "0", {}, 1},
                     {1204, "Tsuki Hana", {}, 12},
                     {1205, "Grp", {}, 12},
                     {1206, "[Shinya] Yurei Kissa", {}, 12},
                     {1207, "[Hakuchuu] Yurei Kissa", {}, 12},
                 },
                 {
                     {"[Grp][漆黑之翼][Black Wing][05][1080p].mkv", 1201, 5},
                     {"[Grp][10月新番][Tsuki Hana][03][720p].mp4", 1204, 3},
                     {"[Grp][★10月新番★][Tsuki Hana][04][GB][1080P].mp4", 1204, 4},
                     {"[encoded by Someone][Tsuki Hana][06].mkv", 1204, 6},
                     {"[Grp-raws] 91 - 05 [720p].mkv", 1202, 5},
                     {"[Grp] 0 [BD].mkv", 1203, 1},
                     {"[Grp][漆黑之翼][Dark Feather][05].mkv", 0, 0},
                     {"【Grp】★04月新番★[漆黑之翼 / Black Wing][07][1080p].mp4", 1201, 7},
                     // a tag of the list's title the name gives in a bracket group picks that
                     // sibling
                     {"[Neko] [Hakuchuu] Yurei Kissa - 06 [1080p].mkv", 1207, 6},
                     {"[Neko] [Shinya] Yurei Kissa - 06 [1080p].mkv", 1206, 6},
                     {"[Hakuchuu] Yurei Kissa - 09.mkv", 1207, 9},
                 });
}

// Short words tell sibling entries apart ("re", "jou", a subtitle's words): every word of the
// entry's title but particles, articles and its numbers must stand in the name, whatever its
// length. A bracketed part of a title belongs to it.
TEST_F(RecognitionCorpus, ShortWordsTellSiblingsApart) {
    checkAgainst("short words of siblings",
                 {
                     {1301, "Kuro Tsubasa", {}, 12},
                     {1302, "Kuro Tsubasa √A", {}, 12},
                     {1303, "Kuro Tsubasa:re", {}, 12},
                     {1304, "Kuro Tsubasa:re 2nd Season", {}, 12},
                     {1311, "Yoru no Tsurugi", {}, 26},
                     {1312, "Yoru no Tsurugi: Mugen Ressha-hen", {}, 7},
                     {1313, "Yoru no Tsurugi: Katana Kaji-hen", {}, 11},
                     {1321, "Hoshi Boshi", {}, 24},
                     {1322, "Hoshi Boshi Movie 1: The Crystal Door", {}, 1},
                     {1323, "Hoshi Boshi Movie 2: The Secret of the Tower", {}, 1},
                     {1331, "Kaede (DSA)", {}, 12},
                     {1341, "Tsuki ga Kirei", {}, 12},
                     {1361, "Aka Kitsune:re", {}, 12},
                     {1362, "Kissa Lumière", {}, 12},
                     {1363, "Kissa Lumière re", {}, 12},
                     {1364, "Sensei's Kitchen", {"Shin'ya Shokudou"}, 12},
                 },
                 {
                     {"[G] Kuro Tsubasa S2 - 05 [1080p].mkv", 0, 0},
                     {"[G] Kuro Tsubasa re S2 - 05 [1080p].mkv", 1304, 5},
                     {"[G] Kuro Tsubasa re - 03.mkv", 1303, 3},
                     {"[G] Kuro Tsubasa √A - 04.mkv", 1302, 4},
                     {"[G] Kuro Tsubasa - 04.mkv", 1301, 4},
                     {"Yoru.no.Tsurugi.Mugen.Jou.hen.2025.1080p.WEB.mkv", 0, 0},
                     {"[G] Yoru no Tsurugi - Mugen Ressha-hen - 03 [1080p].mkv", 1312, 3},
                     {"Yoru no Tsurugi Katana Kaji hen 05.mkv", 1313, 5},
                     {"[G] Yoru no Tsurugi - 20.mkv", 1311, 20},
                     {"Hoshi Boshi Movie 2 The Secret of the Tower.mkv", 1323, 1},
                     {"Hoshi Boshi Movie 3 The Lost Song.mkv", 0, 0},
                     {"Hoshi Boshi Movie 1 The Crystal Door (2008) [BD].mkv", 1322, 1},
                     {"[G] Kaede - 05 [720p].mkv", 0, 0},
                     {"[G] Kaede (DSA) - 05 [720p].mkv", 1331, 5},
                     {"Tsuki Kirei - 03.mkv", 1341, 3},
                     {"[G] Aka Kitsune - 03.mkv", 0, 0},
                     {"[G] Aka Kitsune re - 03.mkv", 1361, 3},
                     // an accent the name leaves out: "Lumiere re" is not "Lumi re"
                     {"[G] Kissa Lumiere re - 04.mkv", 1363, 4},
                     {"[G] Kissa Lumière - 04.mkv", 1362, 4},
                     {"[G] Kissa Lumiere - 04.mkv", 1362, 4},
                     // a name keeps or drops an apostrophe inside a word
                     {"Senseis.Kitchen.S01E03.1080p.WEB.mkv", 1364, 3},
                     {"Sensei’s Kitchen - 04.mkv", 1364, 4},
                     {"[G] Shinya Shokudou - 05.mkv", 1364, 5},
                 });
}

// "vN" and "VerN" are a version only on the episode or standing alone after it: a title word
// holding them stays whole, and so does a title's version ("Ver3.0a"). A decimal of the title is
// never the episode.
TEST_F(RecognitionCorpus, VersionMarksAndDecimalsOfTheTitle) {
    checkAgainst("versions and decimals",
                 {
                     {1401, "Lv3 Majutsushi no Hibi", {}, 12},
                     {1402, "Mecha Dolls", {}, 24},
                     {1403, "Mecha Dolls Ver3.0a", {}, 12},
                     {1404, "Kidou Senki 1.11", {}, 1},
                     {1405, "Kidou Senki 2.22", {}, 1},
                     {1406, "Kidou Senki 3.0+1.01", {}, 1},
                     {1407, "Kidou Senki", {}, 26},
                     {1408, "Midori", {}, 12},
                     {1409, "Midori OVA3.5", {}, 1},
                     {1410, "Rev2 Drivers", {}, 12},
                 },
                 {
                     {"[G] Lv3 Majutsushi no Hibi - 03 [1080p].mkv", 1401, 3},
                     {"Lv3.Majutsushi.no.Hibi.S01E07.1080p.mkv", 1401, 7},
                     {"[G] Mecha Dolls Ver3.0a - 01 [720p].mkv", 1403, 1},
                     {"[G] Mecha Dolls Ver3.0a - 04v2 [720p].mkv", 1403, 4},
                     {"[G] Mecha Dolls - 05 v2 [720p].mkv", 1402, 5},
                     {"[G] Mecha Dolls - 06 Ver2 [720p].mkv", 1402, 6},
                     {"[G] Kidou Senki 1.11 [BD 1080p].mkv", 1404, 1},
                     {"Kidou.Senki.2.22.1080p.BluRay.mkv", 1405, 1},
                     {"[G] Kidou Senki 3.0+1.01 [WEB].mkv", 1406, 1},
                     {"[G] Kidou Senki - 12 [DVD].mkv", 1407, 12},
                     {"[G] Midori OVA3.5 [DVD].mkv", 1409, 1},
                     {"[G] Midori - 05.mkv", 1408, 5},
                     {"[G] Rev2 Drivers - 07 [1080p].mkv", 1410, 7},
                     // another version of the title is another entry; "Ver.3.0a" is "Ver3.0a"
                     {"[G] Mecha Dolls Ver4.0 - 01 [720p].mkv", 0, 0},
                     {"[G] Mecha Dolls Ver.3.0a - 02 [720p].mkv", 1403, 2},
                 });
}

// A year in a name is neither its episode nor its title: it only picks between entries that
// differ by year, and a name with a year still finds the one entry of its show.
TEST_F(RecognitionCorpus, AYearPicksBetweenEntriesOfTheSameTitle) {
    checkAgainst("years",
                 {
                     {1501, "Hagane Kishi", {}, 51},
                     {1502, "Hagane Kishi (2019)", {}, 24},
                     {1503, "Rakuen (1998)", {}, 26},
                     {1504, "Rakuen (2024)", {}, 12},
                     {1506, "777 Nights (1999)", {}, 1},
                     {1507, "777 Nights", {}, 12},
                     {1508, "Umi Kaze", {}, 1},
                     {1509, "Sora Kaze", {}, 12},
                 },
                 {
                     {"[G] Hagane Kishi (2019) - 15 [1080p].mkv", 1502, 15},
                     {"Hagane.Kishi.2019.S01E03.1080p.mkv", 1502, 3},
                     {"[G] Hagane Kishi - 40 [DVD].mkv", 1501, 40},
                     {"[G] Rakuen (1998) - 20.mkv", 1503, 20},
                     {"Rakuen.2024.S01E05.1080p.WEB.mkv", 1504, 5},
                     {"[G] Rakuen - 05.mkv", 0, 0},
                     {"[G] 777 Nights (1999) [BD].mkv", 1506, 1},
                     {"[G] 777 Nights - 05.mkv", 1507, 5},
                     {"Umi.Kaze.2025.1080p.WEB-DL.mkv", 1508, 1},
                     {"[G] Sora Kaze (2025) - 03 [1080p].mkv", 1509, 3},
                 });
}

// A word a name adds to a shorter title names another show, or an entry the list does not hold,
// unless another title of the entry (its English one) holds it or it tells an edition ("Extended
// Edition", "Remake"). An episode's decimal is a title's where the list holds a one-episode entry
// of that title, or the show's recap when the name says it is one; otherwise it is no episode.
TEST_F(RecognitionCorpus, WordsANameAddsToAShorterTitle) {
    checkAgainst("words added to a title",
                 {
                     {1601, "Sora", {}, 26},
                     {1602, "Tetsu Gundan", {}, 26},
                     {1603, "Tetsu Gundan: The Last Fortress", {}, 24},
                     {1606, "Shinsekai Yori", {"From the New World"}, 25},
                     {1607, "Hoshi Tabi", {}, 12},
                     {1608, "Majo Tabi", {}, 12},
                     {1609, "Majo Tabi 1.5", {}, 1},
                     {1610, "Kemono", {}, 24},
                     {1611, "Kemono: Soushuuhen", {}, 1},
                     {1612, "Deep Forest", {}, 12},
                     {1613, "Kurenai Ryuu Movie: Ryuu-hen", {"Kurenai Ryuu the Movie: Lights of the Sky"}, 1},
                 },
                 {
                     {"[M] Sora no Oto - 05.mkv", 0, 0},
                     {"[M] Sora - 05.mkv", 1601, 5},
                     {"[Grp] Tetsu Gundan - Dawn of Steel - 03 [1080p].mkv", 0, 0},
                     {"[Grp] Tetsu Gundan - Dawn - 03.mkv", 0, 0},
                     {"[Grp] Tetsu Gundan - The Last Fortress - 16.mkv", 1603, 16},
                     {"[Grp] Tetsu Gundan - 20 [DVD].mkv", 1602, 20},
                     {"[Grp] Shinsekai Yori - From the New World - 07 [1080p].mkv", 1606, 7},
                     {"[Grp] Hoshi Tabi Kakeru Shoujo - 04.mkv", 0, 0},
                     {"[Grp] Hoshi Tabi - 04.mkv", 1607, 4},
                     {"[G] Majo Tabi - 1.5.mkv", 1609, 1},
                     {"[G] Majo Tabi - 05.mkv", 1608, 5},
                     {"[G] Majo Tabi - 05.5.mkv", 0, 0},
                     {"[G] Kemono - 12.5 [1080p].mkv", 0, 0},
                     {"[G] Kemono - 12.5 (Recap) [1080p].mkv", 1611, 1},
                     {"[G] Deep Forest Tokyo - 05.mkv", 0, 0},
                     {"[G] Deep Forest Forte - 05.mkv", 0, 0},
                     {"[G] Deep Forest Extended Edition - 05.mkv", 1612, 5},
                     {"[G] Deep Forest Remake - 05.mkv", 1612, 5},
                     // a word of the title given again is no word another title gives
                     {"Kurenai Ryuu Movie Kurenai-hen [BD].mkv", 0, 0},
                     {"Kurenai Ryuu Movie Ryuu-hen [BD].mkv", 1613, 1},
                 });
}

// Marks on a title's words tell titles of the same words apart: a name carrying a mark takes the
// entry whose title carries it, and is no entry's when none does; a name without marks may have
// lost them.
TEST_F(RecognitionCorpus, MarksOnTheTitlesWordsTellEntriesApart) {
    checkAgainst("marks on the title",
                 {
                     {1701, "Hoshigami", {}, 50},
                     {1702, "Hoshigami'", {}, 51},
                     {1703, "Hoshigami\u00B0", {"Hoshigami 2015"}, 51},
                     {1704, "Koi wa Senjou: Tensai-tachi no Zunousen", {}, 12},
                     {1705, "Koi wa Senjou? Tensai-tachi no Zunousen", {}, 12},
                     {1706, "Seito Kaigi", {}, 13},
                     {1707, "Akane Days!", {}, 12},
                     {1708, "Akane Days!!", {}, 12},
                 },
                 {
                     {"[G] Hoshigami' - 05 [720p].mkv", 1702, 5},
                     {"[G] Hoshigami - 05 [720p].mkv", 1701, 5},
                     {"[G] Hoshigami\u00B0 - 07 [720p].mkv", 1703, 7},
                     {"[G] Hoshigami. - 08 [1080p].mkv", 0, 0},
                     {"Hoshigami 2015 - 03", 1703, 3},
                     {"Hoshigami.S01E05.1080p.WEB.mkv", 1701, 5},
                     {"Koi wa Senjou? Tensai-tachi no Zunousen - 03", 1705, 3},
                     {"[G] Koi wa Senjou - Tensai-tachi no Zunousen - 03.mkv", 1704, 3},
                     {"[G] Seito Kaigi* - 06.mkv", 0, 0},
                     {"[G] Seito Kaigi - 06.mkv", 1706, 6},
                     // "!" counts where a title has some: more of them is another title
                     {"[G] Akane Days!!! - 02.mkv", 0, 0},
                     {"[G] Akane Days!! - 06.mkv", 1708, 6},
                     {"[G] Akane Days! - 06.mkv", 1707, 6},
                 });
    // A mark standing alone after a word is that word's ("Doremi #"), unless it leads a number;
    // marks are placed by letters where a name splits or joins the title's words.
    checkAgainst("marks apart and split words",
                 {
                     {1741, "Mahou Kanon", {}, 51},
                     {1742, "Mahou Kanon Sharp", {"Mahou Kanon #"}, 49},
                     {1743, "Ore no Kouhai ga Konnani Urusai Wake ga Nai", {}, 12},
                     {1744, "Ore no Kouhai ga Konnani Urusai Wake ga Nai.", {}, 13},
                     {1745, "Uta Shoujo\u2606Rizumu", {}, 13},
                     {1746, "Uta Shoujo\u2606Rizumu!!", {}, 13},
                     {1747, "Mitsu Lemon Dash", {}, 13},
                 },
                 {
                     {"Mahou Kanon # - 12", 1742, 12},
                     {"Mahou Kanon - 12", 1741, 12},
                     {"Mahou Kanon #12", 1741, 12},
                     {"Mahou Kanon # 12", 1741, 12},
                     {"Ore no Kouhai ga Konna ni Urusai Wake ga Nai. - 03 [720p].mkv", 1744, 3},
                     {"Ore no Kouhai ga Konna ni Urusai Wake ga Nai - 03 [720p].mkv", 1743, 3},
                     {"Ore no Kouhai ga Konnani Urusai Wake ga Nai. - 13.mkv", 1744, 13},
                     {"[G] Uta Shoujo Rizumu!! - 10 [1080p].mkv", 1746, 10},
                     {"[G] Uta Shoujo Rizumu - 10 [1080p].mkv", 1745, 10},
                     // one "!" a name adds may be a spelling; two mark another title
                     {"Mitsu Lemon Dash! - 02 [1080p].mkv", 1747, 2},
                     {"Mitsu Lemon Dash!! - 02 [1080p].mkv", 0, 0},
                 });
}

// The words a name shares with a title stand in the title's order, each as often as the title has
// it, unless another title of the entry gives them again; a word that marks a sequel or a spin-off
// ("shin", "zoku", "gaiden", "nikki") must stand on both sides.
TEST_F(RecognitionCorpus, SharedWordsKeepTheTitlesOrderAndSequelMarks) {
    checkAgainst("order and sequel marks",
                 {
                     {1711, "Shiro to Kuro", {}, 12},
                     {1712, "Senpai to Kouhai", {}, 12},
                     {1713, "Hana Uta Idol Project", {"Flower Song Idol Project"}, 12},
                     {1721, "Kamen Sekai", {}, 12},
                     {1722, "Shin Kamen Sekai", {}, 12},
                 },
                 {
                     {"[G] Kuro to Shiro - 05.mkv", 0, 0},
                     {"[G] Shiro to Kuro - 05.mkv", 1711, 5},
                     {"[G] Senpai to Kouhai to Kouhai - 04.mkv", 0, 0},
                     {"[G] Senpai to Kouhai - 04.mkv", 1712, 4},
                     {"Hana Uta Idol Project - Flower Song Idol Project - 10", 1713, 10},
                     {"[G] Kamen Sekai Gaiden - 02.mkv", 0, 0},
                     {"[G] Kamen Sekai Nikki - 03.mkv", 0, 0},
                     {"[G] Kamen Sekai Zoku - 03.mkv", 0, 0},
                     {"[G] Shin Kamen Sekai - 09.mkv", 1722, 9},
                     {"[G] Kamen Sekai - 09.mkv", 1721, 9},
                 });
}

// Words in round brackets after the title are the title's where the list names the show's
// entries by such words; otherwise (an English title, a remark) the name is also tried without
// them.
TEST_F(RecognitionCorpus, WordsInRoundBracketsAfterTheTitle) {
    checkAgainst("bracketed words",
                 {
                     {1731, "Titan Wall", {}, 25},
                     {1732, "Titan Wall: The Final Season", {}, 16},
                     {1733, "Titan Wall: The Final Season Part 2", {}, 12},
                     {1734, "Kimi no Koe", {"Your Voice"}, 12},
                 },
                 {
                     {"[G] Titan Wall (The Final Season) - 12 (1080p).mkv", 1732, 12},
                     {"[G] Titan Wall (The Final Season Part 2) - 03 (1080p).mkv", 1733, 3},
                     {"[G] Titan Wall (The Final Season Part 3) - 01 (1080p).mkv", 0, 0},
                     {"[G] Titan Wall (The Last Stand) - 01 (1080p).mkv", 0, 0},
                     {"[G] Titan Wall - 20 (1080p).mkv", 1731, 20},
                     {"[G] Kimi no Koe (Your Voice) - 05.mkv", 1734, 5},
                     {"[G] Kimi no Koe (English Dub) - 05.mkv", 1734, 5},
                     {"[G] Kimi no Koe (Director's Cut) - 05.mkv", 1734, 5},
                 });
    // Words in square brackets there are read so as well; a code of capitals in them is a tag.
    checkAgainst("square-bracketed words",
                 {
                     {1735, "Hana to Kikai", {"Flowers and Machines"}, 26},
                     {1736, "Hana to Kikai [Reboot]", {"Flowers and Machines Reboot"}, 12},
                     {1737, "Tsuki Neko", {}, 12},
                 },
                 {
                     {"Hana to Kikai [Reboot] - 05", 1736, 5},
                     {"[G] Hana to Kikai [Reboot] - 05 [1080p].mkv", 1736, 5},
                     {"Hana to Kikai - 05", 1735, 5},
                     {"[G] Hana to Kikai [BD] - 20 [1080p].mkv", 1735, 20},
                     {"[G] Hana to Kikai [Remastered] - 20.mkv", 1735, 20},
                     {"[G] Tsuki Neko [Uncut] - 03.mkv", 1737, 3},
                     {"[G] Tsuki Neko [Hi10] - 03.mkv", 1737, 3},
                 });
}

// A year in the name is the year its show started: an entry the list knows to have started in
// another year (a few weeks' leeway at the year's bounds) is an older or newer series of the
// title, unless the year is its title's.
TEST_F(RecognitionCorpus, AYearNamesTheSeriesThatStartedThen) {
    checkAgainst("start years",
                 {
                     {1801, "Kaze Ookami", {"Wind Wolf"}, 13, 2008},
                     {1802, "Hoshi Bebop", {}, 26, 1998},
                     {1803, "Umi Tokei", {}, 12},
                     {1804, "Sora Kishi", {}, 12, 2016, 7},
                     {1805, "Hoshi Kishi", {}, 12, 2016, 12},
                     {1806, "Ginkami", {}, 201, 2006},
                     {1807, "Ginkami'", {}, 51, 2011},
                     {1808, "Ginkami\u00B0", {}, 51, 2015},
                 },
                 {
                     {"[G] Kaze Ookami (2024) - 05 (1080p).mkv", 0, 0},
                     {"[G] Wind Wolf (2024) - 05 (1080p).mkv", 0, 0},
                     {"[G] Kaze Ookami (2008) - 05 [DVD].mkv", 1801, 5},
                     {"[G] Kaze Ookami (2009) - 05 [DVD].mkv", 0, 0},
                     {"[G] Sora Kishi (2017) - 04.mkv", 0, 0}, // the next year's series of the title
                     {"[G] Hoshi Kishi (2017) - 04.mkv", 1805, 4}, // started in the last days of 2016
                     // the marks that tell the entries apart look only at the year's series
                     {"Ginkami (2015) - 10", 1808, 10},
                     {"Ginkami - 10", 1806, 10},
                     {"[G] Kaze Ookami - 05.mkv", 1801, 5},
                     {"Hoshi.Bebop.2021.S01E05.1080p.WEB.mkv", 0, 0},
                     {"Hoshi Bebop - 05.mkv", 1802, 5},
                     {"[G] Umi Tokei (2031) - 05.mkv", 1803, 5}, // no start year known
                 });
    // Beside the year the parse gives apart, a number of four digits is the title's.
    checkAgainst("numbers of four digits beside a year",
                 {
                     {1811, "Kage Toshi 1999", {}, 12, 2022},
                     {1812, "Uta no Gakuen Maji Love 1000%", {"Uta no Gakuen"}, 13},
                 },
                 {
                     {"Kage Toshi 1999 (2022) - 11", 1811, 11},
                     {"Kage Toshi 1999 - 11", 1811, 11},
                     {"Uta no Gakuen Maji Love 2000% - 04 [720p].mkv", 0, 0},
                     {"Uta no Gakuen Maji Love 1000% - 13 [BD].mkv", 1812, 13},
                 });
}

// A series of a title dated by a year in another title ("Show (2011)") holds the episodes the
// undated one cannot, and a name without a year may name it; a name's kind may be the entry's type where its title names none; a batch
// without a number is the series' first episode.
TEST_F(RecognitionCorpus, EpisodesKindsAndBatchesPickTheEntry) {
    checkAgainst("series, kinds, batches",
                 {
                     {1831, "Kari Kari", {}, 62},
                     {1832, "Kari Kari (2011)", {}, 148},
                     {1833, "Yomi Kanata", {}, 12},
                     {1834, "Yomi Kanata: Kaiten no Yoru", {}, 1, 0, 4, 2},
                     {1835, "Mushi Kago", {}, 26},
                     {1836, "Tora Tora (2019)", {}, 24, 2019},
                     {1837, "Hoshi Kouro (TV)", {}, 26},
                     {1838, "Kaze Kidoutai: SAC_2045", {}, 12, 2020, 4, 5},
                     {1839, "Touge D First Stage", {"Touge D 1st Stage"}, 26},
                     {1840, "Hoshi Kouro Movie: Ginga no Hate", {}, 1, 2010, 4, 3},
                     {1841, "Rakuen Kaidan (Movie)", {}, 1, 2007, 4, 3},
                     {1842, "Sora Kujira", {}, 24, 1984},
                     {1843, "Sora Kujira 2: Yume no Umi", {}, 1, 1986, 4, 3},
                     {1844, "Tsuki Psycho 100: Reigen - Kiseki no Hi", {}, 1, 2018, 4, 4},
                 },
                 {
                     {"Kari Kari - 120", 1832, 120},
                     {"Kari Kari - 12", 1831, 12},
                     {"Kari Kari - 150", 0, 0},
                     {"Yomi Kanata OVA.mkv", 1834, 1},
                     {"Yomi Kanata Movie.mkv", 0, 0},
                     {"Yomi Kanata - 05.mkv", 1833, 5},
                     {"[Judas] Mushi Kago (Season 1) [BD 1080p][HEVC x265 10bit][Batch]", 1835, 1},
                     {"[Judas] Mushi Kago [BD 1080p][HEVC x265 10bit]", 0, 0}, // a film's name
                     // the list's title holds a year the name leaves out; a name of another year
                     // names another series
                     {"Tora Tora - 20 [720p].mkv", 1836, 20},
                     {"Tora Tora (2001) - 05 [DVD].mkv", 0, 0},
                     // a tag in the list's title tells the entry's kind
                     {"[G] Hoshi Kouro - 14 [DVD].mkv", 1837, 14},
                     // a number of the title that is no year of the series is no date to leave out
                     {"Kaze Kidoutai SAC - 03.mkv", 0, 0},
                     {"Kaze Kidoutai SAC 2045 - 03.mkv", 1838, 3},
                     // an ordinal before a word of the title numbers it
                     {"Touge D Fifth Stage - 07 [720p].mkv", 0, 0},
                     {"Touge D 1st Stage - 07 [720p].mkv", 1839, 7},
                     // a film's file may leave out the word its title says it is one with
                     {"[G] Hoshi Kouro - Ginga no Hate [BD 1080p].mkv", 1840, 1},
                     {"Rakuen Kaidan (2007) [BD 720p].mkv", 1841, 1},
                     {"Rakuen Kaidan - 02 [BD 720p].mkv", 0, 0},
                     // the number before " - " and a film's or special's subtitle may be the title's
                     {"Sora Kujira 2 - Yume no Umi (1986) [BD].mkv", 1843, 1},
                     {"Tsuki Psycho 100 - Reigen [BD 1080p].mkv", 1844, 1},
                     {"Sora Kujira - 02 - Yume no Sora.mkv", 1842, 2},
                     {"Tsuki Psycho 100 - Kaette Kita [BD].mkv", 0, 0},
                 });
}

// An article or particle ending a text is a word of its title: "Root A" is not an article, and a
// name adding "ni" to a title names another one.
TEST_F(RecognitionCorpus, AnArticleOrParticleEndingATitleIsAWord) {
    checkAgainst("words at the end",
                 {
                     {1821, "Hoshi Ryuu \u221AA", {"Hoshi Ryuu Root A"}, 12},
                     {1822, "Hoshi Ryuu:re", {}, 12},
                     {1823, "Yuki no Michi", {}, 12},
                 },
                 {
                     {"Hoshi Ryuu - 05 [BD 1080p]", 0, 0},
                     {"Hoshi Ryuu \u221AA - 07", 1821, 7},
                     {"[G] Hoshi Ryuu Root A - 12 [720p]", 1821, 12},
                     {"[G] Hoshi Ryuu:re - 10 [1080p]", 1822, 10},
                     {"[G] Yuki no Michi ni - 03 [1080p].mkv", 0, 0},
                     // a tag's word after "the" is a title's
                     {"[G] Yuki no Michi The Final - 04 [1080p].mkv", 0, 0},
                     {"[G] Yuki no Michi - 12 [Final].mkv", 1823, 12},
                     {"[G] Yuki no Michi - 03 [1080p].mkv", 1823, 3},
                     {"[G] The Yuki no Michi - 03 [1080p].mkv", 1823, 3},
                 });
}

// The dots of a dotted name are its separators, never a mark of the title: "KAI." before ".-." and
// "Niji." before "~" are the words "Kai" and "Niji".
TEST_F(RecognitionCorpus, ADottedNamesDotsAreNoMarks) {
    checkAgainst("dots of a dotted name",
                 {
                     {2001, "Tsuki Kage", {}, 12},
                     {2002, "Tsuki Kage Kai", {}, 12},
                     {2003, "Ame ~Harukana Sora~", {}, 12},
                     {2005, "Kumo Neko.", {}, 12},
                     {2006, "Kumo Neko", {}, 12},
                 },
                 {
                     {"Tsuki.Kage.KAI.-.03.-.1080p", 2002, 3},
                     {"[G].Ame.~harukana.sora~.05.mkv", 2003, 5},
                     {"Kumo.Neko.-.07.-.1080p.mkv", 2006, 7},
                 });
}

// Release words in brackets (codecs, sources, resolutions, audio) and a copy's number are no
// qualifier of the title; a qualifier of words that finds nothing is left out once.
TEST_F(RecognitionCorpus, ReleaseWordsInBracketsAreNoQualifier) {
    checkAgainst("release words in brackets",
                 {
                     {2101, "Koe Koe", {}, 26},
                     {2102, "Kumo 0079", {}, 12},
                     {2103, "Aoi Kawa", {}, 12},
                     {2104, "Tegami Hane", {"Letter Wing"}, 51},
                     {2105, "Koe Koe 1: Saigo no Uta", {}, 1, 2007, 4, 3},
                 },
                 {
                     {"Koe_Koe_12.DVD(H.264_DD2.0).avi", 2101, 12},
                     {"Kumo 0079 Vol.03 (BDRip 1080i H.264-Hi10P FLAC).mkv", 2102, 3},
                     {"Aoi Kawa 10 (1).avi", 2103, 10},
                     {"Copy of Aoi Kawa - 11.avi", 2103, 11},
                     {"Tegami Hane (REVERSE) - Letter Wing - 29", 2104, 29},
                     {"[G]_Koe_Koe_1_-_Saigo_no_Uta_(1920x1080_Blu-ray_FLAC)_[5C0F9006].mkv", 2105, 1},
                 });
}

// A word glued before the release group, or a site's address in front, that no title of the list
// holds is no word of the title.
TEST_F(RecognitionCorpus, AWordBeforeTheReleaseGroupIsNoTitleWord) {
    checkAgainst("words before the group",
                 {
                     {2201, "Hoshi Kaze", {}, 24, 2006},
                     {2202, "Hoshi Kaze 2nd Season", {"Hoshi Kaze II"}, 12, 2009},
                     {2203, "Hoshi Kaze Movie: Tooi Sora", {}, 1, 2010, 8, 3},
                 },
                 {
                     {"EvoBot.[Grp]_Hoshi_Kaze_-_01v2.mkv", 2201, 1},
                     {"www.site.net_Hoshi_Kaze_11_[HQ].mp4", 2201, 11},
                     {"www.AnimeSite.org_[Grp]_Hoshi_Kaze_-_08_[76CF9CAC].avi", 2201, 8},
                     {"EvoBot.[Grp]_Hoshi_Kaze_II_-_04_[720p].mkv", 2202, 4},
                 });
}

// A range of more than three episodes names a batch, which gives its first episode; a file of
// two episodes gives its last.
TEST_F(RecognitionCorpus, ABatchGivesItsFirstEpisodeAFileOfTwoItsLast) {
    checkAgainst("batches",
                 {
                     {2301, "Yuki Michi", {}, 12},
                     {2302, "Yuki Michi 2nd Season", {}, 12},
                 },
                 {
                     {"Yuki Michi - 01 ~ 12 [1080p]", 2301, 1},
                     {"Yuki Michi 01-12 [BD]", 2301, 1},
                     {"[G] Yuki Michi S2 - 01-12 [1080p]", 2302, 1},
                     {"Yuki Michi S02E11-E12 [1080p].mkv", 2302, 12},
                 });
}

// A title's tag the name gives in a group of its own picks the sibling that carries it, though the
// untagged title is listed too.
TEST_F(RecognitionCorpus, ATitleTagPicksItsSiblingBesideTheUntaggedOne) {
    checkAgainst("tags beside the untagged title",
                 {
                     {2401, "Kage Neko", {}, 12},
                     {2402, "[Yoru] Kage Neko", {}, 12},
                     {2403, "[Hiru] Kage Neko", {}, 12},
                 },
                 {
                     {"[Sub] [Yoru] Kage Neko - 03 [1080p].mkv", 2402, 3},
                     {"[Sub] [Hiru] Kage Neko - 04.mkv", 2403, 4},
                 });
}

// A year dates a show's series; the season the name names is then that series' season, aired in a
// later year.
TEST_F(RecognitionCorpus, AYearDatesTheSeriesItsSeasonNumberTheSeason) {
    checkAgainst("a year and a later season",
                 {
                     {2501, "Hana Uta", {}, 26, 2001},
                     {2502, "Hana Uta 1st Season", {}, 12, 2019},
                     {2503, "Hana Uta 2nd Season", {}, 12, 2020},
                 },
                 {
                     {"Hana Uta (2019) - S02E05 - Name.mkv", 2503, 5},
                     {"Hana.Uta.2019.S02E07.1080p.WEB.mkv", 2503, 7},
                     {"[G] Hana Uta (2019) S2 - 03 [1080p].mkv", 2503, 3},
                 });
}

// A title given in two scripts, CJK counts, a version before " - ", a film's leading number, a
// title that is a bracket group, and a decimal written with a leading zero.
TEST_F(RecognitionCorpus, TwoScriptNamesAndOldParseFaults) {
    checkAgainst("two scripts and old parse faults",
                 {
                     {2601, "Kaiju Go", {"怪獣号"}, 12},
                     {2602, "Kaiju Go Season 2", {"怪獣号 第2期"}, 12},
                     {2603, "Nia Tomata", {}, 12},
                     {2604, "5 Meters per Hour", {}, 1, 2007, 4, 3},
                     {2605, "Title Name", {}, 1, 2010, 4, 3},
                     {2607, "Yume Show", {}, 12},
                     {2608, "Yume Show 6.5", {}, 1, 0, 4, 4},
                 },
                 {
                     {"[G] 中文名 第二季 / Kaiju Go Season 2 - 07", 2602, 7},
                     {"[G] 怪兽号 Kaiju Go - 05 [1080p][简繁内封字幕].mkv", 2601, 5},
                     {"\u3010怪獣号\u3011 第2期 第3話.mp4", 2602, 3},
                     {"\u3010怪獣号\u301105話.mp4", 2601, 5},
                     {"Nia Tomata Ver1.1a - S01E10", 2603, 10},
                     {"5_meters_per_hour[BD]", 2604, 1},
                     {"\u3010SUB\u3011\u2605\u3010Title Name\u3011.mp4", 2605, 1},
                     {"Yume Show - 06.5", 2608, 1},
                 });
}

// A name counting on past a season's end names the show's next season or part that the list
// numbers ("2nd Season", "Part 2", "II"); a name giving the season counts in that season, or from
// the show's first episode.
TEST_F(RecognitionCorpus, ANameCountsOnIntoTheShowsLaterSeasons) {
    checkAgainst("counting on",
                 {
                     {2701, "Kawa no Uta", {}, 24, 2020},
                     {2702, "Kawa no Uta 2nd Season", {}, 23, 2023},
                     {2703, "Sora Ki", {}, 12, 2022},
                     {2704, "Sora Ki Part 2", {"Sora Ki Cour 2"}, 13, 2022, 10},
                     {2705, "Sora Ki Season 2", {}, 12, 2023},
                     {2706, "Taki Kami", {}, 25, 2012},
                     {2707, "Taki Kami 2nd Season", {"Taki Kami 2"}, 25, 2013},
                     {2708, "Taki Kami 3rd Season", {"Taki Kami 3"}, 25, 2015},
                     {2711, "Mizu Kami: Honki Dasu", {}, 11, 2021},
                     {2710, "Mizu Kami: Honki Dasu Part 2", {}, 12, 2021, 10},
                     {2712, "Mizu Kami II: Honki Dasu", {"Mizu Kami Season 2"}, 12, 2023},
                     {2713, "Mizu Kami II: Honki Dasu Part 2", {"Mizu Kami Season 2 Part 2"}, 12, 2024},
                     {2714, "Kuro Mori", {"黒森"}, 12, 2022},
                     {2715, "Kuro Mori 2nd Season", {"黒森 2nd Season"}, 12, 2023},
                     {2716, "Kuro Mori 2nd Season Part 2", {}, 12, 2024},
                 },
                 {
                     {"[G] Kawa no Uta - 29 (1080p).mkv", 2702, 5},
                     {"[G] Sora Ki - 17 (1080p).mkv", 2704, 5},
                     {"Sora.Ki.S01E20.1080p.WEB.mkv", 2704, 8},
                     {"[G] Sora Ki - 27.mkv", 2705, 2},
                     {"[G] Taki Kami 2 - 26.mkv", 2707, 1},
                     {"[G] Taki Kami 3 - 60.mkv", 2708, 10},
                     {"[G] Mizu Kami S2 - 17.mkv", 2713, 5},
                     {"[G] Mizu Kami - 15.mkv", 2710, 4},
                     {"[G] Mizu Kami - 30.mkv", 2712, 7},
                     {"[G] Kuro Mori - 30.mkv", 2716, 6}, // one title tells of the second part
                 });
}

// Older names spell a title as another way of romanising it, number episodes by a show's own word,
// and give a season's release without an episode; a film may count its parts as episodes.
TEST_F(RecognitionCorpus, SpellingsEpisodeWordsAndSeasonPacks) {
    checkAgainst("spellings, episode words, season packs",
                 {
                     {2801, "Yojouhan Monogatari", {}, 11},
                     {2802, "Azuma Daioh", {}, 26},
                     {2803, "Namae wo Bokutachi wa Shiranai.", {}, 11},
                     {2804, "Hoshi no Kyoukai", {"Welcome to the N.H.K."}, 24},
                     {2805, "Kaze Bebop", {}, 26},
                     {2806, "Kumo Edge", {}, 10, 2022, 4, 5},
                     {2807, "Kumo Edge Season 2", {}, 10, 2024, 4, 5},
                     {2808, "Byou 5 Senchi", {}, 3, 2007, 4, 3},
                     {2809, "[Oshi no Hoshi]", {}, 11, 2023},
                     {2810, "[Oshi no Hoshi] 2nd Season", {}, 13, 2024},
                     {2811, "Mob Kaze 100", {}, 12},
                 },
                 {
                     {"Yojohan Monogatari - 06.mkv", 2801, 6},
                     {"Azuma Daiou 26 END.avi", 2802, 26},
                     {"[G]_Namae_o_Boku-tachi_wa_Shiranai_03_(1920x1080_Blu-ray_FLAC).mkv", 2803, 3},
                     {"Welcome to the NHK - 24 END [DVD].mkv", 2804, 24},
                     {"Kaze.Bebop.Session.24.Hard.Luck.DVDRip.XviD-AnK.avi", 2805, 24},
                     {"Kaze Bebop Session #19 - Wild Horses.avi", 2805, 19},
                     {"Kumo.Edge.S01.1080p.NF.WEB-DL.DDP5.1.H.264-GRP", 2806, 1},
                     {"Kumo.Edge.S02.1080p.WEB-DL.x264-GRP", 2807, 1},
                     {"Mob Kaze 100 S01 1080p BluRay x265 10bit", 2811, 1},
                     {"Byou 5 Senchi (2007) [BDRip 1920x1080 x264 FLAC].mkv", 2808, 1},
                     {"[Oshi no Hoshi] S02E08 1080p WEB-DL.mkv", 2810, 8},
                 });
}

// A season mark in either script of a name in two scripts ("第2期", "2期", "第二季", "第2季") names the
// later season, which the list holds apart; a title in one group parted by "/" keeps its whole
// Latin half, so a listed title that is one of its words is never taken; a katakana title beside
// words of the episode or of a streaming page is the title.
TEST_F(RecognitionCorpus, NamesInTwoScriptsKeepTheirSeasonAndWholeTitle) {
    checkAgainst("two scripts, seasons and whole titles",
                 {
                     {3001, "Hoshi Nami", {}, 12},
                     {3002, "Hoshi Nami 2nd Season", {}, 12},
                     {3003, "Aoi Fune", {}, 12},
                     {3004, "Fune", {}, 24},
                     {3005, "Sora no Tsurugi", {}, 12},
                     {3006, "Tsurugi", {}, 12},
                     {3007, "マリン", {}, 12},
                     {3008, "Yuki Hana Season 3", {"雪花 第三季"}, 12},
                     {3009, "Yuki Hana", {"雪花"}, 12},
                     {3010, "Kaze", {}, 12},
                 },
                 {
                     {"[Grp] 星の波 第2期 / Hoshi Nami - 05", 3002, 5},
                     {"[Grp] Hoshi Nami 2期 - 05 [1080p].mkv", 3002, 5},
                     {"[Grp] 星之波 第二季 Hoshi Nami - 06 [1080p]", 3002, 6},
                     {"[Grp] Hoshi Nami - 星之波 第2季 - 07", 3002, 7},
                     {"[Grp][星之波 第二季][Hoshi Nami][08][1080p]", 3002, 8},
                     {"[Grp] 雪花 第三季 / Yuki Hana - 04", 3008, 4},
                     {"[Grp][白风/Shiro Kaze][06]", 0, 0}, // "Kaze" is another show
                     {"[Raws][天之剑/Sora no Tsurugi][05][1080p]", 3005, 5},
                     {"マリン Episode07.mp4", 3007, 7},
                 });
}

// A version mark after a film's title and brackets is no episode; an underscore batch from an
// unpadded "1" gives its first episode; an episode word in front of the title, a range with
// versions and release information holding an unknown word each lead to the show and episode.
TEST_F(RecognitionCorpus, VersionsBatchesAndReleaseInformation) {
    checkAgainst("versions, batches, release information",
                 {
                     {3101, "Tsuki Eiga", {}, 1, 2004, 4, 3},
                     {3102, "Nagi Umi", {}, 13},
                     {3103, "Nagi Umi 2", {}, 13},
                 },
                 {
                     {"Tsuki Eiga [BD 1080p] v2.mkv", 3101, 1},
                     {"Tsuki Eiga (2004) [BD] - KRP v2.mkv", 3101, 1},
                     {"Nagi_Umi_1-13_(BD)", 3102, 1},
                     {"Episode 11 Nagi Umi [1080p].mkv", 3102, 11},
                     {"[G] Nagi Umi - 01v2-03v2 [1080p]", 3102, 3},
                     {"[G] Nagi Umi (BD 1280x720 AVC AACx3 Subx3) - 05.mkv", 3102, 5},
                 });
}

// Titles whose keys are the same text ("x" and "×", capitals) are told apart by the year the name
// gives, then by the count that can hold the episode, then by the name's exact spelling; a name
// none of them tells apart is none of them, whatever the list's order.
TEST_F(RecognitionCorpus, EntriesOfTheSameKeyAreNeverPickedByListOrder) {
    checkInEitherOrder("same keys",
                       {
                           {3001, "Kumo x Kumo", {}, 62},
                           {3002, "KUMO\u00D7KUMO", {}, 148, 2011},
                           {3003, "Ame Ame", {}, 12},
                           {3004, "AME AME", {}, 0},
                           {3005, "Neko wa Doko desu ka?", {}, 12},
                           {3006, "Neko wa Doko desu ka??", {}, 12},
                       },
                       {
                           {"[G] Kumo x Kumo - 05 [720p].mkv", 3001, 5},
                           {"[G] KUMO\u00D7KUMO - 05 [720p].mkv", 3002, 5},
                           {"[G] KUMO x KUMO - 07 [720p].mkv", 3002, 7},
                           {"Kumo x Kumo (2011) - 148.mkv", 3002, 148},
                           {"Kumo x Kumo (2011) - 05.mkv", 3002, 5},
                           {"kumo_x_kumo_-_100.mkv", 3002, 100},
                           {"kumo x kumo - 05.mkv", 0, 0},
                           {"[G] Ame Ame - 03.mkv", 3003, 3},
                           {"[G] AME AME - 03.mkv", 3004, 3},
                           {"[G] Ame Ame - 20.mkv", 3004, 20},
                           {"ame.ame.03.mkv", 0, 0},
                           // a name that lost its marks names the show, not the sequel its
                           // doubled mark names
                           {"[G] Neko wa Doko desu ka - 05 [1080p].mkv", 3005, 5},
                           {"[G] Neko wa Doko desu ka?? - 05 [1080p].mkv", 3006, 5},
                       });
}

// Entries of one key whose titles differ by a mark the cleaned name loses (a colon, a note, a star)
// are told apart by the text as it is written: the longest title it spells, and the marks it puts
// after the title's words; a text spelling only the plain title is the plain title.
TEST_F(RecognitionCorpus, TheTextsOwnSpellingTellsEntriesOfOneKeyApart) {
    checkInEitherOrder("spelling of the text",
                       {
                           {3011, "Mizu Kagami", {"\u6C34\u93E1"}, 40},
                           {3012, "Mizu Kagami:", {"\u6C34\u93E1:"}, 40},
                           {3013, "Hoshi Uta", {"HoshiUta"}, 12},
                           {3014, "Hoshi Uta\u266A\u266A", {"HoshiUta Season 2"}, 12},
                           {3015, "Kira Michi", {}, 12},
                           {3016, "Kira Michi\u2606", {}, 12},
                       },
                       {
                           {"\u6C34\u93E1: \u7B2C12\u8A71.mp4", 3012, 12},
                           {"[G] Mizu Kagami: - 12 [1080p].mkv", 3012, 12},
                           {"[G] Mizu Kagami - 12 [1080p].mkv", 3011, 12},
                           {"[G] HoshiUta \u266A\u266A - 05 [BD 720p].mkv", 3014, 5},
                           {"[G] Hoshi Uta\u266A\u266A - 05.mkv", 3014, 5},
                           {"[G] HoshiUta - 05.mkv", 3013, 5},
                           {"[G] Kira Michi\u2606 - 03.mkv", 3016, 3},
                           {"[G] Kira Michi - 03.mkv", 3015, 3},
                       });
}

// A title tag the list writes in the title's first bracket ("[Yoru] Kage Neko") is that entry's
// when the name opens with it, though the untagged title is listed too.
TEST_F(RecognitionCorpus, ATitleTagInTheFirstBracketIsTheTaggedEntry) {
    checkInEitherOrder("a tag in the first bracket",
                       {
                           {3101, "Hane Neko", {}, 12},
                           {3102, "[Yoru] Hane Neko", {}, 12},
                           {3103, "Tsuki Kaidan", {}, 24},
                           {3104, "[Oshi] Tsuki Kaidan", {}, 13},
                       },
                       {
                           {"[Yoru] Hane Neko - 04 [720p].mkv", 3102, 4},
                           {"[Yoru][Hane Neko][04]", 3102, 4},
                           {"[YORU] Hane Neko - 06.mkv", 3102, 6},
                           {"[Grp] Hane Neko - 04 [720p].mkv", 3101, 4},
                           {"Hane Neko - 05.mkv", 3101, 5},
                           {"[Oshi] Tsuki Kaidan - 11 [1080p].mkv", 3104, 11},
                           {"[Oshi] Tsuki Kaidan - 20 [1080p].mkv", 0, 0},
                           {"[Grp] Tsuki Kaidan - 20 [1080p].mkv", 3103, 20},
                       });
}

// A later part's episodes may be counted from its season's first: the parts before it that the
// list holds with their counts are counted off; an episode beyond a part's known count is never
// that part's.
TEST_F(RecognitionCorpus, ALaterPartCountsFromItsSeasonsFirstEpisode) {
    checkAgainst("later parts",
                 {
                     {3201, "Mori no Oto Season 3", {}, 12, 2021},
                     {3202, "Mori no Oto Season 3 Part 2", {}, 12, 2022},
                     {3203, "Ishi Kaze", {}, 11, 2023},
                     {3204, "Ishi Kaze Part 2", {}, 0, 2024},
                     {3205, "Ishi Kaze Part 3", {}, 0, 2025},
                     {3206, "Nagi Sora Part 2", {}, 10, 2020},
                 },
                 {
                     {"[G] Mori no Oto Season 3 Part 2 - 14 [1080p].mkv", 3202, 2},
                     {"[G] Mori no Oto S3 Part 2 - 24 [1080p].mkv", 3202, 12},
                     {"[G] Mori no Oto Season 3 Part 2 - 03 [1080p].mkv", 3202, 3},
                     {"[G] Mori no Oto Season 3 Part 2 - 25 [1080p].mkv", 0, 0},
                     {"[G] Ishi Kaze Part 2 - 15.mkv", 3204, 4},
                     {"[G] Ishi Kaze Part 2 - 04.mkv", 3204, 4},
                     {"[G] Nagi Sora Part 2 - 14.mkv", 0, 0},
                 });
}

// Release words in a bracket that also holds a token the parser does not know are no qualifier of
// the title; a count "of 24" leaves an entry of unknown count in the running.
TEST_F(RecognitionCorpus, ReleaseBracketsAndCountsOfUnknownEntries) {
    checkAgainst("release brackets and counts",
                 {
                     {3301, "Umi Tori", {}, 12},
                     {3302, "Sora Fune", {}, 0},
                     {3303, "Kawa Fune", {}, 12},
                     {3304, "Yama Fune", {}, 24},
                 },
                 {
                     {"Umi Tori (BD 1280x720 AVC AACx3 Subx3) - 05.mkv", 3301, 5},
                     {"[G] Umi Tori - 07 (BD 1920x1080 HEVC FLACx2 Subx2).mkv", 3301, 7},
                     {"Sora Fune [01 of 24] [720p].mkv", 3302, 1},
                     {"Sora_Fune_[07_of_24].mkv", 3302, 7},
                     {"Yama Fune [03 of 24].mkv", 3304, 3},
                     {"Kawa Fune [03 of 24].mkv", 0, 0},
                 });
}

// Season and part marks are numbers compared with each entry's own season and part, whatever the
// spelling on either side: in the bracket of the other script's title, as a part or a cour in
// either script, in a name of one script beside a listed title in the other script's spelling of
// the season; a Latin title ending in its own number for the season is that entry, not a season of
// it. A season or part the list does not hold is no entry. The spellings that were found before
// stay found.
TEST_F(RecognitionCorpus, SeasonAndPartMarksAreComparedAsNumbers) {
    const std::initializer_list<ListEntry> list = {
        {4001, "Hotaru Kaidou", {"萤火街道"}, 12},
        {4002, "Hotaru Kaidou Season 2", {"萤火街道 第二季"}, 12},
        {4003, "Kiri no Toride", {}, 12},
        {4004, "Kiri no Toride Part 2", {}, 12},
        {4005, "Nami Kagura", {}, 12},
        {4006, "Nami Kagura 2", {}, 12},
        {4007, "Tsuyu Biyori", {"梅雨日和"}, 12},
        {4008, "Tsuyu Biyori 2nd Season", {"梅雨日和 第2期"}, 12},
        {4009, "Oka no Ue", {}, 13},
        {4010, "Oka no Ue II", {}, 13},
        {4011, "Yuki Kagami", {}, 12},
        {4012, "Yuki Kagami 2nd Cour", {}, 12},
    };
    checkInEitherOrder("season and part numbers", list,
                       {
                           {"[Kumo][萤火街道 Season 2][Hotaru Kaidou][05][1080p]", 4002, 5},
                           {"[Kumo][萤火街道 S2][Hotaru Kaidou][05]", 4002, 5},
                           {"[Kumo][萤火街道 2nd Season][Hotaru Kaidou][05]", 4002, 5},
                           {"[Kumo] 雾之堡垒 第2部 / Kiri no Toride - 03", 4004, 3},
                           {"[Kumo] 雾之堡垒 第二部 / Kiri no Toride - 03", 4004, 3},
                           {"[Kumo] 霧の砦 第2クール / Kiri no Toride - 03", 4004, 3},
                           {"[Kumo] 雾之堡垒 第3部 / Kiri no Toride - 03", 0, 0},
                           {"[Kumo] 波神乐 第二季 / Nami Kagura 2 - 05", 4006, 5},
                           {"梅雨日和 第二季 第5話.mp4", 4008, 5},
                           {"[Kumo] 雪镜 第2クール / Yuki Kagami - 04", 4012, 4},
                       });
    checkInEitherOrder("season and part numbers found before", list,
                       {
                           {"[Kumo][萤火街道][Hotaru Kaidou][05]", 4001, 5},
                           {"[Kumo] 雾之堡垒 Cour 2 / Kiri no Toride - 03", 4004, 3},
                           {"[Kumo] 雾之堡垒 / Kiri no Toride - 03", 4003, 3},
                           {"[Kumo] 波神乐 第2期 / Nami Kagura II - 05", 4006, 5},
                           {"[Kumo] 波神乐 第二季 / Nami Kagura 2nd Season - 05", 4006, 5},
                           {"[Kumo] 波神乐 第三季 / Nami Kagura 3 - 05", 0, 0},
                           {"梅雨日和 第2期 05話.mp4", 4008, 5},
                           {"梅雨日和 05話.mp4", 4007, 5},
                           {"Tsuyu Biyori Second Season - 05", 4008, 5},
                           {"[Kumo] 丘之上 第二季 / Oka no Ue II - 07", 4010, 7},
                           {"[Kumo] 丘之上 第2期 / Oka no Ue - 07", 4010, 7},
                           {"[Kumo] Yuki Kagami Part 2 - 04", 4012, 4},
                           {"[Kumo] 雪镜 第二季 / Yuki Kagami - 04", 0, 0},
                       });
}

// A title's tag in a bracket of its own after the release group picks the entry the list titles
// with it, though the tag is a word that marks a side story, a sequel, a new series or a kind; the
// tag as the first bracket, and a name without one, stay as they were.
TEST_F(RecognitionCorpus, ATagAfterTheReleaseGroupPicksTheTaggedEntry) {
    const std::initializer_list<ListEntry> list = {
        {4101, "Hoshi Kitsune", {}, 12},
        {4102, "[Gaiden] Hoshi Kitsune", {}, 12},
        {4103, "[Petit] Hoshi Kitsune", {}, 12},
        {4104, "[Zoku] Hoshi Kitsune", {}, 12},
        {4105, "[Shin] Hoshi Kitsune", {}, 12},
        {4106, "[OVA] Hoshi Kitsune", {}, 4},
        {4107, "[Movie] Hoshi Kitsune", {}, 1},
        {4108, "[Chibi] Hoshi Kitsune", {}, 12},
        {4109, "[Special] Hoshi Kitsune", {}, 2},
        {4110, "[Recap] Hoshi Kitsune", {}, 1},
    };
    checkInEitherOrder("tags after the release group", list,
                       {
                           {"[Kumo] [Gaiden] Hoshi Kitsune - 02 [1080p].mkv", 4102, 2},
                           {"[Kumo] [Petit] Hoshi Kitsune - 03.mkv", 4103, 3},
                           {"[Kumo] [Zoku] Hoshi Kitsune - 04.mkv", 4104, 4},
                           {"[Kumo] [Shin] Hoshi Kitsune - 05.mkv", 4105, 5},
                           {"[Kumo] [OVA] Hoshi Kitsune - 02.mkv", 4106, 2},
                           {"[Kumo] [Movie] Hoshi Kitsune [1080p].mkv", 4107, 1},
                           {"[Kumo] [Chibi] Hoshi Kitsune - 06.mkv", 4108, 6},
                           {"[Kumo] [Special] Hoshi Kitsune - 01.mkv", 4109, 1},
                           {"[Kumo] [Recap] Hoshi Kitsune [720p].mkv", 4110, 1},
                       });
    checkInEitherOrder("tags found before", list,
                       {
                           {"[Gaiden] Hoshi Kitsune - 02.mkv", 4102, 2},
                           {"[Kumo] Hoshi Kitsune - 02 [1080p].mkv", 4101, 2},
                       });
}

// A kind's or a side story's tag after the release group names an entry of that kind: the one the
// list titles with the kind's word after the title, else none; never the untagged show.
TEST_F(RecognitionCorpus, AKindTagAfterTheReleaseGroupNeverNamesTheUntaggedShow) {
    checkInEitherOrder("kind tags the list titles otherwise or not at all",
                       {
                           {4151, "Tsuki Usagi", {}, 12},
                           {4152, "Tsuki Usagi OVA", {}, 2, 0, 4, 2},
                           {4153, "Tsuki Usagi Special", {}, 1, 0, 4, 4},
                           {4154, "Kumo Shiro", {}, 12},
                       },
                       {
                           {"[Kumo] [OVA] Tsuki Usagi - 01 [1080p].mkv", 4152, 1},
                           {"[Kumo] [Special] Tsuki Usagi [1080p].mkv", 4153, 1},
                           {"[Kumo] [Zoku] Tsuki Usagi - 03 [1080p].mkv", 0, 3},
                           {"[Kumo] [Gaiden] Kumo Shiro - 02.mkv", 0, 2},
                           {"[Kumo][Recap][Kumo Shiro][1080p].mp4", 0, 1},
                           {"[Kumo] [Movie] Kumo Shiro (2024) [BD 1080p].mkv", 0, 1},
                           {"[Kumo] Tsuki Usagi - 03 [1080p].mkv", 4151, 3},
                       });
}

// A marker "S02E13" numbers the season's own episodes: past its entry's count it names nothing,
// rather than that entry's episode counted from the show's first. A count of episodes in a group
// of its own ("[06集]") is the episode beside a title outside the groups. A season is named as well
// by a numeral ending the other script's title, and by a path's last folder.
TEST_F(RecognitionCorpus, SeasonsAndEpisodesNamedBesideTheTitle) {
    checkInEitherOrder("season episode markers, bracketed counts, numerals and folders",
                       {
                           {4171, "Nagi Tokei", {"凪时计"}, 12, 2022},
                           {4172, "Nagi Tokei 2nd Season", {"凪时计 第二季"}, 12, 2024},
                           {4173, "Mado Kage", {"窗影"}, 12, 2020},
                           {4174, "Mado Kage II", {"窗影 第二季"}, 12, 2022},
                       },
                       {
                           {"Nagi.Tokei.S02E13.1080p.WEB-DL.AAC2.0.H.264.mkv", 0, 13},
                           {"Nagi.Tokei.S02E12.1080p.WEB-DL.AAC2.0.H.264.mkv", 4172, 12},
                           {"凪时计 第二季 [06集] 1080P.mp4", 4172, 6},
                           {"凪时计 [第07集] 1080P.mp4", 4171, 7},
                           {"[Kumo][窗影 II][Mado Kage][04][1080P].mp4", 4174, 4},
                           {"/mnt/nas/Mado Kage/Season 2/Mado Kage - 06.mkv", 4174, 6},
                           {"/mnt/nas/Mado Kage/Mado Kage - 06.mkv", 4173, 6},
                       });
}

// A count is episode N of a total M, in any bracket or in none: the total is never taken for the
// episode (which would mark the entry complete), and it may tell entries of one title apart by
// their counts.
TEST_F(RecognitionCorpus, ACountIsNeverTheEpisode) {
    checkInEitherOrder("counts",
                       {
                           {4201, "Sasa Nagare", {}, 24},
                           {4202, "Sora Iro", {}, 12, 2010},
                           {4203, "Sora Iro", {}, 24, 2018},
                       },
                       {
                           {"Sasa Nagare - 05 of 24 [1080p].mkv", 4201, 5},
                           {"Sasa Nagare (5 of 24).mkv", 4201, 5},
                           {"Sasa Nagare 05 of 24.mkv", 4201, 5},
                           {"[Kumo] Sasa Nagare [05 of 24][720p].mkv", 4201, 5},
                           {"Sasa_Nagare_-_05_of_24_[720p].mkv", 4201, 5},
                           {"Sora Iro - 03 of 12 [1080p].mkv", 4202, 3},
                           {"Sora Iro (3 of 24).mkv", 4203, 3},
                       });
}

// The title's bracket is chosen by what it holds: after the release group, before the season's
// words or its episode marker; never a category or season label, never a count of episodes. Names
// whose groups were read right before stay as they were.
TEST_F(RecognitionCorpus, TheTitlesBracketIsChosenByWhatItHolds) {
    const std::initializer_list<ListEntry> list = {
        {4301, "Kiri no Toride", {"雾之堡垒"}, 12},
        {4302, "Kiri no Toride 2nd Season", {"雾之堡垒 第二季"}, 12},
        {4303, "TV", {}, 12},
    };
    checkInEitherOrder("the title's bracket", list,
                       {
                           {"[Kumo] [Kiri no Toride] 2nd Season - 03 [1080p]", 4302, 3},
                           {"[Kumo] [Kiri no Toride] Season 2 - 03", 4302, 3},
                           {"[Kumo] [Kiri no Toride] S02E06 [1080p]", 4302, 6},
                           {"[Kumo][Kiri no Toride][06集][1080p]", 4301, 6},
                           {"[国漫][雾之堡垒][第二季][08集][1080P]", 4302, 8},
                       });
    checkInEitherOrder("the title's bracket found before", list,
                       {
                           {"[Kumo] [Kiri no Toride] - 04 [1080p]", 4301, 4},
                           {"[Kumo][国漫][Kiri no Toride][03][1080p]", 4301, 3},
                           {"[Kumo][4月新番][Kiri no Toride][05]", 4301, 5},
                           {"[Kumo][TV][Kiri no Toride][07]", 4301, 7},
                       });
}

// A path's folders are never title words, whether or not they exist here (a player showing a file
// from another machine).
TEST_F(RecognitionCorpus, APathsFoldersAreNoTitleWords) {
    checkInEitherOrder("paths",
                       {
                           {4401, "Hotaru Kaidou", {"萤火街道"}, 12},
                           {4402, "Kiri no Toride", {}, 12},
                       },
                       {
                           {"nas/動画/萤火街道/[Kumo] Hotaru Kaidou - 09 (1080p).mkv", 4401, 9},
                           {"/mnt/nas/動画/萤火街道/[Kumo] Hotaru Kaidou - 09 (1080p).mkv", 4401, 9},
                           {"nas/Kiri no Toride/[Kumo] Hotaru Kaidou - 10.mkv", 4401, 10},
                           {"/mnt/nas/Kiri no Toride/Hotaru Kaidou - 11.mkv", 4401, 11},
                       });
}

// A season folder is read as a season word in the name is, in every spelling the reader knows;
// a file with no title of its own there is the show's above it; a number in the last folder that
// names no season gives no first season when the list holds a later one.
TEST_F(RecognitionCorpus, SeasonFoldersAndWordsInEveryLanguage) {
    checkInEitherOrder("season folders and words",
                       {
                           {4501, "Hotaru Zaka", {"蛍坂"}, 24, 2022},
                           {4502, "Hotaru Zaka 2nd Season", {"蛍坂 第2期"}, 12, 2024},
                       },
                       {
                           {"/mnt/nas/Hotaru Zaka/S02/Hotaru Zaka - 04.mkv", 4502, 4},
                           {"/mnt/nas/Hotaru Zaka/Staffel 2/Hotaru Zaka - 06.mkv", 4502, 6},
                           {"/mnt/nas/Hotaru Zaka/Saison 02/Hotaru Zaka - 07.mkv", 4502, 7},
                           {"/mnt/nas/Hotaru Zaka/Temporada 2/Hotaru Zaka - 08.mkv", 4502, 8},
                           {"/mnt/nas/Hotaru Zaka/Stagione 2/Hotaru Zaka - 09.mkv", 4502, 9},
                           {"/mnt/nas/Hotaru Zaka/Sezon 2/Hotaru Zaka - 10.mkv", 4502, 10},
                           {"/mnt/nas/Hotaru Zaka/Series 2/Hotaru Zaka - 11.mkv", 4502, 11},
                           {"Hotaru Zaka Saison 2 - 05 VOSTFR [1080p].mkv", 4502, 5},
                           {"Hotaru Zaka Staffel 2 - 05 [1080p].mkv", 4502, 5},
                           {"Hotaru Zaka Temporada 2 - 05 [1080p].mkv", 4502, 5},
                           {"Hotaru Zaka Stagione 2 - 05 [1080p].mkv", 4502, 5},
                           {"Hotaru Zaka Sezon 2 - 05 [1080p].mkv", 4502, 5},
                           {"Hotaru Zaka Series 2 - 05 [1080p].mkv", 4502, 5},
                           {"/mnt/nas/Hotaru Zaka/Season 2/06.mkv", 4502, 6},
                           {"/mnt/nas/Hotaru Zaka/Staffel 2/Episode 03.mkv", 4502, 3},
                           {"/mnt/nas/Hotaru Zaka/Disc 2/Hotaru Zaka - 05.mkv", 0, 5},
                           {"/mnt/nas/Hotaru Zaka 2/Hotaru Zaka - 05.mkv", 0, 5},
                       });
}

// Specials are season 0: "S00E02", a season word numbered 0 or a "Specials" folder names the
// show's special entry where the list holds one, else nothing, never the series.
TEST_F(RecognitionCorpus, SpecialsAreSeasonZero) {
    checkInEitherOrder("specials",
                       {
                           {4601, "Fuurin", {}, 12, 2022},
                           {4602, "Fuurin Specials", {}, 3, 2023, 4, 4},
                           {4603, "Kazaguruma", {}, 12, 2022},
                       },
                       {
                           {"Fuurin S00E02 [1080p].mkv", 4602, 2},
                           {"/mnt/nas/Fuurin/Specials/Fuurin - 03.mkv", 4602, 3},
                           {"/mnt/nas/Fuurin/Season 00/Fuurin - 01.mkv", 4602, 1},
                           {"/mnt/nas/Fuurin/Specials/02.mkv", 4602, 2},
                           {"/mnt/nas/Kazaguruma/Specials/Kazaguruma - 06.mkv", 0, 6},
                           {"/mnt/nas/Kazaguruma/Season 0/Kazaguruma - 01.mkv", 0, 1},
                       });
}

// Words after the episode are the episode's; a count in any writing is an episode of a total; a
// year beside a season of the year is no episode.
TEST_F(RecognitionCorpus, WordsAfterTheEpisodeAndCounts) {
    checkInEitherOrder("words after the episode, counts",
                       {
                           {4701, "Akane Sora", {}, 25, 2021},
                           {4702, "Akane Sora 2nd Season", {}, 12, 2024},
                           {4703, "Kinmokusei", {}, 24, 2022},
                           {4704, "Winter", {}, 0, 2020},
                       },
                       {
                           {"[Kumo] Akane Sora - 14 Forever Part 2 [1080p].mkv", 4701, 14},
                           {"Kinmokusei.Part.09.of.24.1080p.WEB.x264.mkv", 4703, 9},
                           {"Kinmokusei 08.of.24 [1080p].mkv", 4703, 8},
                           {"Kinmokusei.07-of-24.WEB.1080p.mkv", 4703, 7},
                           {"Kinmokusei - Part 10 of 24 [1080p].mkv", 4703, 10},
                           {"Winter 2027 Anime Lineup - Sakura News", 0, 0},
                       });
    // a later season counted on from the first, its own number in brackets, beside a first season
    // of no known count
    checkInEitherOrder("a later season's own number",
                       {
                           {4801, "Akane Iro", {}, 0, 2021},
                           {4802, "Akane Iro 2nd Season", {}, 12, 2024},
                       },
                       {
                           {"[Kumo] Akane Iro - 29 (04) [1080p].mkv", 4802, 4},
                           {"Akane Iro - 30 [05].mkv", 4802, 5},
                           {"Akane Iro S2 - 31 (06).mkv", 4802, 6},
                       });
}

// A kind the text names of itself, by a word of the title or a bracket after it in any spelling
// ("(TV)", "[OVA]", "OAD", "ONA", "SP", "Specials", "[Movie]", "劇場版"), rules out the list's
// entries of every other kind, however closely they spell the name: the entry of that kind is
// named, or nothing. An entry whose title names the kind is of it whatever its type.
TEST_F(RecognitionCorpus, AKindTheTextNamesRulesOutEntriesOfOtherKinds) {
    // (types: 1 TV, 2 OVA, 3 film, 4 special, 5 ONA)
    const std::initializer_list<ListEntry> list = {
        {5101, "Suzukaze-Ryokan", {}, 12, 0, 4, 1},
        {5102, "Suzukaze Ryokan", {}, 4, 0, 4, 2},
        {5103, "Kawasemi Dori", {}, 12, 0, 4, 1},
        {5104, "Kawasemi-Dori", {}, 6, 0, 4, 2},
        {5105, "Hiiragi Sou", {}, 12, 0, 4, 1},
        {5106, "Hiiragi-Sou", {}, 10, 0, 4, 5},
        {5107, "Tsumugi Ito", {}, 12, 0, 4, 1},
        {5108, "Tsumugi-Ito", {}, 2, 0, 4, 4},
        {5109, "Ginsen Kyou", {}, 1, 0, 4, 4},
        {5110, "Ginsen-Kyou", {}, 1, 0, 4, 3},
        {5111, "Nezumi Hanabi OVA", {}, 2, 0, 4, 4},
        {5112, "Nezumi Hanabi", {}, 12, 0, 4, 1},
    };
    checkInEitherOrder("a kind the text names", list,
                       {
                           {"[Grp] Suzukaze Ryokan (TV) - 02 [1080p].mkv", 5101, 2},
                           {"[Grp] Suzukaze Ryokan [TV] - 02 [1080p].mkv", 5101, 2},
                           {"[Grp][Suzukaze Ryokan][TV][02][1080p].mp4", 5101, 2},
                           {"[Grp] Suzukaze Ryokan - 02 (TV) [1080p].mkv", 5101, 2},
                           {"[Grp] Suzukaze Ryokan (TV) 02.mkv", 5101, 2},
                           {"[Grp][Kawasemi Dori][OVA][02][1080p].mp4", 5104, 2},
                           {"[Grp] Kawasemi Dori [OVA] - 02 [1080p].mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori - 02 [OAV] [1080p].mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori [OAD] - 02.mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori - 02 (OVAs).mkv", 5104, 2},
                           {"[Grp] Hiiragi Sou - 03 [ONA][1080p].mkv", 5106, 3},
                           {"[Grp] Hiiragi Sou [ONA] - 03.mkv", 5106, 3},
                           {"[Grp][Hiiragi Sou][ONA][03].mp4", 5106, 3},
                           {"[Grp] Tsumugi Ito (Special) - 01 [1080p].mkv", 5108, 1},
                           {"[Grp] Tsumugi Ito [Special] - 01.mkv", 5108, 1},
                           {"[Grp] Tsumugi Ito Special - 01.mkv", 5108, 1},
                           {"[Grp] Tsumugi Ito Specials - 02 [1080p].mkv", 5108, 2},
                           {"[Grp] Tsumugi Ito (Specials) - 02 [1080p].mkv", 5108, 2},
                           {"[Grp][Tsumugi Ito][Specials][02].mp4", 5108, 2},
                           {"[Grp] Tsumugi Ito - 02 [SP][1080p].mkv", 5108, 2},
                           {"[Grp] 劇場版 Ginsen Kyou [BD 1080p].mkv", 5110, 1},
                           {"[Grp] 剧场版 Ginsen Kyou [BD 1080p].mkv", 5110, 1},
                           {"劇場版 Ginsen Kyou.mkv", 5110, 1},
                           {"[Grp] Ginsen Kyou 劇場版 [BD].mkv", 5110, 1},
                           {"[Grp][Ginsen Kyou][Movie][BD 1080p].mp4", 5110, 1},
                           // in every bracket the parser reads as one, full-width or CJK
                           {"[Grp] Suzukaze Ryokan（TV）- 02 [1080p].mkv", 5101, 2},
                           {"[Grp] Suzukaze Ryokan［TV］- 02.mkv", 5101, 2},
                           {"[Grp] Suzukaze Ryokan【TV】02.mkv", 5101, 2},
                           {"[Grp] Suzukaze Ryokan - 02（TV）.mkv", 5101, 2},
                           {"[Grp] Kawasemi Dori（OVA）- 02.mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori［OVA］- 02.mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori「OVA」- 02.mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori〔OAD〕- 02.mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori - 02【OVA】.mkv", 5104, 2},
                           {"[Grp] Hiiragi Sou（ONA）- 03.mkv", 5106, 3},
                           {"[Grp] Hiiragi Sou【ONA】- 03.mkv", 5106, 3},
                           {"[Grp] Tsumugi Ito（Special）- 01.mkv", 5108, 1},
                           {"[Grp] Tsumugi Ito - 02『SP』.mkv", 5108, 2},
                           {"[Grp] Ginsen Kyou（Movie）[BD 1080p].mkv", 5110, 1},
                           {"[Grp][Ginsen Kyou]【Movie】[BD].mp4", 5110, 1},
                       });
    checkInEitherOrder("a kind the text names, found before", list,
                       {
                           {"[Grp] Kawasemi Dori (OVA) - 02 [1080p].mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori OVA - 02 [1080p].mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori OAV - 02 [1080p].mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori - OVA 02 [1080p].mkv", 5104, 2},
                           {"[Grp] Kawasemi Dori OVA2 [1080p].mkv", 5104, 2},
                           {"[Grp] Hiiragi Sou (ONA) - 03 [1080p].mkv", 5106, 3},
                           {"[Grp] Tsumugi Ito SP01 [1080p].mkv", 5108, 1},
                           {"[Grp] Gekijouban Ginsen Kyou [BD 1080p].mkv", 5110, 1},
                           {"[Grp] Ginsen Kyou The Movie [BD 1080p].mkv", 5110, 1},
                           {"[Grp] Ginsen Kyou (Movie) [BD 1080p].mkv", 5110, 1},
                           {"[Grp] Ginsen Kyou Film [BD 1080p].mkv", 5110, 1},
                           // a special titled as an OVA is named by the word; a name of no kind
                           // names the series
                           {"[Grp] Nezumi Hanabi OVA - 02 [1080p].mkv", 5111, 2},
                           {"[Grp] Nezumi Hanabi (TV) - 05 [1080p].mkv", 5112, 5},
                           {"[Grp] Kawasemi Dori - 05 [1080p].mkv", 5103, 5},
                       });
    checkInEitherOrder("a kind the list does not hold",
                       {
                           {5121, "Akane Touge", {}, 12, 0, 4, 1},
                           {5122, "Kurumi Zaka", {}, 2, 0, 4, 2},
                       },
                       {
                           {"[Grp] Akane Touge [OVA] - 02 [1080p].mkv", 0, 0},
                           {"[Grp] Akane Touge - 01 [SP].mkv", 0, 0},
                           {"[Grp][Akane Touge][ONA][03].mp4", 0, 0},
                           {"[Grp] Kurumi Zaka (TV) - 02 [1080p].mkv", 0, 0},
                       });
}

// A number standing right after the title with no mark of an episode ends the title where the list
// holds the title so numbered: a film is named, a series so titled leaves the name uncertain
// (nothing is written). An episode marked as one, or written with its leading zero, stays the
// episode.
TEST_F(RecognitionCorpus, ANumberEndingAListedTitleIsNoEpisode) {
    const std::initializer_list<ListEntry> list = {
        {5201, "Kamome Densha", {}, 12, 0, 4, 1},
        {5202, "Kamome Densha 2", {}, 1, 0, 4, 3},
        {5203, "Hibari Yama", {}, 24, 0, 4, 1},
        {5204, "Hibari Yama 2", {}, 12, 0, 4, 1},
        {5205, "Fuyu no Tou", {}, 13, 0, 4, 1},
        {5206, "Fuyu no Tou 3", {}, 1, 0, 4, 4},
        {5207, "Yuki Café", {}, 12, 0, 4, 1},
        {5208, "Yuki Café 2", {}, 1, 0, 4, 3},
    };
    checkInEitherOrder("a number ending a listed title", list,
                       {
                           {"[Grp] Kamome Densha 2 [BD 1080p].mkv", 5202, 1},
                           {"[Grp] KAMOME DENSHA 2 [BD 1080p].mkv", 5202, 1},
                           {"[Grp] Yuki Café 2 [BD 1080p].mkv", 5208, 1},
                           {"Kamome Densha 2.mkv", 5202, 1},
                           {"[Grp] Kamome Densha 2 (BD 1080p).mkv", 5202, 1},
                           {"Kamome_Densha_2_[BD].mkv", 5202, 1},
                           {"[Grp] Fuyu no Tou 3 [1080p].mkv", 5206, 1},
                           {"[Grp] Hibari Yama 2 [1080p].mkv", 0, 0},
                           // a sequel the list does not hold, of a show whose numbered sequel it does
                           {"[Grp] Hibari Yama 3 [1080p].mkv", 0, 0},
                       });
    checkInEitherOrder("a number ending a listed title, found before", list,
                       {
                           {"Kamome.Densha.2.2019.1080p.BluRay.x264.mkv", 5202, 1},
                           {"[Grp] Kamome Densha - 02 [1080p].mkv", 5201, 2},
                           {"[Grp] Kamome Densha 02 [1080p].mkv", 5201, 2},
                           {"Kamome Densha Ep 2.mkv", 5201, 2},
                           {"Kamome Densha E2.mkv", 5201, 2},
                           {"[Grp] Kamome Densha 3 [1080p].mkv", 5201, 3},
                           {"[Grp] Hibari Yama 2 - 05 [1080p].mkv", 5204, 5},
                           {"[Grp] Hibari Yama - 02 [1080p].mkv", 5203, 2},
                           {"[Grp] Fuyu no Tou - 03 [1080p].mkv", 5205, 3},
                       });
    // A number alone after the title of a show whose numbered sequel is listed, in any spelling of
    // its number, numbers a sequel the list does not hold: nothing is written. A show with no
    // numbered sequel listed, or a film numbered so, keeps the number as the episode, and so do a
    // mark of an episode, a leading zero and a number of two digits.
    const std::initializer_list<ListEntry> sequels = {
        {5211, "Raiun Basha", {}, 12, 0, 4, 1},   {5212, "Raiun Basha 2", {}, 12, 0, 4, 1},
        {5213, "Mizore Michi", {}, 12, 0, 4, 1},  {5214, "Mizore Michi II", {}, 12, 0, 4, 1},
        {5215, "Kogane Mura", {}, 12, 0, 4, 1},   {5216, "Kogane Mura Season 2", {}, 12, 0, 4, 1},
        {5217, "Yuuhi Touge", {}, 12, 0, 4, 1},   {5218, "Yuuhi Touge 2nd Season", {}, 12, 0, 4, 1},
        {5219, "Hoshizora Kan", {}, 12, 0, 4, 1}, {5220, "Hoshizora Kan S2", {}, 12, 0, 4, 1},
        {5221, "Sakura Numa", {}, 12, 0, 4, 1},   {5222, "Sakura Numa 3rd Season", {}, 12, 0, 4, 1},
        {5223, "Tsuki Kaidou", {}, 12, 0, 4, 5},  {5224, "Tsuki Kaidou 2", {}, 12, 0, 4, 5},
        {5225, "Usagi Koya", {}, 12, 0, 4, 1},    {5226, "Kamome Sen", {}, 12, 0, 4, 1},
        {5227, "Kamome Sen 2", {}, 1, 0, 4, 3},
    };
    checkInEitherOrder("an unlisted numbered sequel", sequels,
                       {
                           {"[Grp] Raiun Basha 3 [BD 1080p].mkv", 0, 0},
                           {"Raiun.Basha.3.1080p.BluRay.x264.mkv", 0, 0},
                           {"Raiun_Basha_3_[BD].mkv", 0, 0},
                           {"[Grp] Mizore Michi 3 [BD 1080p].mkv", 0, 0},
                           {"[Grp] Kogane Mura 3 [BD 1080p].mkv", 0, 0},
                           {"[Grp] Yuuhi Touge 3 [BD 1080p].mkv", 0, 0},
                           {"[Grp] Hoshizora Kan 3 [BD 1080p].mkv", 0, 0},
                           {"[Grp] Sakura Numa 2 [BD 1080p].mkv", 0, 0},
                           {"[Grp] Tsuki Kaidou 3 [1080p].mkv", 0, 0},
                       });
    checkInEitherOrder("an unlisted numbered sequel, found before", sequels,
                       {
                           {"[Grp] Raiun Basha - 03 [1080p].mkv", 5211, 3},
                           {"[Grp] Raiun Basha 03 [1080p].mkv", 5211, 3},
                           {"Raiun Basha Ep 3.mkv", 5211, 3},
                           {"[Grp] Raiun Basha 11 [1080p].mkv", 5211, 11},
                           {"Raiun_Basha_12_[HQ].mp4", 5211, 12},
                           {"[Grp] Raiun Basha 2 - 05 [1080p].mkv", 5212, 5},
                           {"[Grp] Usagi Koya 3 [1080p].mkv", 5225, 3},
                           {"[Grp] Kamome Sen 3 [1080p].mkv", 5226, 3},
                       });
}

// A one-word bracket after the release group's that the parser cannot place (no source, language,
// codec or label) may name a spin-off: the entry the list titles with it, else nothing, never the
// untagged show. A second release group's name, written with capitals inside, and the release's
// own words stay no title words.
TEST_F(RecognitionCorpus, AnUnknownWordAfterTheReleaseGroupNeverNamesTheUntaggedShow) {
    const std::initializer_list<ListEntry> list = {
        {5301, "Tanpopo Shokudou", {}, 12},
        {5302, "Kaede Doori", {}, 12},
        {5303, "Kaede Doori Mini", {}, 12},
        {5304, "Ura Kaede Doori", {}, 12, 0, 4, 5},
    };
    checkInEitherOrder("an unknown word after the release group", list,
                       {
                           {"[Grp] [Mini] Tanpopo Shokudou - 04 [1080p].mkv", 0, 0},
                           {"[Grp] [Ura] Tanpopo Shokudou - 04 [1080p].mkv", 0, 0},
                           {"[Grp][Puchi] Tanpopo Shokudou - 04.mkv", 0, 0},
                           {"[Grp] [mini] Tanpopo Shokudou - 04.mkv", 0, 0},
                       });
    checkInEitherOrder("an unknown word after the release group, found before", list,
                       {
                           {"[Grp] [Mini] Kaede Doori - 04 [1080p].mkv", 5303, 4},
                           {"[Grp] [Ura] Kaede Doori - 04 [1080p].mkv", 5304, 4},
                           {"[Grp] Tanpopo Shokudou - 04 [1080p].mkv", 5301, 4},
                           {"[Grp] [BDRip] Tanpopo Shokudou - 04 [1080p].mkv", 5301, 4},
                           {"[Grp] [Hardsub] Tanpopo Shokudou - 04.mkv", 5301, 4},
                           {"[Grp][WebRip] Tanpopo Shokudou - 04.mkv", 5301, 4},
                           {"[Grp] [LoliHouse] Tanpopo Shokudou - 04.mkv", 5301, 4},
                           {"[Grp] [TV] Tanpopo Shokudou - 04.mkv", 5301, 4},
                           {"[Grp] [CHS] Tanpopo Shokudou - 04.mkv", 5301, 4},
                           {"[Grp] [Eng] Tanpopo Shokudou - 04.mkv", 5301, 4},
                           {"[Grp] [1080p] Tanpopo Shokudou - 04.mkv", 5301, 4},
                       });
}

} // namespace

