// The real program, signed in to a loopback fake of the list service and updating at once, while
// a real mpv plays episodes whose names tell a show from its siblings and from shows the list does
// not hold: only the right entries reach the service, with the right episode.
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "support/FakeListService.h"
#include "support/TestUtil.h"

namespace {

class RecognitionProgramE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        for (const char* tool : {"mpv", "ffmpeg"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed";
        ASSERT_TRUE(fake.start());
        putWatching(201, "Sora", 26, 4);
        putWatching(202, "Hoshigami", 50, 4);
        putWatching(203, "Hoshigami'", 51, 4);
        putWatching(204, "Majo Tabi", 12, 4);
        putWatching(205, "Majo Tabi 1.5", 1, 0);
        putWatching(206, "Hana to Kikai", 26, 4);
        putWatching(207, "Hana to Kikai [Reboot]", 12, 4);
        putWatching(208, "Kawa Ryuu Season 2 Part 2", 12, 4);
        putWatching(209, "[Shinya] Yurei Kissa", 12, 4);
        putWatching(210, "[Hakuchuu] Yurei Kissa", 12, 4);
        putWatching(211, "Kouhai 2nd", 24, 4);
        // a show listed with its first series of another year and its later seasons
        const auto putDated = [this](int id, const char* title, int episodes, int watched, const char* start) {
            QJsonObject node = FakeListService::animeNode(id, QString::fromUtf8(title));
            node["num_episodes"] = episodes;
            node["start_date"] = start;
            node["end_date"] = QString();
            fake.putAnime(node, FakeListService::animeListStatus("watching", watched));
        };
        putDated(301, "Hoshi Maru Kai", 12, 2, "2015-04-05");
        putDated(302, "Aoi Umi", 26, 9, "2012-10-04");
        putDated(303, "Kage Neko", 12, 2, "2018-01-07");
        putDated(304, "[Yoru] Kage Neko", 12, 2, "2018-07-02");
        putDated(305, "Hana Uta", 26, 4, "2001-04-03");
        putDated(306, "Hana Uta 1st Season", 12, 4, "2019-04-06");
        putDated(307, "Hana Uta 2nd Season", 12, 4, "2020-10-03");
        putDated(308, "Nia Tomata", 12, 9, "2016-01-10"); // (the next episode: a later one is only warned of)
        putDated(309, "Hoshi Kaze", 24, 4, "2006-04-04");
    }

    void TearDown() override {
        for (QProcess* p : {&mpv, &program})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }

    // A watching entry of the list with its episode count and the episodes seen.
    void putWatching(int id, const char* title, int episodes, int watched) {
        QJsonObject node = FakeListService::animeNode(id, QString::fromUtf8(title));
        node["num_episodes"] = episodes;
        fake.putAnime(node, FakeListService::animeListStatus("watching", watched));
    }

    QStringList patched(int id) {
        QStringList episodes;
        for (const auto& r : fake.http().requests("PATCH", QString("/v2/anime/%1/my_list_status").arg(id)))
            episodes << r.formValue("num_watched_episodes");
        return episodes;
    }

    // The program, signed in to the fake, reading mpv and sending each episode at once; returns
    // once it has fetched the list.
    void startUpdatingAtOnce() {
        const QString profile = ProgramProfile::create(home.path());
        const auto [access, refresh] = fake.grantTokens();
        ProgramProfile::setSignedIn(access, refresh);
        Opt_System_DisableSplash = true;
        PlgRecognitionPlayers = {"24# MPV"};
        PlgOpt_MALUpdates_DirectUpdate = true;
        PlgOpt_MALUpdates_ScheduledUpdate = false;
        ASSERT_TRUE(ProgramProfile::saveSettings(profile));
        ASSERT_TRUE(ProgramProfile::start(program, ProgramProfile::environment(home.path(), false), TestUtil::binaryDir()));
        ASSERT_TRUE(TestUtil::waitUntil([&] { return !fake.http().requests("GET", "/v2/users/@me/animelist").isEmpty(); },
                                        60000))
            << "the program never fetched the list";
    }

    // mpv plays `file` for `seconds` (the program polls every 5 s), or until `done` holds.
    void play(const QString& file, int seconds, const std::function<bool()>& done = {}) {
        const QString video = videos.file(file);
        ASSERT_TRUE(ProgramProfile::makeVideo(video, 60)) << "ffmpeg could not make " << file.toStdString();
        mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                          "--really-quiet", video});
        ASSERT_TRUE(mpv.waitForStarted(10000));
        TestUtil::waitUntil([&] { return (done && done()) || program.state() == QProcess::NotRunning; },
                            seconds * 1000);
        mpv.kill();
        mpv.waitForFinished(10000);
    }

    FakeListService fake;
    TestUtil::TempDir home, videos;
    QProcess program, mpv;
};

} // namespace

TEST_F(RecognitionProgramE2E, OnlyTheEntryANameTellsIsUpdated) {
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    // Names of shows the list does not hold, each close to a listed title and naming the episode
    // after the last one seen (4): a word the title lacks, a mark no listed title carries, a
    // fraction of an episode, a season whose later part alone the list holds, a season of a title
    // that holds the season's number.
    for (const char* file : {"[M] Sora no Oto - 05.mkv", "[G] Hoshigami. - 05 [1080p].mkv",
                             "[G] Majo Tabi - 05.5.mkv", "[G] Kawa Ryuu Season 2 - 05.mkv",
                             "[G] Kouhai 2nd 2nd Season - 05.mkv"})
        play(QString::fromUtf8(file), 12);
    EXPECT_TRUE(patched(201).isEmpty()) << "Sora no Oto is not Sora";
    // Then names of listed entries: the one the name tells, with its episode.
    play("[G] Hoshigami' - 05 [720p].mkv", 40, [&] { return !patched(203).isEmpty(); });
    play("[G] Majo Tabi - 1.5.mkv", 40, [&] { return !patched(205).isEmpty(); });
    play("[M] Sora - 05.mkv", 40, [&] { return !patched(201).isEmpty(); });
    play("[G] Hana to Kikai [Reboot] - 05 [1080p].mkv", 40, [&] { return !patched(207).isEmpty(); });
    play("[N] [Hakuchuu] Yurei Kissa - 05 [1080p].mkv", 40, [&] { return !patched(210).isEmpty(); });

    EXPECT_EQ(patched(203), QStringList{"5"});
    EXPECT_EQ(patched(205), QStringList{"1"});
    EXPECT_EQ(patched(201), QStringList{"5"});
    EXPECT_TRUE(patched(202).isEmpty()) << "Hoshigami. and Hoshigami' are not Hoshigami";
    EXPECT_TRUE(patched(204).isEmpty()) << "episode 5.5 is no episode of Majo Tabi";
    EXPECT_EQ(patched(207), QStringList{"5"});
    EXPECT_TRUE(patched(206).isEmpty()) << "the words in square brackets name the reboot";
    EXPECT_TRUE(patched(208).isEmpty()) << "a name without a part names the first part";
    EXPECT_EQ(patched(210), QStringList{"5"});
    EXPECT_TRUE(patched(209).isEmpty()) << "the name's tag names the Hakuchuu entry";
    EXPECT_TRUE(patched(211).isEmpty()) << "Kouhai 2nd 2nd Season is not Kouhai 2nd";
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}

// Names the program once missed or misread: a dotted name's dots, a copy's number, a tag beside its
// untagged sibling, a year with a later season, a version mark, a word glued before the group.
TEST_F(RecognitionProgramE2E, ReleaseNamesReachTheEntryAndEpisodeTheyName) {
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    const struct {
        const char* file;
        int id;
        const char* episode;
    } names[] = {
        {"Hoshi.Maru.KAI.-.03.-.1080p.mkv", 301, "3"},
        {"Aoi Umi 10 (1).avi", 302, "10"},
        {"[Sub] [Yoru] Kage Neko - 03 [1080p].mkv", 304, "3"},
        {"Hana Uta (2019) - S02E05 - Name.mkv", 307, "5"},
        {"Nia Tomata Ver1.1a - S01E10.mkv", 308, "10"},
        {"EvoBot.[Grp]_Hoshi_Kaze_-_05v2.mkv", 309, "5"},
    };
    for (const auto& n : names)
        play(QString::fromUtf8(n.file), 40, [&] { return !patched(n.id).isEmpty(); });
    for (const auto& n : names)
        EXPECT_EQ(patched(n.id), QStringList{n.episode}) << n.file;
    for (int other : {303, 305, 306})
        EXPECT_TRUE(patched(other).isEmpty()) << other;
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}

// A season mark in the other script names the later season; a version mark after a film's
// brackets is no episode; an episode word in front of the title names the episode.
TEST_F(RecognitionProgramE2E, SeasonMarksVersionsAndEpisodeWordsInFront) {
    putWatching(401, "Hoshi Nami", 12, 4);
    putWatching(402, "Hoshi Nami 2nd Season", 12, 4);
    putWatching(403, "Tsuki Eiga", 1, 0);
    putWatching(404, "Nagi Umi", 13, 4);
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    play(QString::fromUtf8("[Grp] 星の波 第2期 Hoshi Nami - 05 [1080p].mkv"), 40, [&] { return !patched(402).isEmpty(); });
    play(QString::fromUtf8("[Grp] Hoshi Nami 2期 - 06.mkv"), 40, [&] { return patched(402).size() >= 2; });
    play("Tsuki Eiga [BD 1080p] v2.mkv", 40, [&] { return !patched(403).isEmpty(); });
    play("Episode 05 Nagi Umi [1080p].mkv", 40, [&] { return !patched(404).isEmpty(); });

    EXPECT_EQ(patched(402), (QStringList{"5", "6"}));
    EXPECT_TRUE(patched(401).isEmpty()) << "the second season's episodes are not the first season's";
    EXPECT_EQ(patched(403), QStringList{"1"});
    EXPECT_EQ(patched(404), QStringList{"5"});
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}

// Entries of one key are told apart by the name's spelling, never by the list's order; a tag in
// the first bracket names the tagged title; a later part counts from its season's first episode.
TEST_F(RecognitionProgramE2E, SameKeysTagsAndLaterParts) {
    putWatching(501, "Kumo x Kumo", 62, 4);
    putWatching(502, "KUMO\u00D7KUMO", 148, 4);
    putWatching(503, "Hane Neko", 12, 4);
    putWatching(504, "[Yoru] Hane Neko", 12, 4);
    putWatching(505, "Mori no Oto Season 3", 12, 4);
    putWatching(506, "Mori no Oto Season 3 Part 2", 12, 4);
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    play(QString::fromUtf8("[G] KUMO\u00D7KUMO - 05 [720p].mkv"), 40, [&] { return !patched(502).isEmpty(); });
    play("[Yoru] Hane Neko - 05 [720p].mkv", 40, [&] { return !patched(504).isEmpty(); });
    play("[G] Mori no Oto Season 3 Part 2 - 17 [1080p].mkv", 40, [&] { return !patched(506).isEmpty(); });

    EXPECT_EQ(patched(502), QStringList{"5"});
    EXPECT_EQ(patched(504), QStringList{"5"});
    EXPECT_EQ(patched(506), QStringList{"5"});
    for (int other : {501, 503, 505})
        EXPECT_TRUE(patched(other).isEmpty()) << other;
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}

// Season and part marks in either script are numbers: a name in two scripts naming the second
// season in the other title's bracket updates the second season's entry, a part named in the other
// script the listed part; a count's total is never the episode. A side story's tag after the
// release group never updates the untagged show; a kind's tag updates the entry of that kind.
TEST_F(RecognitionProgramE2E, SeasonPartAndCountMarksNameTheEntryAndEpisode) {
    putWatching(606, "Sasa Nagare OVA", 2, 0);
    putWatching(601, "Hotaru Kaidou", 12, 4);
    putWatching(602, "Hotaru Kaidou Season 2", 12, 4);
    putWatching(603, "Kiri no Toride", 12, 4);
    putWatching(604, "Kiri no Toride Part 2", 12, 4);
    putWatching(605, "Sasa Nagare", 24, 4);
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    play(QString::fromUtf8("[Kumo][萤火街道 Season 2][Hotaru Kaidou][05][1080p].mkv"), 40,
         [&] { return !patched(602).isEmpty(); });
    play(QString::fromUtf8("[Kumo] 雾之堡垒 第2部 Kiri no Toride - 05 [1080p].mkv"), 40,
         [&] { return !patched(604).isEmpty(); });
    play("Sasa Nagare - 05 of 24 [1080p].mkv", 40, [&] { return !patched(605).isEmpty(); });
    // (the side story first: the kind's update after it shows both were read)
    play("[Kumo] [Zoku] Sasa Nagare - 07 [1080p].mkv", 12); // (two polls at least)
    play("[Kumo] [OVA] Sasa Nagare - 01 [1080p].mkv", 40, [&] { return !patched(606).isEmpty(); });
    // a folder that only marks a season gives its season to a file name without one
    ASSERT_TRUE(QDir().mkpath(videos.file("Hotaru Kaidou/Season 2")));
    play("Hotaru Kaidou/Season 2/Hotaru Kaidou - 06 [1080p].mkv", 40, [&] { return patched(602).size() > 1; });

    EXPECT_EQ(patched(602), (QStringList{"5", "6"}));
    EXPECT_TRUE(patched(601).isEmpty()) << "the second season's episode is not the first season's";
    EXPECT_EQ(patched(604), QStringList{"5"});
    EXPECT_TRUE(patched(603).isEmpty()) << "the second part's episode is not the first part's";
    EXPECT_EQ(patched(605), QStringList{"5"}) << "the total is no episode, a side story's episode not the show's";
    EXPECT_EQ(patched(606), QStringList{"1"});
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}

// A season folder in any language's spelling names the later season, a file with no title of its
// own there is the show's above it, a "Specials" folder names the show's specials; a number in the
// last folder that names no season updates nothing while a later season is listed.
TEST_F(RecognitionProgramE2E, SeasonFoldersAndSpecialsNameTheirEntries) {
    putWatching(701, "Fuurin Dori", 12, 4);
    putWatching(702, "Fuurin Dori 2nd Season", 12, 4);
    QJsonObject specials = FakeListService::animeNode(703, "Fuurin Dori Specials");
    specials["media_type"] = "special";
    specials["num_episodes"] = 3;
    fake.putAnime(specials, FakeListService::animeListStatus("watching", 0));
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    for (const char* folder : {"Fuurin Dori/Disc 2", "Fuurin Dori/Staffel 2", "Fuurin Dori/S02", "Fuurin Dori/Specials"})
        ASSERT_TRUE(QDir().mkpath(videos.file(folder)));
    // (the folder of no season first: the updates after it show it was read)
    play("Fuurin Dori/Disc 2/Fuurin Dori - 05 [1080p].mkv", 12); // (two polls at least)
    play("Fuurin Dori/Staffel 2/Fuurin Dori - 05 [1080p].mkv", 40, [&] { return !patched(702).isEmpty(); });
    play("Fuurin Dori/S02/06.mkv", 40, [&] { return patched(702).size() > 1; });
    play("Fuurin Dori/Specials/Fuurin Dori - 01.mkv", 40, [&] { return !patched(703).isEmpty(); });

    EXPECT_EQ(patched(702), (QStringList{"5", "6"}));
    EXPECT_EQ(patched(703), QStringList{"1"});
    EXPECT_TRUE(patched(701).isEmpty()) << "no season's folder, the later seasons and the specials are not the first";
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}

// A kind the name gives picks the entry of that kind over another kind's spelled as the name is; a
// number ending a listed film's title names the film, not the series' episode, and one numbering a
// sequel the list does not hold names nothing; a word after the release group that the program
// cannot place never updates the untagged show.
TEST_F(RecognitionProgramE2E, KindWordsFilmNumbersAndUnknownTagsNameTheirEntry) {
    const auto putKind = [this](int id, const char* title, const char* type, int episodes, int watched) {
        QJsonObject node = FakeListService::animeNode(id, QString::fromUtf8(title));
        node["num_episodes"] = episodes;
        node["media_type"] = type;
        fake.putAnime(node, FakeListService::animeListStatus("watching", watched));
    };
    putKind(701, "Suzukaze-Ryokan", "tv", 12, 1);
    putKind(702, "Suzukaze Ryokan", "ova", 4, 1);
    putKind(703, "Kamome Densha", "tv", 12, 1);
    putKind(704, "Kamome Densha 2", "movie", 1, 0);
    putKind(705, "Tanpopo Shokudou", "tv", 12, 3);
    putKind(706, "Raiun Basha", "tv", 12, 1);
    putKind(707, "Raiun Basha 2", "tv", 12, 0);
    ASSERT_NO_FATAL_FAILURE(startUpdatingAtOnce());

    play("[Grp] [Mini] Tanpopo Shokudou - 04 [1080p].mkv", 12); // (two polls at least)
    play("[Grp] Raiun Basha 3 [BD 1080p].mkv", 12);
    play("[Grp] Suzukaze Ryokan (TV) - 02 [1080p].mkv", 40, [&] { return patched(701).size() == 1; });
    play("[Grp] Suzukaze Ryokan（TV）- 03 [1080p].mkv", 40, [&] { return patched(701).size() == 2; });
    play("[Grp] Kamome Densha 2 [BD 1080p].mkv", 40, [&] { return !patched(704).isEmpty(); });

    EXPECT_EQ(patched(701), (QStringList{"2", "3"}));
    EXPECT_TRUE(patched(702).isEmpty()) << "the name says the TV series, not the OVA";
    EXPECT_EQ(patched(704), QStringList{"1"});
    EXPECT_TRUE(patched(703).isEmpty()) << "the film's number is no episode of the series";
    EXPECT_TRUE(patched(705).isEmpty()) << "an unplaced word may name a spin-off, never the show";
    EXPECT_TRUE(patched(706).isEmpty() && patched(707).isEmpty()) << "an unlisted sequel's number is no episode";
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
}
