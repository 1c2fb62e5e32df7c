// Memory kept per change of the playing media: after the first changes (caches warming up),
// further changes through recognition, now playing and the anime list must not keep growing
// the heap (counted with the sanitizer runtime's allocation total, not timed), nor give any widget
// a new palette or style.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMap>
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

// A player whose file changes at every poll, seen by recognition and now playing over the
// loaded anime list.
class MediaChanges : public ::testing::Test {
protected:
    MediaChanges() : previous(TPlgRecognition::SetMediaSource([this] { return media; }))
    {
        new TPlgNowPlaying();
        recognition = std::make_unique<TPlgRecognition>();
    }
    ~MediaChanges() override
    {
        recognition.reset();
        TPlgNowPlaying* np = PlgNowPlaying;
        delete np;
        TPlgRecognition::SetMediaSource(previous);
    }
    void change(int n)
    {
        static const QStringList files = {"[Group] Show Name - 06 [720p].mkv", "[Group] Kanon - 03 [720p].mkv",
                                          "[Group] Working!! - 02 [720p].mkv", "Unknown Thing - 04.mkv",
                                          "No players/media found"};
        for (int i = 0; i < n; ++i) {
            media = files[i % files.size()];
            recognition->CheckMedia(false);
            QCoreApplication::processEvents();
            h.plugins.clear(); // the test's own record of the bus
        }
    }

    CoreHarness h;
    AnimeFixture::LoadedList list;
    QString media = "No players/media found";
    TPlgRecognition::MediaSource previous;
    std::unique_ptr<TPlgRecognition> recognition;
};

TEST_F(MediaChanges, KeepNothingPerChange) {
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer build's allocation count";
    change(50);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    change(200);
    const size_t after = __sanitizer_get_current_allocated_bytes();
    const long perChange = (long(after) - long(before)) / 200;
    EXPECT_LT(perChange, 512);
}

// Counts the palette and style changes delivered to widgets, by widget.
class LookChangeCounter : public QObject {
public:
    QMap<QString, int> seen;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) && o->isWidgetType())
            ++seen[QString::fromLatin1(o->metaObject()->className()) + '/' + o->objectName() + '/' +
                   (e->type() == QEvent::PaletteChange ? "palette" : "style")];
        return false;
    }
};

// The style caches button pictures by palette: a widget that gets a new palette or style sheet on
// every change of the playing media leaves new pictures in the cache each time.
TEST_F(MediaChanges, GiveNoWidgetANewLook) {
    change(10); // the first changes may set a look once
    LookChangeCounter counter;
    qApp->installEventFilter(&counter);
    change(20);
    qApp->removeEventFilter(&counter);
    for (auto it = counter.seen.begin(); it != counter.seen.end(); ++it)
        ADD_FAILURE() << it.key().toStdString() << " changed " << it.value() << " times in 20 media changes";
}

} // namespace
