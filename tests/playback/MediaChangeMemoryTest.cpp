// Memory kept per change of the playing media: after the first changes (caches warming up),
// further changes through recognition, now playing, the anime list and the lists' panels must
// not keep growing the heap (counted with the sanitizer runtime's allocation total, not timed),
// nor give any widget a new palette or style, nor add pictures to the style's picture cache.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <gtest/gtest.h>
#include <cstddef>

// The sanitizer runtime's count of bytes in use; absent (null) in a build without it.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

#include <QLabel>
#include <QVBoxLayout>
#include <functional>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/PluginMangaList.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginRecognition.h"
#include "ui/AnimePanels.h"
#include "ui/MangaPanels.h"
#include "support/ButtonLooks.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"

namespace {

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
            if (alsoAtEachChange) alsoAtEachChange();
            QCoreApplication::processEvents();
            h.plugins.clear(); // the test's own record of the bus
        }
    }

    // After a few changes (the first may set a look once), further changes give no widget a new
    // palette or style.
    void expectNoNewLook()
    {
        change(10);
        LookChangeCounter counter;
        qApp->installEventFilter(&counter);
        change(20);
        qApp->removeEventFilter(&counter);
        for (auto it = counter.seen.begin(); it != counter.seen.end(); ++it)
            ADD_FAILURE() << it.key().toStdString() << " changed " << it.value() << " times in 20 media changes";
    }

    // The heap's growth per change after a warm-up, in bytes.
    long bytesKeptPerChange()
    {
        change(50);
        const size_t before = __sanitizer_get_current_allocated_bytes();
        change(200);
        const size_t after = __sanitizer_get_current_allocated_bytes();
        return (long(after) - long(before)) / 200;
    }

    CoreHarness h;
    AnimeFixture::LoadedList list;
    QString media = "No players/media found";
    TPlgRecognition::MediaSource previous;
    std::unique_ptr<TPlgRecognition> recognition;
    std::function<void()> alsoAtEachChange;
};

TEST_F(MediaChanges, KeepNothingPerChange) {
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer build's allocation count";
    EXPECT_LT(bytesKeptPerChange(), 512);
}

// The style caches button pictures by palette: a widget that gets a new palette or style sheet on
// every change of the playing media leaves new pictures in the cache each time.
TEST_F(MediaChanges, GiveNoWidgetANewLook) { expectNoNewLook(); }

// The same over the main window's parts that show the playing anime or react to what a media
// change brings: both lists' panels (the anime's info box follows the match) and the connection
// label, with the settings saved and the label set again at every change (a folder found for the
// played anime saves the settings; every saved setting is offered to the panels), and the window
// drawn again (the panels show the played anime, the now-playing pop-up slides over them).
class MediaChangesInTheWindow : public MediaChanges {
protected:
    MediaChangesInTheWindow()
    {
        host.resize(1000, 700);
        auto* layout = new QVBoxLayout(&host);
        AnimePanelsPage = new TAnimePanels(&host);
        MangaPanelsPage = new TMangaPanels(&host);
        layout->addWidget(AnimePanelsPage);
        layout->addWidget(MangaPanelsPage);
        layout->addWidget(status);
        MainFace.statusLabel = status;
        AnimePanelsLoad();
        manga = new TPlgMangaList(); // loads the manga panels
        host.show();
        alsoAtEachChange = [this] {
            SendEvent(EvSettingsSaved, 0, 0, 0, QStringLiteral("1"), {}, {}, QStringLiteral("test"));
            SetStatusLabel(QStringLiteral("Online"), 0, false, QString());
            host.repaint();
        };
    }
    ~MediaChangesInTheWindow() override
    {
        alsoAtEachChange = nullptr;
        MainFace.statusLabel = nullptr;
        AnimePanelsUnload();
        delete manga;
        AnimePanelsData = {};
    }

    QWidget host;
    QLabel* status = new QLabel(&host);
    TPlgMangaList* manga = nullptr;
};

TEST_F(MediaChangesInTheWindow, GiveNoWidgetANewLook) { expectNoNewLook(); }

// The panels' buttons are drawn again at every change; a button whose every paint brings a new
// palette (a colour from a style sheet) adds a new picture to the style's cache each time, until
// the cache's limit throws them all away and it starts again.
TEST_F(MediaChangesInTheWindow, AddNoButtonPicturesPerChange) {
    const ButtonLooks* looks = ButtonLooks::install();
    change(10);
    const int before = looks->count();
    change(20);
    EXPECT_EQ(looks->count(), before) << "new button pictures in 20 media changes";
}

TEST_F(MediaChangesInTheWindow, KeepNothingPerChange) {
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer build's allocation count";
    EXPECT_LT(bytesKeptPerChange(), 512);
}

} // namespace
