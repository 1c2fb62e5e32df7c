// The global hot key plug-in over a fake key layer: which combination it registers, the balloons
// when that fails, and the way from a key press to a play-next request.
#include <gtest/gtest.h>

#include <memory>

#include "app/AppReactions.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/PostedMessages.h"
#include "playback/PluginHotKeys.h"
#include "support/FakeGlobalHotKeys.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// Tests the global hot key plug-in with FakeGlobalHotKeys in place of the system key layer.
// HotKeyModifiers maps a settings index to a modifier mask. The fixture loads and unloads
// TPlgHotKeys under chosen options and reads what the fake registered, while RecordingPlugins
// captures the balloons and events the plug-in sends. Presses travel through the fake and
// PostedMessages, whose receiver is set to AppMessage for each test and restored afterwards.
TEST(HotKeyModifiers, FollowTheSettingsList) {
    // None, Alt, Ctrl, Shift, Ctrl + Alt, Ctrl + Shift, Alt + Shift, Ctrl + Alt + Shift.
    const unsigned expected[] = {0, 1, 2, 4, 3, 6, 5, 7};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(HotKeyModifiers(i, false), expected[i]);
        // The Win flag always adds bit 8 to the mask for the same index.
        EXPECT_EQ(HotKeyModifiers(i, true), expected[i] | 8);
    }
    // Index 4, Ctrl + Alt, is 3; with Win added that is 11.
    EXPECT_EQ(HotKeyModifiers(4, true), 11u);
    // Indexes outside 0 to 7 give no modifiers, only the Win bit when asked for.
    EXPECT_EQ(HotKeyModifiers(8, false), 0u);
    EXPECT_EQ(HotKeyModifiers(-1, true), 8u);
}

class HotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        PlgOpt_HotKeys_Enable = true;
        PlgOpt_HotKeys_SysWidePNShortCut = true;
        recorder.load(PlugLogging);
        // setReceiver returns the receiver it replaces, which TearDown puts back.
        previousReceiver = PostedMessages::setReceiver(AppMessage);
    }
    void TearDown() override {
        // The plug-in goes first, so its unregistering happens while this test's receiver is still
        // set.
        plugin.reset();
        PostedMessages::setReceiver(previousReceiver);
    }
    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }

    // Declared first, the fake outlives the recorder and the plug-in, which unregisters through
    // it.
    FakeGlobalHotKeys keys;
    RecordingPlugins recorder{{PlugLogging}};
    PostedMessages::Receiver previousReceiver;
    std::unique_ptr<TPlgHotKeys> plugin;
};

TEST_F(HotKeys, RegistersTheConfiguredCombinationWhileLoaded) {
    PlgOpt_HotKeys_PlayNext_Key = "P";
    // Index 6 is Alt + Shift, mask 5; with Win it becomes 13.
    PlgOpt_HotKeys_PlayNext_Ctrl = 6;
    PlgOpt_HotKeys_SysWidePNShortCutIncludeWinKey = true;
    plugin = std::make_unique<TPlgHotKeys>();
    EXPECT_TRUE(PlgHotKeysLoaded);
    EXPECT_TRUE(plugin->PNRegistered);
    ASSERT_EQ(keys.registered.size(), 1);
    // Id 1 is the play-next key's id, the one pressed in APressBecomesAPlayNextRequest.
    EXPECT_EQ(keys.registered[0].id, 1);
    EXPECT_EQ(keys.registered[0].modifiers, 13u); // Alt + Shift + Win
    EXPECT_EQ(keys.registered[0].virtualKey, unsigned('P'));
    plugin.reset();
    // Unloading releases the key and clears PlgHotKeysLoaded without any balloon.
    EXPECT_TRUE(keys.registered.isEmpty());
    EXPECT_FALSE(PlgHotKeysLoaded);
    EXPECT_TRUE(seen(EvTrayNotify).isEmpty());
}

TEST_F(HotKeys, NothingIsRegisteredUnlessAllThreeSettingsAskForIt) {
    const struct {
        bool enable, systemWide;
        const char* key;
    } cases[] = {{false, true, "N"}, {true, false, "N"}, {true, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        PlgOpt_HotKeys_Enable = c.enable;
        PlgOpt_HotKeys_SysWidePNShortCut = c.systemWide;
        PlgOpt_HotKeys_PlayNext_Key = c.key;
        plugin = std::make_unique<TPlgHotKeys>();
        plugin.reset();
    }
    // A key never registered is never unregistered either.
    EXPECT_EQ(keys.registerCalls, 0);
    EXPECT_EQ(keys.unregisterCalls, 0);
    EXPECT_TRUE(seen(EvTrayNotify).isEmpty());
}

TEST_F(HotKeys, ACombinationHeldElsewhereGivesTheBalloon) {
    // The fake refuses mask 3 with 'N', the combination the defaults ask for.
    keys.heldElsewhere = {{3u, unsigned('N')}}; // Ctrl + Alt + N, the default
    plugin = std::make_unique<TPlgHotKeys>();
    EXPECT_FALSE(plugin->PNRegistered);
    EXPECT_TRUE(PlgHotKeysLoaded) << "the plug-in stays loaded without its key";
    ASSERT_EQ(seen(EvTrayNotify).size(), 1);
    const auto b = seen(EvTrayNotify)[0];
    EXPECT_EQ(b.v3, 3000);
    EXPECT_EQ(b.st1, "Global Hot-Key Error");
    EXPECT_EQ(b.st2, "Couldn't assign PlayNext Hot-Key");
    EXPECT_EQ(b.st3, "btError");
    plugin.reset();
    // Because registering failed, unloading does not try to release the key.
    EXPECT_EQ(keys.unregisterCalls, 0);

    keys.heldElsewhere.clear();
    keys.failUnregister = true;
    plugin = std::make_unique<TPlgHotKeys>();
    // Cleared after loading, so only a balloon from unloading is counted.
    recorder.clear();
    plugin.reset();
    ASSERT_EQ(seen(EvTrayNotify).size(), 1);
    EXPECT_EQ(seen(EvTrayNotify)[0].st2, "Couldn't release PlayNext Hot-Key");
}

TEST_F(HotKeys, APressBecomesAPlayNextRequest) {
    plugin = std::make_unique<TPlgHotKeys>();
    ASSERT_TRUE(keys.press(1));
    // The request arrives after the press call returns, so it is waited for.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !seen(EvPlayNextRequest).isEmpty(); }));
    ASSERT_EQ(seen(EvGlobalHotKey).size(), 1);
    EXPECT_EQ(seen(EvGlobalHotKey)[0].v1, 1);

    // Only the play-next key's id asks for the next episode.
    recorder.clear();
    // Id 2 comes straight through the engine rather than the fake, and is not the play-next key's
    // id.
    SendEvent(EvGlobalHotKey, 2, 0, 0, {}, {}, {});
    EXPECT_TRUE(seen(EvPlayNextRequest).isEmpty());
}

} // namespace
