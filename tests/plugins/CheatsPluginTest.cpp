// The typed-code plug-in: the key buffer read newest first, the two prompts and where their
// answers go, and the gate on the IRC video plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginCheats.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"

namespace {

class Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        nowPlaying = std::make_unique<TPlgNowPlaying>();
        nowPlaying->NowPlaySet.Name = "Show Name";
        nowPlaying->NowPlaySet.MyAnimeDB = 101;
        saved = IRCVideoCheats;
        IRCVideoCheats.SetScoreCheat = [this](int id, const QString& s) { scores << qMakePair(id, s); };
        IRCVideoCheats.SetNameCheat = [this](int id, const QString& s) { names << qMakePair(id, s); };
        plugin = std::make_unique<TPlgCheats>();
    }
    void TearDown() override {
        plugin.reset();
        nowPlaying.reset();
        IRCVideoCheats = saved;
    }
    // Types the letters of `keys` in the order written, as the main window reports them
    // (upper-case virtual-key codes), through the event bus.
    void type(const QByteArray& keys) {
        for (const char c : keys)
            SendEvent(EvMainWindowKeyDown, QChar::fromLatin1(c).toUpper().unicode(), 0, 0, {}, {}, {});
    }
    // A code's letters from its last to its first, as a user must type it.
    static QByteArray reversed(const QByteArray& code) {
        QByteArray r = code;
        std::reverse(r.begin(), r.end());
        return r;
    }

    RecordingPlugins ircVideo{{PlugIRCVideo}};
    AnimeFixture::LoadedList list;
    std::unique_ptr<TPlgNowPlaying> nowPlaying;
    std::unique_ptr<TPlgCheats> plugin;
    ScriptedDialogs dialogs;
    CheatTargets saved;
    QList<QPair<int, QString>> scores, names;
};

TEST_F(Cheats, ScoreCodeTypedLastLetterFirstOpensThePromptAndSetsTheOverride) {
    ircVideo.load(PlugIRCVideo);
    type(CheatCodeScore); // in stored order: no prompt
    EXPECT_EQ(dialogs.count(), 0);

    dialogs.answer(Dialogs::IdOk, "9");
    type("xy" + reversed(CheatCodeScore)); // other keys before the code do not matter
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, "IRC:Video Cheats. Type 0 to disable");
    EXPECT_EQ(dialogs.asked()[0].text, "Type fake score for: Show Name");
    EXPECT_EQ(dialogs.asked()[0].value, "");
    EXPECT_EQ(scores, (QList<QPair<int, QString>>{{101, "9"}}));
    EXPECT_TRUE(names.isEmpty());

    // The buffer was cleared: one more letter does not reopen it; the full code must come again.
    type(CheatCodeScore.left(1));
    EXPECT_EQ(dialogs.count(), 1);
    dialogs.answer(Dialogs::IdCancel);
    type(reversed(CheatCodeScore));
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_EQ(scores.size(), 1) << "a cancelled prompt changes nothing";
}

TEST_F(Cheats, NameCodeOpensThePromptThatSetsTheTitle) {
    ircVideo.load(PlugIRCVideo);
    dialogs.answer(Dialogs::IdOk, "Other Title");
    type(reversed(CheatCodeName));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, "IRC:Video Cheats. Leave empty to disable");
    EXPECT_EQ(dialogs.asked()[0].text, "Type fake name for: Show Name");
    EXPECT_EQ(names, (QList<QPair<int, QString>>{{101, "Other Title"}}));
    EXPECT_TRUE(scores.isEmpty());
}

TEST_F(Cheats, WithoutIrcVideoKeysStillEnterTheBufferAndOneMoreKeyLaterOpensIt) {
    type(reversed(CheatCodeScore));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(plugin->BufferHasCode(CheatCodeScore));

    ircVideo.load(PlugIRCVideo);
    dialogs.answer(Dialogs::IdOk, "7");
    type("k");
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(scores, (QList<QPair<int, QString>>{{101, "7"}}));
}

TEST_F(Cheats, KeyCodesWiderThanAByteLeaveTheBufferAsItIs) {
    // 0x151 would alias "Q" through its low byte; the code would then be complete.
    type(reversed(CheatCodeScore).left(CheatCodeScore.size() - 1));
    const auto before = plugin->Cheats;
    plugin->KeyTyped(0x151);
    plugin->KeyTyped(-1);
    EXPECT_EQ(plugin->Cheats, before);
    EXPECT_FALSE(plugin->BufferHasCode(CheatCodeScore));
    plugin->KeyTyped('Q');
    EXPECT_TRUE(plugin->BufferHasCode(CheatCodeScore));
}

TEST_F(Cheats, BufferKeepsTheLastTwentyKeys) {
    // The code and eleven other keys fill the twenty places; one more pushes its first key out.
    type(reversed(CheatCodeScore) + QByteArray(11, 'k'));
    EXPECT_TRUE(plugin->BufferHasCode(CheatCodeScore));
    type("k");
    EXPECT_FALSE(plugin->BufferHasCode(CheatCodeScore));
}

TEST_F(Cheats, WithBothCodesCompleteTheScorePromptClearsTheBufferForTheName) {
    // Both codes fill the buffer exactly; the last key arrives once IRC video is loaded.
    const QByteArray keys = reversed(CheatCodeName) + reversed(CheatCodeScore);
    type(keys.chopped(1));
    ircVideo.load(PlugIRCVideo);
    dialogs.answer(Dialogs::IdOk, "8");
    type(keys.right(1));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(scores, (QList<QPair<int, QString>>{{101, "8"}}));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(plugin->BufferHasCode(CheatCodeName));
}

} // namespace
