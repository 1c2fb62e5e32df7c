// The anime data object's record, modes and live refresh, for a list entry and for now playing.
#include <QMenu>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "support/RecordingIrcLink.h"
#include "support/RecordingPlugins.h"
#include "ui/AnimeDataWindow_unit.h"

namespace {

// Each test starts from default settings with the logging plugin loaded into the recorder, so
// every event the object sends is captured in order; list supplies the entries the tests change,
// such as 101.
class AnimeDataObject : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        recorder.load(PlugLogging);
    }
    // Turns each recorded EvLivePlayGathered event, in call order, into "st1/st2"; in these tests
    // that reads as refresh step and anime id, so "0/101" is step 0 of anime 101.
    QStringList gatheredSteps() const {
        QStringList steps;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == EvLivePlayGathered) steps << c.st1 + "/" + c.st2;
        return steps;
    }

    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
};

// A list object copies its entry into ThisPlaySet when built: the episode is the watched count and
// the total is the series count. LiveStep stays -1 until a refresh runs.
TEST_F(AnimeDataObject, AListObjectFollowsItsEntry) {
    TAnimeDataObject object(101, false);
    EXPECT_EQ(object.ThisPlaySet.Name, "Show Name");
    EXPECT_EQ(object.ThisPlaySet.Ep, 5); // the watched count
    EXPECT_EQ(object.ThisPlaySet.EpTotal, 12);
    EXPECT_TRUE(object.ThisPlaySet.FullData);
    EXPECT_EQ(object.LiveStep, -1);

    // The entry is changed behind the object's back; the object only sees it once DataUpdated
    // reads the entry again.
    list.entry(101).my_watched_episodes = 7;
    list.entry(101).pd_NameOverride = "My Name";
    object.DataUpdated();
    EXPECT_EQ(object.ThisPlaySet.Ep, 7);
    EXPECT_EQ(object.ThisPlaySet.Name, "My Name");
    // After DataUpdated the object is in full-media mode and its refresh timer is running.
    EXPECT_EQ(object.LivePlayStat, lpsMediaFull);
    EXPECT_TRUE(object.NPLiveTimerRefresh.isActive());
    object.ProcessLivePlay();
    EXPECT_EQ(gatheredSteps(), (QStringList{"0/101", "1/101"}));
    EXPECT_FALSE(Busy);
}

// SetModeMediaFull keeps the gathered LiveInfo and stops the timer, while every other mode clears
// LiveInfo; both "not recognized" and "loading" end in lpsNoMedia.
TEST_F(AnimeDataObject, ModesSetTheStateAndZeroTheLiveInformation) {
    TAnimeDataObject object(0, true);
    object.SetNowPlaySet(101, {}, 5, true, false, "x.mkv");
    object.LiveInfo.Synopsis = "text";
    object.StartTimer();
    object.SetModeMediaFull();
    EXPECT_EQ(object.LivePlayStat, lpsMediaFull);
    EXPECT_EQ(object.LiveInfo.Synopsis, "text");
    EXPECT_FALSE(object.NPLiveTimerRefresh.isActive());
    // Pairs each mode setter, as a member-function pointer, with the state it must leave.
    const struct {
        void (TAnimeDataObject::*mode)();
        LivePlayStates state;
    } modes[] = {
        {&TAnimeDataObject::SetModeMediaNotFound, lpsMediaNotFound},
        {&TAnimeDataObject::SetModeNoMedia, lpsNoMedia},
        {&TAnimeDataObject::SetModeMediaNotRecognized, lpsNoMedia},
        {&TAnimeDataObject::SetModeMediaLoading, lpsNoMedia},
    };
    for (const auto& m : modes) {
        // Synopsis is set again before each call, so each setter is checked for clearing it on its
        // own.
        object.LiveInfo.Synopsis = "text";
        (object.*m.mode)();
        EXPECT_EQ(object.LivePlayStat, m.state);
        EXPECT_TRUE(object.LiveInfo.Synopsis.isEmpty());
    }
}

// A receiver that throws on EvLivePlayGathered lets the exception out of ProcessLivePlay, yet the
// object still clears Busy and restarts its timer.
TEST_F(AnimeDataObject, ARefreshEndsIdleWithItsTimerOnWhateverAReceiverDoes) {
    TAnimeDataObject object(101, false);
    recorder.onEvent = [](Plugins, int ev) {
        if (ev == EvLivePlayGathered) throw std::runtime_error("receiver failed");
    };
    EXPECT_THROW(object.ProcessLivePlay(), std::runtime_error);
    recorder.onEvent = nullptr;
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(object.NPLiveTimerRefresh.isActive());

    // While the program is busy the timer tries again in four seconds instead.
    BusyOn();
    // While Busy the tick only reschedules at 4000 ms and LiveStep stays at 0. Once Busy is off
    // the tick runs step 1 and puts the interval back to 300000 ms, five minutes.
    object.NPLiveTimerRefreshTimer();
    EXPECT_EQ(object.NPLiveTimerRefresh.interval(), 4000);
    EXPECT_EQ(object.LiveStep, 0);
    BusyOff();
    object.NPLiveTimerRefreshTimer();
    EXPECT_EQ(object.NPLiveTimerRefresh.interval(), 300000);
    EXPECT_EQ(object.LiveStep, 1);
}

} // namespace

// The link's channelAnswer is the channel list the IRC client reports. The channels are added
// after the menu's other actions, so six actions end with "#two". An empty answer keeps the
// channels already listed.
TEST_F(AnimeDataObject, IrcMenuGathersTheClientsChannels) {
    RecordingIrcLink link;
    PlgOpt_IRCVideo_IRCDDE = "Rec";
    TAnimeDataObject object(101, false);
    ASSERT_TRUE(object.ADataWindow);
    QMenu* menu = object.ADataWindow->NPElements_IRCMenu;
    link.channelAnswer = {"#one", "#two"};
    object.SendToIrcButtonClick();
    menu->hide();
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions()[5]->text(), "#two");
    link.channelAnswer.clear();
    object.SendToIrcButtonClick(); // nothing named: the entries stay
    menu->hide();
    EXPECT_EQ(menu->actions().size(), 6);

    // Triggering the "#two" action sends one request to "#two". Send-all then sends to each
    // channel of the current answer in order, so three requests are recorded: "#two", "#one",
    // "#two". Only EvIrcSendRequest events for id 101 with v3 of 1 are counted.
    recorder.clear();
    menu->actions()[5]->trigger();
    link.channelAnswer = {"#one", "#two"};
    object.IRCMenuSendAllmIRC();
    QStringList channels;
    for (const auto& c : recorder.calls())
        if (c.kind == RecordingPlugins::Event && c.ev == EvIrcSendRequest && c.v1 == 101 && c.v3 == 1) channels << c.st1;
    EXPECT_EQ(channels, QStringList({"#two", "#one", "#two"}));
}
