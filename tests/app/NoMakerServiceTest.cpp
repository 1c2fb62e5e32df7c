// Without a maker's host (the default): nothing that needs one sends a request or raises an
// error or a balloon (so no sound either), and every feature the user opens says in one line
// that none is set.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/OnlineModule.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "playback/AnimeDBHelp.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/AnimeChat.h"
#include "support/CoreHarness.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/AboutBox.h"
#include "ui/MainCommands.h"
#include "ui/XSeasonBrowser.h"
#include "ui/main.h"

namespace {

class NoMakerService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ServiceAddresses::hasMakerService());
        EXPECT_TRUE(ServiceAddresses::makerAddress(ServiceAddresses::VersionPath).isEmpty());
        EXPECT_TRUE(ServiceAddresses::makerHome().toUtf8().isNull()); // no Referer header at all
    }
    // Nothing went wrong in a way the user would hear or see as an error.
    void expectQuiet() {
        TestUtil::pumpEvents(50);
        EXPECT_TRUE(core.events(EvNetworkError).isEmpty());
        EXPECT_TRUE(core.events(EvTrayNotify).isEmpty());
        EXPECT_TRUE(core.balloons.isEmpty());
        EXPECT_TRUE(dialogs.asked().isEmpty());
        EXPECT_FALSE(Busy);
    }

    TestUtil::ScopedEnv noMaker{"SORVANE_MAKER_URL", ""};
    // The list service's pages (the friends page) and the chat's IRC server are loopback ports
    // where nobody listens: a request to them would end in an error.
    TestUtil::ScopedEnv webUrl{"SORVANE_MAL_WEB_URL", "http://127.0.0.1:1"};
    TestUtil::ScopedEnv ircHost{"SORVANE_CHAT_IRC_HOST", "127.0.0.1"};
    TestUtil::ScopedEnv ircPort{"SORVANE_CHAT_IRC_PORT", "1"};
    CoreHarness core;
    ScriptedDialogs dialogs;
    RecordingUrlOpener opener;
    const QString line = ServiceAddresses::NoMakerServiceText();
};

TEST_F(NoMakerService, TheVersionCheckAsksNobody) {
    TLoginHandler checker(false);
    checker.CheckNow(false);
    EXPECT_FALSE(checker.Running);
    checker.TimerTick();
    EXPECT_FALSE(checker.Running);
    expectQuiet();
}

TEST_F(NoMakerService, OpenedFeaturesSayNoneIsSet) {
    // The season browser offers the list service's seasons and asks the maker nothing (its
    // loads are tested with the list service).
    ShowSeasonBrowser();
    ASSERT_TRUE(SeasonBrowser);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return SeasonBrowser->SeasonsList->count() > 0; }));
    EXPECT_TRUE(SeasonBrowser->ButtonLoadSeason->isEnabled());
    SeasonBrowser->close();

    // The wrong-recognition report: the line, and nothing to send with.
    TAnimeDB* report = ShowRecognitionReport();
    const auto* none = report->findChild<QLabel*>("NoMakerService");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), line);
    EXPECT_FALSE(report->Button1->isEnabled());
    report->Edit1->setText("Show - 01");
    report->Edit2->setText("3667");
    report->Edit3->setText("1");
    EXPECT_FALSE(report->SendRecognitionReport());
    report->close();

    // The statistics lists of the main window.
    auto plugin = std::make_unique<TPlgNowPlaying>();
    plugin->ListMostWatchedXML(15);
    EXPECT_EQ(core.window->StatsLabel->text(), line);
    plugin->ListFriendsNowPlaying();
    EXPECT_EQ(core.window->FriendsLabel->text(), line);

    // The maker's pages: the status line instead of a browser.
    EXPECT_TRUE(MainLinkUrl(MainLink::Help).isEmpty());
    EXPECT_FALSE(OpenMakerPage(ServiceAddresses::DonationsPath));
    EXPECT_EQ(MainFace.statusLine->text(), "Status: " + line);
    EXPECT_TRUE(opener.opened().isEmpty());

    // The about box names no site, and says nothing about the maker's service the user did not ask for.
    TAboutWindow* about = ShowAboutBox();
    EXPECT_FALSE(about->Label3->isVisibleTo(about));
    EXPECT_FALSE(about->Label4->isVisibleTo(about));
    EXPECT_EQ(about->Label2->text(), "Developed by the Sorvane team, 2008-2026");
    about->close();
    expectQuiet();
}

TEST_F(NoMakerService, AChatWindowReportsNoPresence) {
    TAnimeChatWindow* chat = OpenChatWindow(101, "Show Name", 4);
    EXPECT_TRUE(chat->RichEdit1->toPlainText().contains(line));
    chat->ChatTimerTimer();
    EXPECT_FALSE(chat->ChatTimer->isActive());
    chat->close();
    delete chat;
    expectQuiet();
}

} // namespace
