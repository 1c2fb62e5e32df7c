// The recognition poll: which events one poll sends for what the player shows.
#include <gtest/gtest.h>

#include <QDir>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginRecognition.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// A file name the parser reads as name "Show Name", episode "05"; detected5 and matched5 below are
// the events it gives.
const QString kFile = "[Group] Show Name - 05 [720p].mkv";
// What the media source returns while nothing plays; the first poll of it sends EvNoMedia.
const QString kNothing = "No players/media found";

// What a recognition round tells the program, in order.
struct Ev {
    // ev is the event code; v1..v3 and st1..st3 are copied from the recorded call's fields of the
    // same names.
    int ev, v1, v2, v3;
    QString st1, st2, st3;
    // The defaulted comparison checks all seven fields, so comparing lists of Ev checks both every
    // value and the order of events.
    bool operator==(const Ev&) const = default;
};
// Googletest finds this overload for failure messages, printing an event as
// code(v1,v2,v3,'st1','st2','st3').
void PrintTo(const Ev& e, std::ostream* os) {
    *os << e.ev << "(" << e.v1 << "," << e.v2 << "," << e.v3 << ",'" << e.st1.toStdString() << "','"
        << e.st2.toStdString() << "','" << e.st3.toStdString() << "')";
}

class CheckMedia : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        // The lambda reads media at each poll, so a test changes what the player shows just by
        // assigning media; the replaced source is kept for TearDown.
        previous_ = TPlgRecognition::SetMediaSource([this] { return media; });
        recorder.load(PlugLogging);
    }
    void TearDown() override {
        // The plug-in is destroyed first, while the source still points at this fixture, because
        // unloading sends events of its own.
        recognition.reset();
        TPlgRecognition::SetMediaSource(previous_);
    }
    // Constructing the plug-in loads it, and loading runs one poll, so tests call events() after
    // start() to drop that round.
    void start() { recognition = std::make_unique<TPlgRecognition>(); }
    // The recognition events seen since the last call.
    QList<Ev> events() {
        QList<Ev> out;
        // Only the six recognition events are kept; signals and every other event are skipped.
        for (const RecordingPlugins::Call& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event &&
                QList<int>{EvMediaDetected, EvNoMedia, EvMediaNotRecognised, EvMatchFound, EvMediaNotInList,
                           EvAnimeFolderFound}
                    .contains(c.ev))
                out.append({c.ev, c.v1, c.v2, c.v3, c.st1, c.st2, c.st3});
        // Clearing the recorder makes each call return only what happened since the previous one.
        recorder.clear();
        return out;
    }
    QList<Ev> poll(const QString& text) {
        media = text;
        // Runs one check with the argument false, then returns what that single round sent.
        recognition->CheckMedia(false);
        return events();
    }

    QString media = kNothing;
    RecordingPlugins recorder{{PlugLogging}};
    // The list the matches refer to: matched5 names entry 101, and one test changes entry 106.
    AnimeFixture::LoadedList list;
    std::unique_ptr<TPlgRecognition> recognition;

private:
    TPlgRecognition::MediaSource previous_;
};

const Ev detected5{EvMediaDetected, 0, 0, 0, "Show Name", "05", kFile};
// v1 holds the episode as the number 5, and v2 holds the list entry 101.
const Ev matched5{EvMatchFound, 5, 101, 0, "Show Name", "", kFile};

TEST_F(CheckMedia, ANewFileGivesOneRoundAndTheSameTextNone) {
    media = kFile;
    start(); // the plug-in polls once when it loads
    EXPECT_EQ(events(), (QList<Ev>{detected5, matched5}));
    EXPECT_EQ(poll(kFile), QList<Ev>{});
}

TEST_F(CheckMedia, NothingPlayingNoEpisodeAndNotInList) {
    start();
    EXPECT_EQ(events(), (QList<Ev>{{EvNoMedia, 0, 0, 0, "", "", ""}}));
    // The parser gives "12345.mkv" an empty name and episode "0", so no name is detected and the
    // round ends at EvMediaNotRecognised.
    EXPECT_EQ(poll("12345.mkv"), (QList<Ev>{{EvMediaNotRecognised, 0, 0, 0, "12345.mkv", "", ""}}));
    EXPECT_EQ(poll("[Group] Unknown Show - 03.mkv"),
              (QList<Ev>{{EvMediaDetected, 0, 0, 0, "Unknown Show", "03", "[Group] Unknown Show - 03.mkv"},
                         {EvMediaNotInList, 3, 0, 0, "Unknown Show", "", "[Group] Unknown Show - 03.mkv"}}));
    // After an unlisted show, the closed player is still reported as one event.
    EXPECT_EQ(poll(kNothing).size(), 1);
}

TEST_F(CheckMedia, AnEntryTheListSettingsHideIsNeverReportedAsMissing) {
    // Entry 977 is only in the hidden list; the poll below shows it is detected but gets no
    // EvMediaNotInList.
    PlgAnimeList->HiddenAnimes().push_back(AnimeFixture::makeEntry(977, "Hidden Harbour"));
    start();
    events();
    EXPECT_EQ(poll("[Group] Hidden Harbour - 04.mkv"),
              (QList<Ev>{{EvMediaDetected, 0, 0, 0, "Hidden Harbour", "04", "[Group] Hidden Harbour - 04.mkv"}}));
    // A show the user's list holds nowhere is still reported.
    EXPECT_EQ(poll("[Group] Unknown Show - 03.mkv").size(), 2);
}

TEST_F(CheckMedia, AnExistingFolderIsReportedBeforeTheMatchAndKeptOutOfTheName) {
    TestUtil::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Other Words"));
    const QString folder = dir.path() + "/Other Words/";
    start();
    events();
    // The folder's event comes between detection and the match, carries entry 101 in v1 and the
    // folder in st1, and its words stay out of the name.
    EXPECT_EQ(poll(folder + kFile),
              (QList<Ev>{detected5, {EvAnimeFolderFound, 101, 0, 0, folder, "", ""}, matched5}));
}

TEST_F(CheckMedia, TheSameEpisodeUnderAnotherTitleIsNoNews) {
    start();
    events();
    EXPECT_EQ(poll(kFile), (QList<Ev>{detected5, matched5}));
    EXPECT_EQ(poll("Show Name - 05.mkv"), QList<Ev>{});
    EXPECT_EQ(poll("[Other] show name - 5 [1080p].mkv"), QList<Ev>{});
    // Name and episode are compared apart: "Show 1" 12 is not "Show 11" 2.
    EXPECT_EQ(poll("Show 1 - 12.mkv").first().ev, EvMediaDetected);
    EXPECT_EQ(poll("Show 11 - 2.mkv").first().ev, EvMediaDetected);
}

TEST_F(CheckMedia, TheSameFileIsReportedAgainAfterThePlayerClosedOrAForcedCheck) {
    start();
    events();
    EXPECT_EQ(poll(kFile), (QList<Ev>{detected5, matched5}));
    EXPECT_EQ(poll(kNothing).size(), 1);
    EXPECT_EQ(poll(kFile), (QList<Ev>{detected5, matched5}));
    // A forced check clears what the plug-in remembers, so the same file is reported again.
    SendEventCode(EvForceMediaCheck);
    EXPECT_EQ(poll(kFile), (QList<Ev>{detected5, matched5}));
    // A file that is not recognised also empties the record of what plays.
    EXPECT_EQ(poll("12345.mkv").size(), 1);
    EXPECT_EQ(poll(kFile), (QList<Ev>{detected5, matched5}));
}

TEST_F(CheckMedia, ANewListMatchesWhatPlaysWithoutReportingItAsNew) {
    media = "[Group] Future Show - 02.mkv";
    start();
    events();
    // Now the show has started airing and the list comes in again.
    list.entry(106).series_airingstatus = 1;
    // Resending the parsed-list event re-matches the remembered media: only EvMatchFound, with
    // episode 2 and entry 106.
    SendEvent(EvAnimeListParsed, 1, 0, 0, {}, {}, {});
    EXPECT_EQ(events(),
              (QList<Ev>{{EvMatchFound, 2, 106, 0, "Future Show", "", "[Group] Future Show - 02.mkv"}}));
}

TEST_F(CheckMedia, ABusyProgramSkipsThePoll) {
    start();
    events();
    BusyOn();
    // A poll while busy sends nothing and stores nothing, so the next poll after BusyOff reports
    // the file as new.
    EXPECT_EQ(poll(kFile), QList<Ev>{});
    BusyOff();
    EXPECT_EQ(poll(kFile), (QList<Ev>{detected5, matched5}));
    EXPECT_FALSE(Busy);
}

TEST_F(CheckMedia, LoadingWarnsOfAnUnsupportedPlayerAndUnloadingEndsTheMedia) {
    const bool savedWin7 = Win7OrLater;
    // The flag is restored right after start() so later tests see the value it had before.
    Win7OrLater = true;
    PlgRecognitionPlayers = {"11# VLC", "09# Windows Media Player 12"};
    start();
    Win7OrLater = savedWin7;
    ASSERT_EQ(recorder.receivers(EvTrayNotify).size(), 1);
    EXPECT_TRUE(PlgRecognitionLoaded);
    // Finds a signal sent by PlugRecognition; the recorder is cleared before unloading so the
    // second check sees only the unload.
    const auto signalled = [&](int signal) {
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Signal && c.ev == signal && c.plug == PlugRecognition)
                return true;
        return false;
    };
    EXPECT_TRUE(signalled(SigPluginLoaded));
    recorder.clear();
    // Destroying the plug-in clears the global flag and pointer, signals the unload and sends
    // EvNoMedia.
    recognition.reset();
    EXPECT_FALSE(PlgRecognitionLoaded);
    EXPECT_EQ(PlgRecognition, nullptr);
    EXPECT_TRUE(signalled(SigPluginUnloaded));
    EXPECT_EQ(events(), (QList<Ev>{{EvNoMedia, 0, 0, 0, "", "", ""}}));
}

TEST(CheckMediaWithoutList, NewMediaIsReportedAndNothingMore) {
    SetDefaults();
    RecordingPlugins recorder{{PlugLogging}};
    recorder.load(PlugLogging);
    QString media = kFile;
    const auto previous = TPlgRecognition::SetMediaSource([&] { return media; });
    {
        // No list is loaded here, so a detected file gets no match and no not-in-list event; the
        // inner scope destroys the plug-in before the source is restored.
        TPlgRecognition recognition;
        QList<int> codes;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev >= EvMediaDetected && c.ev <= EvMediaNotInList)
                codes << c.ev;
        EXPECT_EQ(codes, QList<int>{EvMediaDetected});
    }
    TPlgRecognition::SetMediaSource(previous);
}

} // namespace
