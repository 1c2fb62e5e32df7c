// The messages plug-in keeps the main window's new-messages indicator hidden and checks nothing.
#include <gtest/gtest.h>

#include "core/ImgButton.h"
#include "core/PluginsEngine.h"
#include "listservice/PluginMalMessages.h"
#include "support/CoreHarness.h"
#include "ui/main.h"

// Takes the messages plug-in through a load, two icon clicks and an unload. The indicator is shown
// first, is hidden at load, and stays hidden throughout. The plug-in's timer is set to 300000 ms
// but never started. The clicks only reach the core as the two event codes. Each load and unload
// sends one matching signal to the recorded PlugMALUpdates receiver. The clear calls keep each
// count to its own step.
TEST(MessagesPlugin, KeepsTheIndicatorHiddenAndDoesNothingOnClicks) {
    CoreHarness core;
    RecordingPlugins rec{{PlugMALUpdates}};
    rec.load(PlugMALUpdates);
    rec.clear();
    core.window->NewMalMessages->show();

    TogglePlugin(PlugMalMessages);
    ASSERT_TRUE(PlgMalMessagesLoaded);
    ASSERT_NE(PlgMalMessages, nullptr);
    EXPECT_TRUE(core.window->NewMalMessages->isHidden());
    EXPECT_EQ(PlgMalMessages->NewMsgTimer.interval(), 300000);
    EXPECT_FALSE(PlgMalMessages->NewMsgTimer.isActive());
    ASSERT_EQ(rec.receivers(SigPluginLoaded, RecordingPlugins::Signal).size(), 1);
    EXPECT_EQ(rec.calls().last().plug, PlugMalMessages);

    rec.clear();
    SendEventCode(EvMessagesIconLeftClick);
    SendEventCode(EvMessagesIconRightClick);
    EXPECT_TRUE(core.window->NewMalMessages->isHidden());
    EXPECT_EQ(core.codes(), (QList<int>{EvMessagesIconLeftClick, EvMessagesIconRightClick}));

    TogglePlugin(PlugMalMessages);
    FreeRetiredPlugins();
    EXPECT_FALSE(PlgMalMessagesLoaded);
    EXPECT_TRUE(core.window->NewMalMessages->isHidden());
    EXPECT_EQ(rec.receivers(SigPluginUnloaded, RecordingPlugins::Signal).size(), 1);
}
