// The plug-in engine and the event bus, with a recording plug-in for every id.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

namespace {

// Each test starts from default settings with ShuttingDown cleared, and TearDown clears
// ShuttingDown again because the shutdown tests set it; the RecordingPlugins member records
// creations, destructions, events and signals for every plug-in id during the test.
class Bus : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        ShuttingDown = false;
    }
    void TearDown() override { ShuttingDown = false; }
    RecordingPlugins plugins;
};

TEST_F(Bus, DispatchReachesEveryLoadedPluginInTheFixedOrder) {
    // Loading every plug-in sends load signals, so clear() drops those records and calls() then
    // holds only what the event below produces.
    plugins.loadAll();
    plugins.clear();
    SendEvent(EvMatchFound, 3, 42, 0, "Title", "", "media.mkv", "test");
    const QList<Plugins> order = {
        PlugCheats,       PlugAnimeList,     PlugMangaList,    PlugNowPlaying,   PlugFileProcessing, PlugIRCVideo,
        PlugTwitter,      PlugMALUpdates,    PlugPlayNext,     PlugTorrents,     PlugAnimePanels,    PlugMangaPanels,
        PlugNotifications, PlugNetworkPlayer, PlugIRCAudio,    PlugMSNVideo,     PlugPHPSignature,   PlugRecognition,
        PlugHotkeys,      PlugSystemInfo,    PlugSounds,       PlugLogging,      PlugMalMessages,    NPlugTagsEditor,
        NPlugSeasonBrowser, NPlugFileFolderTools,
    };
    // The expected list is in delivery order, not id order; for example the typed-code plug-in
    // comes first and the two panel plug-ins sit between torrents and notifications.
    EXPECT_EQ(plugins.receivers(EvMatchFound), order);
    // The first recorded call belongs to the first receiver and must carry the arguments
    // unchanged: v1 3, v2 42, st1 the title and st3 the file name.
    const auto& c = plugins.calls().front();
    EXPECT_EQ(c.v1, 3);
    EXPECT_EQ(c.v2, 42);
    EXPECT_EQ(c.st1, "Title");
    EXPECT_EQ(c.st3, "media.mkv");
}

TEST_F(Bus, SignalOrderGivesNowPlayingTwiceAndSkipsPanels) {
    plugins.loadAll();
    plugins.clear();
    SendPluginSignal(SigPluginLoaded, PlugTwitter);
    // Signal delivery uses its own order: now-playing is listed twice (second and eighth), the
    // panel plug-ins and the file-and-folder tools are absent, and Twitter receives the signal
    // about itself.
    const QList<Plugins> order = {
        PlugCheats,       PlugNowPlaying,   PlugAnimeList,     PlugMangaList,    PlugMALUpdates,     PlugPlayNext,
        PlugNotifications, PlugNowPlaying,  PlugNetworkPlayer, PlugFileProcessing, PlugTorrents,    PlugIRCVideo,
        PlugIRCAudio,     PlugMSNVideo,     PlugPHPSignature,  PlugRecognition,  PlugHotkeys,        PlugSystemInfo,
        PlugSounds,       PlugLogging,      PlugMalMessages,   PlugTwitter,      NPlugTagsEditor,    NPlugSeasonBrowser,
    };
    EXPECT_EQ(plugins.receivers(SigPluginLoaded, RecordingPlugins::Signal), order);
}

TEST_F(Bus, PluginsSeeTheirOwnLoadSignalButNotTheirUnloadSignal) {
    plugins.load(PlugCheats);
    plugins.load(PlugSounds);
    // Loading the typed-code plug-in gives it its own load signal; loading Sounds then reaches
    // both plug-ins, which makes three entries.
    EXPECT_EQ(plugins.receivers(SigPluginLoaded, RecordingPlugins::Signal),
              (QList<Plugins>{PlugCheats, PlugCheats, PlugSounds}));
    plugins.clear();
    // Switching Sounds off sends the unload signal only to the plug-ins still loaded, so Sounds
    // itself is not among the receivers.
    TogglePlugin(PlugSounds);
    EXPECT_EQ(plugins.receivers(SigPluginUnloaded, RecordingPlugins::Signal), (QList<Plugins>{PlugCheats}));
}

TEST_F(Bus, EventCodesGoOutWithEmptyArgumentsExceptServiceOnline) {
    plugins.load(PlugCheats);
    plugins.clear();
    SendEventCode(EvServiceOnline, "test");
    SendEvent(EvServiceOnline, 1, 2, 3, "a", "b", "c", "test");
    // Service-online is dropped by both senders, the code-only form and the full form with
    // arguments, so not even the typed-code plug-in records it.
    EXPECT_TRUE(plugins.calls().isEmpty());
    // Codes nobody handles still go to every loaded plug-in.
    for (int ev : {EvCheckingService, EvForumCommentsRequest, EvMessagesIconLeftClick, EvIrcChatRequest}) {
        SendEventCode(ev, "test");
        ASSERT_EQ(plugins.receivers(ev), QList<Plugins>{PlugCheats}) << ev;
        const auto& c = plugins.calls().last();
        // A code-only event reaches plug-ins with every number 0 and every string empty.
        EXPECT_TRUE(c.v1 == 0 && c.v2 == 0 && c.v3 == 0 && c.st1.isEmpty() && c.st2.isEmpty() && c.st3.isEmpty());
    }
}

TEST_F(Bus, HandlersSeePluginsFreedOrCreatedByEarlierHandlers) {
    // The typed-code plug-in (first in order) frees Twitter (later) and creates play-next (later).
    plugins.load(PlugCheats);
    plugins.load(PlugTwitter);
    // The handler runs in the middle of the dispatch, so the dispatcher has to check again, before
    // each later plug-in, whether that plug-in is still loaded.
    plugins.onEvent = [](Plugins id, int ev) {
        if (id == PlugCheats && ev == EvNewTorrents) {
            TogglePlugin(PlugTwitter);
            TogglePlugin(PlugPlayNext);
        }
    };
    plugins.clear();
    SendEventCode(EvNewTorrents);
    // Twitter is freed before its turn, so it gets nothing, and play-next is created before its
    // turn, so it does get the event.
    EXPECT_EQ(plugins.receivers(EvNewTorrents), (QList<Plugins>{PlugCheats, PlugPlayNext}));
    EXPECT_FALSE(IsPluginLoaded(PlugTwitter));
    // The panel value dropping to 0 shows that the unload signal sent during the dispatch updated
    // the stored state.
    EXPECT_EQ(PlugPanelTwitter, 0);
}

TEST_F(Bus, AnExceptionEndsTheDispatchAndReachesTheSender) {
    plugins.loadAll();
    plugins.onEvent = [](Plugins id, int) {
        if (id == PlugMangaList) // third in the dispatch order
            throw std::runtime_error("handler failed");
    };
    plugins.clear();
    // The exception leaves SendEvent instead of being caught per plug-in, so the caller sees it.
    EXPECT_THROW(SendEvent(EvEpisodeUpdated, 1, 2, 0, "", "", "", "test"), std::runtime_error);
    // Delivery stops at the plug-in that threw; none of the plug-ins after the list manga plug-in
    // records the event.
    EXPECT_EQ(plugins.receivers(EvEpisodeUpdated), (QList<Plugins>{PlugCheats, PlugAnimeList, PlugMangaList}));
}

TEST_F(Bus, SwitchedOffPluginIsDeletedOnlyBackAtTheTopLevelLoop) {
    // Play-next runs a wait inside its own handler (as a synchronous request does); during the
    // wait the user switches it off and on again from the menu.
    plugins.load(PlugPlayNext);
    plugins.load(PlugRecognition);
    bool waited = false;
    int serialAfterWait = 0;
    plugins.onEvent = [&](Plugins id, int ev) {
        if (id != PlugPlayNext || ev != EvPlayNextRequest || waited)
            return;
        waited = true;
        // The pointer is taken before the wait so the old object can still be read after it has
        // been switched off and replaced.
        RecordingPlugins::Object* self = plugins.object(PlugPlayNext);
        QEventLoop wait;
        // The zero-delay timer fires inside the nested loop started by wait.exec(), which is while
        // play-next's handler is still on the stack.
        QTimer::singleShot(0, [&] {
            TogglePlugin(PlugPlayNext); // off: unloaded at once
            // Switching off takes effect at once for IsPluginLoaded and for the object slot, even
            // though the old object must outlive the handler that is still running.
            EXPECT_FALSE(IsPluginLoaded(PlugPlayNext));
            EXPECT_EQ(plugins.object(PlugPlayNext), nullptr);
            TogglePlugin(PlugPlayNext); // on again: a new object
            QTimer::singleShot(0, &wait, &QEventLoop::quit);
        });
        wait.exec();
        // If the engine deleted the object inside the nested loop, this read would touch freed
        // memory; the serial 1 shows it is the original object.
        serialAfterWait = self->serial; // the old object must still exist here
    };
    bool done = false;
    // The event is sent from a timer so that the dispatch and its nested loop run under the event
    // loop that waitUntil pumps.
    QTimer::singleShot(0, [&] {
        SendEventCode(EvPlayNextRequest);
        done = true;
    });
    ASSERT_TRUE(TestUtil::waitUntil([&] { return done; }));
    EXPECT_EQ(serialAfterWait, 1);
    // Pumping events afterwards gives the deferred deletion of the old object a chance to happen
    // at the top-level loop.
    TestUtil::pumpEvents(20);

    // The old object is gone, the new one keeps its flag, and only one unload signal went out.
    int destroyed = 0;
    for (const auto& c : plugins.calls())
        destroyed += c.kind == RecordingPlugins::Destroyed && c.id == PlugPlayNext;
    // Switched off once, the old object is destroyed exactly once; the replacement is not
    // destroyed.
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(IsPluginLoaded(PlugPlayNext));
    ASSERT_NE(plugins.object(PlugPlayNext), nullptr);
    EXPECT_EQ(plugins.object(PlugPlayNext)->serial, 3);
    QList<Plugins> unloads;
    for (const auto& c : plugins.calls())
        if (c.kind == RecordingPlugins::Signal && c.ev == SigPluginUnloaded && c.id == PlugRecognition)
            unloads.append(c.plug);
    // The recognition plug-in watches signals; it must see one unload of play-next, not a second
    // one when the old object is finally deleted.
    EXPECT_EQ(unloads, QList<Plugins>{PlugPlayNext});
}

TEST_F(Bus, LoadPluginsFollowsAdvancedModeAndPanelValues) {
    // Each case names a settings state, the advanced-mode flag, extra panel values to set, and the
    // plug-ins LoadPlugins must create, in creation order.
    struct Case {
        const char* name;
        bool advanced;
        std::function<void()> setup;
        QList<Plugins> created;
    };
    const Case cases[] = {
        {"defaults", true, [] {},
         {PlugSounds, PlugAnimeList, PlugMangaList, PlugMALUpdates, PlugPlayNext, PlugMalMessages, PlugRecognition}},
        {"advanced mode off", false, [] { PlugPanelIRCVideo = 1; },
         {PlugAnimeList, PlugMangaList, PlugMALUpdates, PlugPlayNext, PlugRecognition}},
        {"everything on", true,
         [] {
             // Every plug-in that has a stored panel value gets 1, which turns all of them on.
             for (int i = 0; i < PluginCount; ++i)
                 if (int* p = PlugPanelOf(static_cast<Plugins>(i)))
                     *p = 1;
         },
         {PlugLogging, PlugSounds, PlugAnimeList, PlugMangaList, PlugMALUpdates, PlugPlayNext, PlugIRCVideo,
          PlugIRCAudio, PlugMSNVideo, PlugPHPSignature, PlugNetworkPlayer, PlugTorrents, PlugFileProcessing,
          PlugHotkeys, PlugSystemInfo, PlugMalMessages, PlugTwitter, PlugRecognition}},
        {"only 1 enables", true,
         [] {
             // Only a stored value of exactly 1 turns a plug-in on: 2, -1 and 0 all leave these
             // four off, while the untouched defaults keep the other three.
             PlugPanelAnimeList = 2;
             PlugPanelMangaList2 = -1;
             PlugPanelSounds = 0;
             PlugPanelMalMessages = 0;
         },
         {PlugMALUpdates, PlugPlayNext, PlugRecognition}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder per case means its calls() lists only the creations made by this case's
        // LoadPlugins.
        RecordingPlugins local;
        SetDefaults();
        Opt_System_AdvancedMode = c.advanced;
        c.setup();
        // LoadPlugins is expected to reset this flag to 0 whatever value it had before.
        TagsEditorLoaded = 1;
        LoadPlugins();
        QList<Plugins> created;
        for (const auto& call : local.calls())
            if (call.kind == RecordingPlugins::Created)
                created.append(call.id);
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(TagsEditorLoaded, 0);
    }
}

TEST_F(Bus, UnloadPluginsOrderKeepsStoredPanelValues) {
    // Every stored panel value is set to 1 before loading, so LoadPlugins creates the full set
    // that UnloadPlugins then has to free.
    for (int i = 0; i < PluginCount; ++i)
        if (int* p = PlugPanelOf(static_cast<Plugins>(i)))
            *p = 1;
    LoadPlugins();
    plugins.load(NPlugTagsEditor);
    plugins.load(PlugNowPlaying);
    plugins.clear();
    // With ShuttingDown set, the unload signals must not write 0 into the stored panel values.
    ShuttingDown = true;
    UnloadPlugins();
    QList<Plugins> destroyed;
    for (const auto& c : plugins.calls())
        if (c.kind == RecordingPlugins::Destroyed)
            destroyed.append(c.id);
    // UnloadPlugins frees the plug-ins in its own order, ending with the tags editor; now-playing
    // is absent because it is not freed here.
    EXPECT_EQ(destroyed,
              (QList<Plugins>{PlugRecognition, PlugTorrents, PlugMALUpdates, PlugHotkeys, PlugPlayNext, PlugAnimeList,
                              PlugMangaList, PlugNetworkPlayer, PlugFileProcessing, PlugIRCVideo, PlugIRCAudio,
                              PlugMSNVideo, PlugPHPSignature, PlugSystemInfo, PlugSounds, PlugLogging,
                              PlugMalMessages, PlugTwitter, NPlugTagsEditor}));
    // The now-playing plug-in is freed later by the shut-down, and the unload signals did not
    // rewrite the stored state.
    EXPECT_TRUE(IsPluginLoaded(PlugNowPlaying));
    EXPECT_EQ(PlugPanelAnimeList, 1);
    EXPECT_EQ(PlugPanelTwitter, 1);
}

TEST_F(Bus, ToggleAndIsPluginLoadedById) {
    struct Case {
        // toggles says whether TogglePlugin switches this id at all; ids that are not switched
        // stay unloaded after both calls.
        int id;
        bool toggles;
    };
    // Ids 6, 7, 19, 21 and those above 23 are not switched here.
    const Case cases[] = {{PlugAnimeList, true}, {PlugAnimePanels, true}, {PlugMALUpdates, true},
                          {PlugNotifications, false}, {PlugNowPlaying, false}, {PlugHotkeys, true},
                          {PlugRemoteControl, false}, {PlugCheats, false}, {PlugTwitter, true},
                          {NPlugTagsEditor, false}, {NPlugFileFolderTools, false},
                          {PlugSounds + 128, true}}; // only the low 7 bits count
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto id = static_cast<Plugins>(c.id);
        EXPECT_FALSE(IsPluginLoaded(id));
        // Each id is switched twice so that every case ends unloaded and does not disturb the next
        // one.
        TogglePlugin(id);
        EXPECT_EQ(IsPluginLoaded(id), c.toggles);
        TogglePlugin(id);
        EXPECT_FALSE(IsPluginLoaded(id));
    }
    // An id just past the last window plug-in is never reported as loaded.
    EXPECT_FALSE(IsPluginLoaded(static_cast<Plugins>(27)));
    // A window plug-in counts as loaded only with its shown flag exactly 1.
    SeasonBrowserLoaded = 2;
    EXPECT_FALSE(IsPluginLoaded(NPlugSeasonBrowser));
    SeasonBrowserLoaded = 1;
    EXPECT_TRUE(IsPluginLoaded(NPlugSeasonBrowser));
    SeasonBrowserLoaded = 0;
}

TEST_F(Bus, PluginStateFollowsSignalsExceptDuringShutdown) {
    PlugPanelIRCVideo = 0;
    // Switching the plug-in on and off sends load and unload signals, and PluginStateChanged
    // mirrors them into the stored value as 1 and then 0.
    TogglePlugin(PlugIRCVideo);
    EXPECT_EQ(PlugPanelIRCVideo, 1);
    TogglePlugin(PlugIRCVideo);
    EXPECT_EQ(PlugPanelIRCVideo, 0);
    // The remote control's stored value is never touched.
    PluginStateChanged(SigPluginLoaded, PlugRemoteControl);
    EXPECT_EQ(PlugPanelRemoteControl, -1);
    ShuttingDown = true;
    // During shutdown PluginStateChanged writes nothing, so the value stays 0 even for a load
    // signal.
    PluginStateChanged(SigPluginLoaded, PlugIRCVideo);
    EXPECT_EQ(PlugPanelIRCVideo, 0);
}

TEST(BusReactions, TaskbarStatusAndConnectionTables) {
    // Each listed code maps to a fixed taskbar effect; the last group checks codes that must
    // produce no effect.
    for (int ev : {5025, 5026, 6026, 6032, 6033, 6034, 6035, 6036, 6037, 6046, 6052, 12027})
        EXPECT_EQ(DispatchTaskbarEffect(ev), TaskbarEffect::Clear) << ev;
    for (int ev : {6048, 6049, 12029})
        EXPECT_EQ(DispatchTaskbarEffect(ev), TaskbarEffect::Error) << ev;
    for (int ev : {3025, 4025, 5029, 6031, 6038, 6047, 7052, 12028})
        EXPECT_EQ(DispatchTaskbarEffect(ev), TaskbarEffect::None) << ev;

    // Each code maps to a connection state; -1 marks codes that do not change it.
    const QList<QPair<int, int>> states = {{2026, 7}, {2027, 6}, {2029, 0}, {2030, 1}, {3027, 4}, {2025, -1}, {3025, -1}};
    for (const auto& [ev, state] : states)
        EXPECT_EQ(EventCodeConnectionState(ev), state) << ev;

    // For a detected media event the episode comes from the second string, "05", but for a match
    // the number 12 is used and the string "x" is ignored.
    EXPECT_EQ(EventStatusText(true, EvMediaDetected, 0, "Show", "05"), "Detected: Show # 05");
    EXPECT_EQ(EventStatusText(true, EvMatchFound, 12, "Show", "x"), "Detected: Show # 12");
    EXPECT_EQ(EventStatusText(true, EvMediaNotRecognised, 0, "", ""), "Unable to identify media.");
    EXPECT_EQ(EventStatusText(true, EvMediaNotInList, 0, "", ""), "Media not found in your list");
    // The "no media" text appears only when the first flag is false; with true it is empty, and a
    // match with false is empty too.
    EXPECT_EQ(EventStatusText(false, EvNoMedia, 0, "", ""), "No players/media found");
    EXPECT_EQ(EventStatusText(true, EvNoMedia, 0, "", ""), "");
    EXPECT_EQ(EventStatusText(false, EvMatchFound, 1, "a", ""), "");
}

TEST(Application, ExceptionEscapingAHandlerIsShownAndTheLoopGoesOn) {
    ScriptedDialogs dialogs;
    bool later = false;
    // The exception escapes a queued callback into the event loop, where the application has to
    // catch it.
    QTimer::singleShot(0, [] { throw std::runtime_error("broken handler"); });
    QTimer::singleShot(5, [&] { later = true; });
    // The 5 ms timer still firing proves the loop went on after the exception.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return later; }));
    ASSERT_EQ(dialogs.count(), 1);
    // The exception's message becomes the text of a single error dialog.
    EXPECT_EQ(dialogs.asked().first().text, "broken handler");
    EXPECT_EQ(dialogs.asked().first().icon, Dialogs::IconError);
}

} // namespace

// A class plug-in written the way the program's plug-ins are, registered through the engine's
// entry template under the typed-code plug-in's id.
struct TestClassPlugin {
    TestClassPlugin();
    ~TestClassPlugin();
    // The event is recorded as code:v1:st1, and the other arguments are ignored.
    void PluginEvent(int ev, int v1, int, int, const QString& st1, const QString&, const QString&) {
        events << QString("%1:%2:%3").arg(ev).arg(v1).arg(st1);
    }
    void PluginSignal(int ev, Plugins plug) { events << QString("signal %1:%2").arg(ev).arg(int(plug)); }
    QStringList events;
};
// The engine's entry template creates the plug-in into this variable and clears it again.
TestClassPlugin* TestClassPluginInstance = nullptr;
int TestClassPluginsAlive = 0;

// Like the program's plug-ins, the constructor sets the loaded flag before announcing itself, so
// the plug-in receives its own load signal.
TestClassPlugin::TestClassPlugin() {
    ++TestClassPluginsAlive;
    TestClassPluginInstance = this;
    PlgCheatsLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugCheats);
}

// The loaded flag is cleared before the unload signal goes out, so the plug-in no longer counts as
// loaded when the signal is sent.
TestClassPlugin::~TestClassPlugin() {
    PlgCheatsLoaded = false;
    --TestClassPluginsAlive;
    SendPluginSignal(SigPluginUnloaded, PlugCheats);
}

TEST(ClassPluginEntry, CreatesDeliversAndFreesThroughTheInstanceVariable) {
    const PluginHandlers entry = ClassPluginHandlers<TestClassPlugin, TestClassPluginInstance>();
    // The recording entry for this id is swapped for the template's entry, and the previous entry
    // is kept so that the end of the test can put it back.
    const PluginHandlers previous = SetPluginHandlers(PlugCheats, entry);

    entry.create();
    ASSERT_NE(TestClassPluginInstance, nullptr);
    EXPECT_TRUE(IsPluginLoaded(PlugCheats));
    SendEvent(EvTrayNotify, 7, 0, 0, "title", "", "");
    // The first entry is the plug-in's own load signal from its constructor; the second is the
    // tray event, recorded with its code, v1 7 and the title.
    EXPECT_EQ(TestClassPluginInstance->events,
              (QStringList{QString("signal %1:%2").arg(SigPluginLoaded).arg(int(PlugCheats)), "17026:7:title"}));

    // The instance variable is cleared before the object goes.
    std::function<void()> deleter = entry.detach();
    EXPECT_EQ(TestClassPluginInstance, nullptr);
    EXPECT_EQ(TestClassPluginsAlive, 1);
    // Running the deleter destroys the object; its destructor clears the loaded flag.
    deleter();
    EXPECT_EQ(TestClassPluginsAlive, 0);
    EXPECT_FALSE(IsPluginLoaded(PlugCheats));
    SetPluginHandlers(PlugCheats, previous);
}
