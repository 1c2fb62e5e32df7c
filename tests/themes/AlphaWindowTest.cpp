// The picture window behind themed windows and the split of a picture into its two halves.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include "core/LayeredWindow.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"

namespace {

// Encodes the image as PNG into the buffer's own byte array, which the second test hands to the
// picture window as a stream.
QByteArray png(const QImage& image) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return b.data();
}

} // namespace

// Each case puts one pixel on an opaque 3 x 2 ground and checks what the opaque half makes of it.
// Any pixel with alpha below 255 becomes the background colour passed in, even at alpha 254.
// Formats without alpha keep every pixel, even one that equals the key colour.
TEST(AlphaBackground, OpaqueHalfOfAPicture) {
    const QColor key(255, 0, 255);
    const QColor grey(128, 128, 128);
    struct Case {
        const char* what;
        QImage::Format format;
        QRgb pixel;
        QColor background;
        QRgb expected;
    } cases[] = {
        {"opaque pixel kept", QImage::Format_ARGB32, qRgba(10, 20, 30, 255), key, qRgb(10, 20, 30)},
        {"alpha 254 becomes the key colour", QImage::Format_ARGB32, qRgba(10, 20, 30, 254), key, key.rgb()},
        {"fully transparent becomes the key colour", QImage::Format_ARGB32, qRgba(0, 0, 0, 0), grey,
         grey.rgb()},
        {"half transparent becomes the key colour", QImage::Format_ARGB32_Premultiplied, qRgba(64, 0, 0, 128),
         key, key.rgb()},
        {"no alpha channel: drawn as it is", QImage::Format_RGB32, qRgb(1, 2, 3), key, qRgb(1, 2, 3)},
        {"no alpha channel, the key colour itself", QImage::Format_RGB888, key.rgb(), grey, key.rgb()},
    };
    for (const Case& c : cases) {
        // The neighbour at (0, 0) stays opaque in every case, so the check below shows that only
        // the changed pixel is touched.
        QImage picture(3, 2, c.format);
        picture.fill(QColor::fromRgba(qRgba(200, 100, 50, 255)));
        picture.setPixel(1, 1, c.pixel);
        const QImage half = ProcessAlphaBackgroundPicture(picture, c.background);
        ASSERT_EQ(half.size(), QSize(3, 2)) << c.what;
        // Alpha is forced to 255 on both sides, so only the colour channels are compared, whatever
        // alpha the result carries.
        EXPECT_EQ(half.pixel(1, 1) | 0xFF000000u, c.expected | 0xFF000000u) << c.what;
        EXPECT_EQ(half.pixel(0, 0) | 0xFF000000u, qRgb(200, 100, 50)) << c.what << " (neighbour)";
    }
    // An empty picture gives an empty result rather than a sized one.
    EXPECT_TRUE(ProcessAlphaBackgroundPicture(QImage(), key).isNull());
}

TEST(AlphaBackground, WindowServesItsOwnerAndLeavesWithIt) {
    auto* owner = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner->setObjectName(QStringLiteral("ScheduleWindow"));
    // The owner's window colour is the key colour: the opaque half paints non-opaque pixels in it,
    // as the soft edge check below shows.
    QPalette p = owner->palette();
    p.setColor(QPalette::Window, QColor(255, 0, 255));
    owner->setPalette(p);
    owner->move(100, 50);

    // The picture is opaque green except for its bottom row, which has alpha 60.
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 128, 0, 255));
    for (int x = 0; x < 40; ++x)
        picture.setPixel(x, 29, qRgba(0, 0, 0, 60)); // a soft bottom edge
    const QByteArray bytes = png(picture);
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    stream.seek(bytes.size()); // the window rewinds the stream itself

    // Held by QPointer so that its deletion shows up as a null pointer.
    QPointer<TThemeAlphaWindow> layer = new TThemeAlphaWindow(owner);
    EXPECT_EQ(layer->windowTitle(), QStringLiteral("ThemeAlphaWindow"));
    EXPECT_EQ(layer->parentWidget(), nullptr) << "kept below its owner by the window manager, not above";
    layer->ProcessAlphaBackground(picture, stream);

    EXPECT_EQ(layer->size(), QSize(40, 30));
    EXPECT_EQ(owner->size(), QSize(40, 30));
    // The layer is placed on the owner's frame corner, and both take the picture's 40 x 30 size.
    EXPECT_EQ(layer->pos(), owner->frameGeometry().topLeft());
    ASSERT_TRUE(layer->fLayer);
    EXPECT_EQ(layer->fLayer->fBitmap.size(), QSize(40, 30));
    // The layer's bitmap keeps the picture's alpha, while the label on the owner gets only the
    // opaque half.
    EXPECT_EQ(qAlpha(layer->fLayer->fBitmap.pixel(5, 29)), 60) << "the whole picture, soft edge included";

    // Also watched through QPointer, because deleting the layer must delete this label too,
    // although the label is the owner's child.
    const QPointer<QLabel> half = layer->MainFormPicture;
    ASSERT_TRUE(half);
    EXPECT_EQ(half->parentWidget(), owner);
    EXPECT_EQ(half->geometry(), owner->rect());
    const QImage shown = half->pixmap().toImage();
    EXPECT_EQ(shown.pixel(5, 5) | 0xFF000000u, qRgb(0, 128, 0));
    EXPECT_EQ(shown.pixel(5, 29) | 0xFF000000u, qRgb(255, 0, 255)) << "the soft edge is a hole in the owner";

    delete layer.data();
    EXPECT_FALSE(half) << "freeing the picture window takes the opaque half off its owner";

    layer = new TThemeAlphaWindow(owner);
    delete owner;
    // Pending deferred deletions are run, so a deleteLater issued when the owner is destroyed has
    // taken effect before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(layer) << "the owner's end is the picture window's end";
}
