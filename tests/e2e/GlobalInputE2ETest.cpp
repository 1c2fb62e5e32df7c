// Input from the whole desktop under the test's X server, played by xdotool: the configured hot
// key asks for the next episode, and so do two quick clicks of the middle button.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include "app/AppReactions.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/MouseHook.h"
#include "platform/PostedMessages.h"
#include "playback/PluginHotKeys.h"
#include "playback/PluginPlayNext.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

class GlobalInputE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "xdotool is not installed";
        SetDefaults();
        recorder.load(PlugLogging);
        previous = PostedMessages::setReceiver(AppMessage);
    }
    void TearDown() override { PostedMessages::setReceiver(previous); }

    int requests() const {
        int n = 0;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == EvPlayNextRequest) ++n;
        return n;
    }
    static bool xdotool(const QStringList& args) {
        QProcess p;
        p.start("xdotool", args);
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // A middle click on the desktop opens the window manager's menu, which takes the keyboard
    // (no hot key reaches anyone while it is open): Escape closes it.
    static void closeMenus() { xdotool({"key", "Escape", "Escape"}); }

    RecordingPlugins recorder{{PlugLogging}};
    PostedMessages::Receiver previous;
};

TEST_F(GlobalInputE2E, TheHotKeyAsksForTheNextEpisode) {
    PlgOpt_HotKeys_Enable = true;
    PlgOpt_HotKeys_SysWidePNShortCut = true;
    PlgOpt_HotKeys_PlayNext_Ctrl = 7; // Ctrl + Alt + Shift: nothing else on this display uses it
    std::unique_ptr<TPlgHotKeys> plugin;
    QString key;
    for (const char* candidate : {"J", "K", "U"}) {
        PlgOpt_HotKeys_PlayNext_Key = candidate;
        plugin = std::make_unique<TPlgHotKeys>();
        if (plugin->PNRegistered) {
            key = QString(candidate).toLower();
            break;
        }
        plugin.reset();
    }
    ASSERT_FALSE(key.isEmpty()) << "every candidate combination is held by another client";
    closeMenus();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+shift+" + key}));
    EXPECT_TRUE(TestUtil::waitUntil([&] { return requests() == 1; }, 15000));
    const auto hotKeys = recorder.calls();
    int hotKeyEvents = 0;
    for (const auto& c : hotKeys)
        if (c.kind == RecordingPlugins::Event && c.ev == EvGlobalHotKey && c.v1 == 1) ++hotKeyEvents;
    EXPECT_EQ(hotKeyEvents, 1);

    // Once the plug-in has released the key, pressing it asks for nothing.
    plugin.reset();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+shift+" + key}));
    TestUtil::pumpEvents(200);
    EXPECT_EQ(requests(), 1);
}

TEST_F(GlobalInputE2E, OneMiddleClickIsOneRelease) {
    int releases = 0;
    QString error;
    ASSERT_TRUE(mouseHook().install([&](quint32) { ++releases; }, error)) << error.toStdString();
    const bool clicked = xdotool({"click", "2"});
    const bool seen = TestUtil::waitUntil([&] { return releases >= 1; }, 15000);
    TestUtil::pumpEvents(200); // a second report of the same release would have come with the first
    mouseHook().remove(error);
    closeMenus();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(seen);
    EXPECT_EQ(releases, 1);
}

TEST_F(GlobalInputE2E, TwoMiddleClicksAskForTheNextEpisode) {
    PlgOpt_PlayNext_HookMouse = true;
    TPlgPlayNext playNext;
    ASSERT_TRUE(playNext.hkPnMouse);
    // xdotool clicks 50 ms apart; a machine too busy to keep them within half a second gets
    // another try.
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "50", "2"}));
        asked = TestUtil::waitUntil([&] { return requests() >= 1; }, 5000);
    }
    closeMenus();
    EXPECT_TRUE(asked);
}

} // namespace
