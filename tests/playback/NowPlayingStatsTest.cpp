// The most-watched and friends lists of the main window, filled by the now-playing plug-in from
// loopback fakes of the maker's statistics service and of the list service's friends page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "support/CoreHarness.h"
#include "support/FakeListService.h"
#include "support/FakeMakerService.h"
#include "support/TestUtil.h"
#include "ui/ColPanel.h"
#include "ui/main.h"

namespace {

// Sets an environment variable for the scope of the object.
class EnvOverride {
public:
    // The old value is read before it is overwritten; qgetenv returns a null array for an unset
    // variable, which lets the destructor tell "was unset" apart from "was set to an empty value".
    EnvOverride(const char* name, const QString& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value.toUtf8());
    }
    // Undoes the override when the object leaves scope, so a value set for one loop case or one
    // fixture never reaches the next case or test.
    ~EnvOverride() {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    // Only the pointer is kept, not a copy of the text, so the name must outlive the object; every
    // caller here passes a string literal.
    const char* name_;
    QByteArray saved_;
};

// An address where nothing listens.
QString refusedAddress() {
    // Listening on the loopback address without a port makes the system pick a free one. The port
    // is read and the listener closed, so the returned address names a port with nothing behind it
    // and a request there fails at connection time rather than with an HTTP status.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Reads the first five columns of a row so a whole row can be compared with one list; the item
// must not be null.
QStringList rowTexts(QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << item->text(c);
    return out;
}

class Statistics : public ::testing::Test {
protected:
    // The fake is started first so that a failed start stops SetUp before any plug-in exists;
    // TearDown's reset is then harmless on the empty pointer.
    void SetUp() override {
        ASSERT_TRUE(maker.start());
        // The statistics section is disabled in the program; its commands are tested opened.
        core.window->ColPanelStats->setEnabled(true);
        plugin = std::make_unique<TPlgNowPlaying>();
    }
    void TearDown() override { plugin.reset(); }

    // True only when all four count buttons are enabled. The tests use it both ways: false while a
    // request is pending, true once the program is idle again.
    bool statsButtonsEnabled() const {
        const TSorvMain* w = core.window;
        return w->Stats15Button->isEnabled() && w->Stats30Button->isEnabled() &&
               w->Stats50Button->isEnabled() && w->Stats100Button->isEnabled();
    }
    // Polls the global Busy flag for up to 10000 ms and returns false on timeout, so ASSERT_TRUE
    // ends the test instead of letting it read half-filled lists.
    bool waitIdle() {
        return TestUtil::waitUntil([] { return !Busy; }, 10000);
    }

    CoreHarness core;
    AnimeFixture::LoadedList list;
    FakeMakerService maker;
    // Declared last, so it is destroyed before the fakes and the harness; TearDown also resets it
    // explicitly.
    std::unique_ptr<TPlgNowPlaying> plugin;
};

TEST_F(Statistics, MostWatchedFillsTheListAndTheTotals) {
    // Three rows with 12345 episodes and 678 series as totals, the same numbers the label check
    // expects.
    maker.mostWatchedXml = FakeMakerService::mostWatchedDocument(3, 12345, 678);
    // The request goes out asynchronously. Busy is already set and the buttons are already
    // disabled when the call returns, and the answer is handled later by the event loop inside
    // waitIdle.
    plugin->ListMostWatchedXML(30);
    EXPECT_TRUE(Busy);
    EXPECT_FALSE(statsButtonsEnabled());
    ASSERT_TRUE(waitIdle());

    QTreeWidget* lv = core.window->PlayStatsLV;
    ASSERT_EQ(lv->topLevelItemCount(), 3);
    // The first and third rows show that the list keeps the document's order and fills all five
    // columns.
    EXPECT_EQ(rowTexts(lv->topLevelItem(0)), (QStringList{"1001", "#1 Show 1", "499", "1", "1"}));
    EXPECT_EQ(rowTexts(lv->topLevelItem(2)), (QStringList{"1003", "#3 Show 3", "497", "3", "0"}));
    EXPECT_EQ(core.window->StatsLabel->text(), "Stats: 12345 episodes watched | Anime Series: 678");
    EXPECT_TRUE(statsButtonsEnabled());
    // One request and no network error event show that the count chosen (30) is sent as the query
    // value, with no retry.
    ASSERT_EQ(maker.http().requests().size(), 1);
    EXPECT_EQ(maker.http().requests()[0].queryValue("mostwatchedxml"), "30");
    EXPECT_TRUE(core.events(EvNetworkError).isEmpty());
}

// Each case must raise exactly one EvNetworkError with the fixed text, clear Busy and enable the
// buttons again. The refused case keeps status 200 and points the service address at a dead port
// instead, so the failure comes from the connection itself.
TEST_F(Statistics, EveryFailedStatisticsRequestEndsWithTheProgramIdle) {
    struct Case {
        const char* label;
        int status;
        bool refused;
    } cases[] = {{"not found", 404, false}, {"server error", 500, false}, {"connection refused", 200, true}};
    for (const Case& c : cases) {
        maker.statsStatus = c.status;
        // Declared inside the loop, so the address override is undone at the end of its case.
        std::optional<EnvOverride> elsewhere;
        if (c.refused) elsewhere.emplace("SORVANE_MAKER_URL", refusedAddress());
        // Errors are counted per case, because the events of earlier cases stay in the harness.
        const qsizetype errorsBefore = core.events(EvNetworkError).size();
        plugin->ListMostWatchedXML(15);
        ASSERT_TRUE(waitIdle()) << c.label;
        EXPECT_TRUE(statsButtonsEnabled()) << c.label;
        ASSERT_EQ(core.events(EvNetworkError).size(), errorsBefore + 1) << c.label;
        EXPECT_EQ(core.events(EvNetworkError).last().st2, "Error gathering LivePlay Info.") << c.label;
    }
}

// A click while another operation holds the program busy (a list fetch waiting for its answer)
// starts nothing; once the program is idle the same click works and ends idle.
TEST_F(Statistics, NothingStartsWhileAnotherOperationHoldsTheProgramBusy) {
    maker.mostWatchedXml = FakeMakerService::mostWatchedDocument(2, 10, 2);
    {
        // BusyGuard holds Busy for this block. The click is dropped, not queued: 200 ms of events
        // send no request and leave the buttons enabled.
        BusyGuard fetch;
        plugin->ListMostWatchedXML(15);
        TestUtil::pumpEvents(200);
        EXPECT_TRUE(maker.http().requests().isEmpty());
        EXPECT_TRUE(statsButtonsEnabled());
    }
    EXPECT_FALSE(Busy);
    plugin->ListMostWatchedXML(15);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(maker.http().requests().size(), 1);
    EXPECT_EQ(core.window->PlayStatsLV->topLevelItemCount(), 2);
    // A further 50 ms of events with Busy still clear shows that no deferred step of the finished
    // request sets it again.
    TestUtil::pumpEvents(50);
    EXPECT_FALSE(Busy);
}

class Friends : public Statistics {
protected:
    // The list fake, the web address override and the friends route are all set up before
    // Statistics::SetUp creates the plug-in, so the override is in place from the plug-in's
    // creation on.
    void SetUp() override {
        ASSERT_TRUE(service.start());
        web_.emplace("SORVANE_MAL_WEB_URL", service.http().baseUrl());
        // The handler reads friendNames, friendsStatus and friendsAgent when the request arrives,
        // so a test sets them before calling the plug-in. Any status other than 200 answers
        // "gone". Otherwise each name becomes one table row and is inserted raw, so "Bob & Co+1"
        // reaches the page with a bare ampersand.
        service.http().route("GET", "/myfriends.php", [this](const FakeHttpServer::Request& r) {
            friendsAgent = r.header("User-Agent");
            if (friendsStatus != 200) return FakeHttpServer::Response::text(friendsStatus, "gone");
            QByteArray page = "<html><body><table>";
            for (const QString& name : friendNames)
                page += "<tr><td valign=\"top\" class=\"borderClass\"><strong><a href=\"/profile/x\">" +
                        name.toUtf8() + "</a></strong></td></tr>";
            return FakeHttpServer::Response::text(200, page + "</table></body></html>", "text/html");
        });
        Statistics::SetUp();
    }

    FakeListService service;
    QStringList friendNames;
    int friendsStatus = 200;
    QByteArray friendsAgent;

private:
    // Restores the web address when the fixture is destroyed.
    std::optional<EnvOverride> web_;
};

TEST_F(Friends, EachFriendsShowIsAskedForAndShown) {
    // Carol has no answer in the fake, Bob's answer is "private", and Alice and Dave answer in the
    // form id#title#episode.
    friendNames = {"Alice", "Bob & Co+1", "Carol", "Dave"};
    maker.watching = {{"Alice", "1234#Some Show#5"}, {"Bob & Co+1", "private"}, {"Dave", "101#Show Name#6"}};
    plugin->ListFriendsNowPlaying();
    EXPECT_TRUE(Busy);
    EXPECT_FALSE(core.window->BtCheckFriends->isEnabled());
    ASSERT_TRUE(waitIdle());

    QTreeWidget* lv = core.window->FriendsLV;
    ASSERT_EQ(lv->topLevelItemCount(), 4);
    // "1234#Some Show#5" is split on "#" into id, show and episode. The last column is "Yes" only
    // for 101, an id the loaded fixture list holds, as Dave's row shows.
    EXPECT_EQ(rowTexts(lv->topLevelItem(0)), (QStringList{"1234", "Alice", "Some Show", "5", "No"}));
    // An answer without the "#" fields lands whole in the show column with the id shown as "-"; a
    // friend with no answer gets "no data".
    EXPECT_EQ(rowTexts(lv->topLevelItem(1)), (QStringList{"-", "Bob & Co+1", "private", "", ""}));
    EXPECT_EQ(rowTexts(lv->topLevelItem(2)), (QStringList{"-", "Carol", "no data", "", ""}));
    EXPECT_EQ(rowTexts(lv->topLevelItem(3)), (QStringList{"101", "Dave", "Show Name", "6", "Yes"}));
    EXPECT_EQ(core.window->FriendsLabel->text(), "-");
    // The timer is armed again after a successful run, and the friends page was requested with the
    // client key as its User-Agent.
    EXPECT_TRUE(core.window->FriendsTimer->isActive());
    EXPECT_EQ(friendsAgent, ServiceAddresses::clientKey().toUtf8());
    // The name reached the service whole: encoded in the address, not cut at "&" or "+".
    QStringList asked;
    for (const auto& r : maker.http().requests())
        asked << r.queryValue("userwatching");
    EXPECT_EQ(asked, friendNames);
}

TEST_F(Friends, ThePluginFreedWhileAFriendIsAskedForEndsTheListCleanly) {
    friendNames = {"Alice", "Bob"};
    // The program ends while the first friend's answer is awaited (the wait runs the event loop).
    maker.http().route("GET", "/apps/vodorovuzu2.php", [this](const FakeHttpServer::Request&) {
        QTimer::singleShot(0, [this] { plugin.reset(); });
        FakeHttpServer::Response r = FakeHttpServer::Response::text(200, "1234#Some Show#5");
        r.delayMs = 200;
        return r;
    });
    plugin->ListFriendsNowPlaying();
    ASSERT_TRUE(TestUtil::waitUntil([this] { return !plugin; }, 10000));
    TestUtil::pumpEvents(300);
    EXPECT_FALSE(Busy);
    // Only one request went out, so Bob was never asked once the plug-in was gone, and Busy was
    // still released.
    EXPECT_EQ(maker.http().requests().size(), 1);
}

TEST_F(Friends, NoFriendsOnThePage) {
    // friendNames is empty, so the page holds an empty table.
    plugin->ListFriendsNowPlaying();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(core.window->FriendsLabel->text(), "No friends! :( Edit your \"Top Friends\" in MAL");
    EXPECT_TRUE(core.window->FriendsTimer->isActive());
    EXPECT_TRUE(maker.http().requests().isEmpty());
}

TEST_F(Friends, EveryFailedFriendsPageEndsWithTheProgramIdle) {
    struct Case {
        const char* label;
        int status;
        bool refused;
    } cases[] = {{"not found", 404, false}, {"connection refused", 200, true}};
    for (const Case& c : cases) {
        friendsStatus = c.status;
        std::optional<EnvOverride> elsewhere;
        if (c.refused) elsewhere.emplace("SORVANE_MAL_WEB_URL", refusedAddress());
        // The timer is stopped first, so finding it active afterwards proves the failure path
        // armed it again.
        core.window->FriendsTimer->stop();
        const qsizetype errorsBefore = core.events(EvNetworkError).size();
        plugin->ListFriendsNowPlaying();
        ASSERT_TRUE(waitIdle()) << c.label;
        EXPECT_TRUE(core.window->FriendsTimer->isActive()) << c.label;
        ASSERT_EQ(core.events(EvNetworkError).size(), errorsBefore + 1) << c.label;
        EXPECT_EQ(core.events(EvNetworkError).last().st2, "Error gathering Friends Info.") << c.label;
    }
}

} // namespace
