// Memory kept per change of the playing media: after the first changes (caches warming up),
// further changes through recognition, now playing and the anime list must not keep growing
// the heap. Counted with the sanitizer runtime's allocation total, not timed.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <cstddef>

// The sanitizer runtime's count of bytes in use; absent (null) in a build without it.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginRecognition.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"

namespace {

TEST(MediaChangeMemory, ChangingMediaKeepsNothingPerChange) {
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer build's allocation count";
    CoreHarness h;
    AnimeFixture::LoadedList list;
    QString media = "No players/media found";
    const auto previous = TPlgRecognition::SetMediaSource([&] { return media; });
    new TPlgNowPlaying();
    auto recognition = std::make_unique<TPlgRecognition>();
    const QStringList files = {"[Group] Show Name - 06 [720p].mkv", "[Group] Kanon - 03 [720p].mkv",
                               "[Group] Working!! - 02 [720p].mkv", "Unknown Thing - 04.mkv",
                               "No players/media found"};
    auto change = [&](int n) {
        for (int i = 0; i < n; ++i) {
            media = files[i % files.size()];
            recognition->CheckMedia(false);
            QCoreApplication::processEvents();
            h.plugins.clear(); // the test's own record of the bus
        }
    };
    change(50);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    change(200);
    const size_t after = __sanitizer_get_current_allocated_bytes();
    const long perChange = (long(after) - long(before)) / 200;
    EXPECT_LT(perChange, 512);
    recognition.reset();
    TPlgNowPlaying* np = PlgNowPlaying;
    delete np;
    TPlgRecognition::SetMediaSource(previous);
}

} // namespace
