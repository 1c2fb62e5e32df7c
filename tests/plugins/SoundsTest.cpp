// The sounds plug-in: which events play what, one sound at a time, silence where the settings
// ask for it, a bad sound that does not silence the later ones, no files left behind, and the
// help file of the profile's "Sounds" folder. Runs on the real player; no audio output is
// needed (without one a sound still ends, or fails, and the player goes back to idle).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "plugins/PluginSounds.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/XSettings.h"

namespace {

constexpr int kSoundEndsWithinMs = 30000;

class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
        SetDefaults();
        savedUserDir_ = UserDir;
        UserDir = profile.path() + "/";
        recorder.load(PlugLogging);
    }
    void TearDown() override {
        plugin.reset();
        UserDir = savedUserDir_;
        FreeResourceModule();
    }
    void load() { plugin = std::make_unique<TPlgSounds>(); }
    bool waitIdle(int timeoutMs = kSoundEndsWithinMs) {
        return TestUtil::waitUntil([this] { return !plugin->Active(); }, timeoutMs);
    }
    QString soundsFile(const QString& name) const { return profile.file("Sounds/" + name); }

    TestUtil::TempDir profile;
    TestUtil::TempDir temp;
    TestUtil::ScopedEnv tmpdir{"TMPDIR", temp.path().toUtf8()};
    ScriptedDialogs dialogs;
    RecordingPlugins recorder{{PlugLogging}};
    std::unique_ptr<TPlgSounds> plugin;

private:
    QString savedUserDir_;
};

TEST_F(Sounds, OneSoundAtATimeAndNothingWrittenForIt) {
    PlgOpt_Sounds_NetworkError = 1;
    PlgOpt_Sounds_UpdateError = 2;
    load();
    plugin->PluginEvent(EvNetworkError, 0, 0, 0, {}, {}, {});
    ASSERT_TRUE(plugin->Active());
    EXPECT_EQ(plugin->fName, "AUUU");
    // A second event while the first sound plays is dropped, not queued.
    plugin->PluginEvent(EvUpdateFailed, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(plugin->fName, "AUUU");

    // Once the sound is over the next one plays.
    ASSERT_TRUE(waitIdle());
    plugin->PluginEvent(EvUpdateFailed, 0, 0, 0, {}, {}, {});
    EXPECT_TRUE(plugin->Active());
    EXPECT_EQ(plugin->fName, "AUUU2");
    ASSERT_TRUE(waitIdle());
    // The built-in sounds play from memory: the temporary folder stays empty.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
}

// Every built-in sound decodes on a desktop whatever media plug-ins it has (a decoder of the
// machine's media framework handed samples its own pipeline refused, so every sound ended in the
// error box).
TEST_F(Sounds, EveryBuiltInSoundPlaysWithoutAnError) {
    load();
    for (int snd = 1; snd <= 20; ++snd) {
        SCOPED_TRACE(snd);
        plugin->PlayDSSound(snd, true, false, {});
        EXPECT_TRUE(plugin->Active());
        EXPECT_EQ(plugin->fName, TPlgSounds::SoundResourceName(snd));
        ASSERT_TRUE(waitIdle());
    }
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
}

TEST_F(Sounds, SettingsChooseSilenceBuiltInOrCustomFile) {
    const struct {
        int setting;
        bool customFileExists;
        const char* plays; // empty: silence
        bool soundsOn = true;
    } rows[] = {
        {0, true, ""},
        {21, false, ""},
        {21, true, "custom"},
        {20, false, "TAIHEN"},
        {22, false, ""}, // not a sound number
        // "Play sounds" off: no sound, built-in or custom.
        {20, false, "", false},
        {21, true, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        load();
        QFile::remove(soundsFile("StartUp.mp3"));
        if (row.customFileExists) {
            ASSERT_TRUE(QFile::copy(TestUtil::sourceDir() + "/resources/sounds/pyon.mp3", soundsFile("StartUp.mp3")));
        }
        PlgOpt_Sounds_StartUp = row.setting;
        PlgOpt_Sounds_EnableSounds = row.soundsOn;
        plugin->PluginEvent(EvAppInitialized, 0, 0, 0, {}, {}, {});
        const QString plays = QString::fromLatin1(row.plays);
        EXPECT_EQ(plugin->Active(), !plays.isEmpty());
        EXPECT_EQ(plugin->fName, plays == "custom" ? soundsFile("StartUp.mp3") : plays);
        plugin.reset();
    }
}

TEST_F(Sounds, EachEventGroupHasItsSettingAndFile) {
    const struct {
        int ev;
        int* setting;
        const char* file;
    } rows[] = {
        {EvAppInitialized, &PlgOpt_Sounds_StartUp, "StartUp.mp3"},
        {EvNetworkError, &PlgOpt_Sounds_NetworkError, "LoginError.mp3"},
        {EvLoginFailed, &PlgOpt_Sounds_NetworkError, "LoginError.mp3"},
        {EvServiceDisabled, &PlgOpt_Sounds_NetworkError, "LoginError.mp3"},
        {EvTorrentFeedError, &PlgOpt_Sounds_NetworkError, "LoginError.mp3"},
        {EvTorrentDownloadFailed, &PlgOpt_Sounds_NetworkError, "LoginError.mp3"},
        {EvTwitterSendFailed, &PlgOpt_Sounds_NetworkError, "LoginError.mp3"},
        {EvNewVersionAvailable, &PlgOpt_Sounds_UpdateRequired, "UpdateRequired.mp3"},
        {EvMediaNotInList, &PlgOpt_Sounds_MediaNotFound, "MediaNotFound.mp3"},
        {EvUpdateFailed, &PlgOpt_Sounds_UpdateError, "UpdateError.mp3"},
        {EvTagsUpdateFailed, &PlgOpt_Sounds_UpdateError, "UpdateError.mp3"},
        {EvNewTorrents, &PlgOpt_Sounds_NewTorrents, "NewTorrents.mp3"},
        {EvEpisodeSearchFailed, &PlgOpt_Sounds_FileNotFound, "FileNotFound.mp3"},
        {EvThemeInstalled, &PlgOpt_Sounds_NewThemeInstalled, "NewTheme.mp3"},
        {EvThemeInstallFailed, &PlgOpt_Sounds_ThemeSaveError, "ThemeLoadError.mp3"},
    };
    load();
    for (const auto& row : rows) {
        if (!QFile::exists(soundsFile(row.file))) {
            ASSERT_TRUE(QFile::copy(TestUtil::sourceDir() + "/resources/sounds/nani.mp3", soundsFile(row.file)));
        }
    }
    plugin.reset();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ev);
        SetDefaults();
        PlgOpt_Sounds_StartUp = PlgOpt_Sounds_NetworkError = PlgOpt_Sounds_UpdateRequired = PlgOpt_Sounds_MediaNotFound =
            PlgOpt_Sounds_UpdateError = PlgOpt_Sounds_NewTorrents = PlgOpt_Sounds_FileNotFound =
                PlgOpt_Sounds_NewThemeInstalled = PlgOpt_Sounds_ThemeSaveError = 0;
        *row.setting = 21;
        load();
        // (Media not in the list is a release's: st1 its title, st3 its file.)
        plugin->PluginEvent(row.ev, 0, 0, 0, "Show", {}, "[Grp] Show - 01.mkv");
        EXPECT_EQ(plugin->fName, soundsFile(row.file));
        plugin.reset();
    }
    // Other events play nothing, and neither does a personal video that is not in the list.
    PlgOpt_Sounds_NetworkError = PlgOpt_Sounds_MediaNotFound = 1;
    load();
    plugin->PluginEvent(EvTrayNotify, 0, 0, 0, {}, {}, {});
    EXPECT_FALSE(plugin->Active());
    plugin->PluginEvent(EvMediaNotInList, 1, 0, 0, "VID 20240101", {}, "/home/u/Videos/VID_20240101_120000.mp4");
    EXPECT_FALSE(plugin->Active());
}

TEST_F(Sounds, BadFileDoesNotSilenceLaterSounds) {
    load();
    QFile bad(soundsFile("StartUp.mp3"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4000, 'x'));
    bad.close();
    PlgOpt_Sounds_StartUp = 21;
    PlgOpt_Sounds_NetworkError = 1;
    plugin->PluginEvent(EvAppInitialized, 0, 0, 0, {}, {}, {});
    ASSERT_TRUE(plugin->Active());
    // Well before the player's own limit for a sound that never ends.
    ASSERT_TRUE(waitIdle(10000));
    EXPECT_TRUE(dialogs.texts().startsWith("Error during sound playback: ")) << dialogs.texts().toStdString();
    plugin->PluginEvent(EvNetworkError, 0, 0, 0, {}, {}, {});
    EXPECT_TRUE(plugin->Active());
    EXPECT_EQ(plugin->fName, "AUUU");
}

TEST_F(Sounds, SettingsWindowTestButtonsPlay) {
    load();
    PlgOpt_Sounds_EnableSounds = false; // a test button plays what the user asked to hear
    ASSERT_TRUE(SettingsLinks.playSound);
    SettingsLinks.playSound(21, soundsFile("LoginError.mp3")); // no such file
    EXPECT_FALSE(plugin->Active());
    SettingsLinks.playSound(3, {});
    EXPECT_TRUE(plugin->Active());
    EXPECT_EQ(plugin->fName, "IAAAHH");
}

TEST_F(Sounds, HelpFileWrittenOnceAndKept) {
    load();
    const QByteArray expected =
        "To use custom sounds, you must copy MP3 files to this folder with the following names:\r\n\r\n"
        "LoginError.mp3\r\nNewTorrents.mp3\r\nUpdateError.mp3\r\nUpdateRequired.mp3\r\nFileNotFound.mp3\r\n"
        "StartUp.mp3\r\nThemeLoadError.mp3\r\nNewTheme.mp3\r\nMediaNotFound.mp3\r\n";
    EXPECT_EQ(TestUtil::readAll(soundsFile("How To Use Custom Sounds.txt")), expected);
    EXPECT_TRUE(recorder.receivers(SigPluginLoaded, RecordingPlugins::Signal).contains(PlugLogging));
    plugin.reset();

    // A file the user changed stays as it is.
    QFile help(soundsFile("How To Use Custom Sounds.txt"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly | QIODevice::Truncate));
    help.write("my own notes\n");
    help.close();
    load();
    EXPECT_EQ(TestUtil::readAll(soundsFile("How To Use Custom Sounds.txt")), "my own notes\n");
    plugin.reset();

    // A folder that cannot be made is told of once; the plug-in still loads.
    UserDir = profile.file("blocked") + "/";
    QFile blocker(profile.file("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the profile folder should be
    blocker.close();
    recorder.clear();
    load();
    int notices = 0;
    for (const auto& c : recorder.calls())
        if (c.kind == RecordingPlugins::Event && c.ev == EvTrayNotify) {
            ++notices;
            EXPECT_EQ(c.st1, "Error accessing sounds folder");
            EXPECT_EQ(c.st3, "btError");
        }
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(PlgSoundsLoaded);
}

} // namespace
