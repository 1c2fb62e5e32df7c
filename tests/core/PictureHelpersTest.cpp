// Fitting pictures to a box, the resampler's filters and degenerate sizes, the border, and the
// cover cache filled from a loopback server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <unistd.h>

#include <cmath>

#include "core/AppCore.h"
#include "core/MyResample.h"
#include "core/RemotePicture.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// A picture whose every pixel differs from its neighbours, so that a shifted or blurred copy
// shows.
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7 + 3) % 256));
    return img;
}

QByteArray encoded(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(img)) << format << writer.errorString().toStdString();
    return bytes;
}

TEST(FitPicture, SizesFollowTheBoxAndTheCrop) {
    const struct {
        int boxW, boxH, srcW, srcH;
        bool crop;
        int w, h, cropW, cropH;
    } cases[] = {
        {77, 108, 100, 100, true, 77, 108, 71, 100},    // taller box: the left 71 columns are kept
        {77, 108, 200, 100, true, 77, 108, 71, 100},    // a wide source is cut to the box's ratio
        {77, 108, 100, 400, true, 77, 108, 100, 140},   // a tall source keeps its top
        {175, 230, 225, 350, true, 175, 230, 225, 295}, // a cover
        {77, 108, 77, 108, true, 77, 108, 77, 108},     // the box's own ratio: no crop
        {190, 143, 300, 200, false, 190, 126, 300, 200},
        {190, 143, 200, 400, false, 71, 143, 200, 400},
        {190, 143, 50, 50, false, 143, 143, 50, 50}, // square: box width, then held to the height
        {190, 143, 5000, 1, false, 190, 1, 5000, 1}, // rounds to no height: one pixel kept
        {77, 108, 400, 1, true, 77, 108, 1, 1},      // crop rounds to no width: one pixel kept
    };
    for (const auto& c : cases) {
        FitGeometry g;
        ASSERT_TRUE(FitPictureGeometry(c.boxW, c.boxH, c.srcW, c.srcH, c.crop, g));
        EXPECT_EQ(g.Width, c.w) << c.srcW << "x" << c.srcH;
        EXPECT_EQ(g.Height, c.h) << c.srcW << "x" << c.srcH;
        EXPECT_EQ(g.CropWidth, c.cropW) << c.srcW << "x" << c.srcH;
        EXPECT_EQ(g.CropHeight, c.cropH) << c.srcW << "x" << c.srcH;

        QImage target;
        ASSERT_TRUE(FitPicture(itPng, QImage(), pattern(c.srcW, c.srcH), QImage(), target, c.boxW, c.boxH, c.srcW,
                               c.srcH, c.crop));
        EXPECT_EQ(target.size(), QSize(c.w, c.h));
    }
}

TEST(FitPicture, ZeroSizesAndEmptySourcesFailWithoutTouchingTheTarget) {
    const QImage src = pattern(10, 10);
    const struct {
        int boxW, boxH, srcW, srcH;
    } cases[] = {{0, 108, 10, 10}, {77, 0, 10, 10}, {77, 108, 0, 10}, {77, 108, 10, 0}, {-1, 5, 10, 10}};
    for (const auto& c : cases) {
        FitGeometry g;
        EXPECT_FALSE(FitPictureGeometry(c.boxW, c.boxH, c.srcW, c.srcH, true, g));
        QImage target(3, 3, QImage::Format_RGB32);
        EXPECT_FALSE(FitPicture(itJpeg, src, QImage(), QImage(), target, c.boxW, c.boxH, c.srcW, c.srcH, true));
        EXPECT_EQ(target.size(), QSize(3, 3));
    }
    QImage target;
    EXPECT_FALSE(FitPicture(itBmp, src, src, QImage(), target, 77, 108, 10, 10, true)); // the chosen one is empty
}

TEST(Stretch, BoxFilterAtTheSameSizeIsTheIdentity) {
    for (const QSize size : {QSize(1, 1), QSize(1, 7), QSize(13, 9)}) {
        const QImage src = pattern(size.width(), size.height());
        QImage dst(size, QImage::Format_RGB32);
        ASSERT_TRUE(Stretch(src, dst, BoxFilter, 0.5f));
        EXPECT_EQ(dst.convertToFormat(QImage::Format_RGB32), src) << size.width() << "x" << size.height();
    }
}

TEST(Stretch, EveryFilterKeepsAFlatColourAndSurvivesDegenerateSizes) {
    const QColor grey(120, 130, 140);
    QImage flat(40, 30, QImage::Format_RGB32);
    flat.fill(grey);
    for (const ResampleFilter& f : ResampleFilters) {
        // Tiny and one-pixel targets and sources, where the scale's formula would divide by zero.
        for (const QSize target : {QSize(1, 1), QSize(1, 30), QSize(17, 1), QSize(5, 4), QSize(90, 70)}) {
            QImage dst(target, QImage::Format_RGB32);
            ASSERT_TRUE(Stretch(flat, dst, f.Filter, f.Support)) << f.Name;
            ASSERT_EQ(dst.size(), target);
            // Mitchell and Lanczos3 ring at edges but a flat picture has none; the interpolating
            // filters keep it within rounding, the smoothing ones lose a little at the border.
            const QColor mid = dst.pixelColor(target.width() / 2, target.height() / 2);
            EXPECT_NEAR(mid.red(), grey.red(), 40) << f.Name << " " << target.width() << "x" << target.height();
        }
        for (const QImage& src : {pattern(1, 1), pattern(1, 9), pattern(9, 1), pattern(2, 2)}) {
            QImage dst(77, 108, QImage::Format_RGB32);
            EXPECT_TRUE(Stretch(src, dst, f.Filter, f.Support)) << f.Name;
        }
    }
    // Interpolating filters at the same size reproduce a flat picture exactly.
    QImage same(40, 30, QImage::Format_RGB32);
    ASSERT_TRUE(Stretch(flat, same, TriangleFilter, 1.0f));
    EXPECT_EQ(same.pixelColor(20, 15), grey);

    QImage dst(5, 5, QImage::Format_RGB32);
    EXPECT_FALSE(Stretch(QImage(), dst, MitchellFilter, 2.0f)); // "Source bitmap too small"
    QImage none;
    EXPECT_FALSE(Stretch(flat, none, MitchellFilter, 2.0f));
}

TEST(Filters, ValuesAtTheirKeyPoints) {
    const struct {
        ResampleFilterFunc f;
        float x, y;
    } cases[] = {
        {BoxFilter, 0.5f, 1.0f},         {BoxFilter, -0.5f, 0.0f},        {TriangleFilter, 0.25f, 0.75f},
        {HermiteFilter, 0.5f, 0.5f},     {BellFilter, 0.0f, 0.75f},       {BellFilter, 1.0f, 0.125f},
        {SplineFilter, 0.0f, 2.0f / 3},  {SplineFilter, 1.0f, 1.0f / 6},  {Lanczos3Filter, 0.0f, 1.0f},
        {Lanczos3Filter, 1.0f, 0.0f},    {MitchellFilter, 0.0f, 8.0f / 9}, {MitchellFilter, 1.0f, 1.0f / 18},
        {MitchellFilter, -2.0f, 0.0f},   {Lanczos3Filter, 3.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.f(c.x), c.y, 1e-5) << c.x;
    EXPECT_STREQ(ResampleFilters[6].Name, "Mitchell");
    EXPECT_EQ(ResampleFilters[5].Support, 3.0f);
}

TEST(DrawBitmapBorder, DrawsTheOuterRingOnly) {
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    DrawBitmapBorder(img, QColor(0x4B, 0x5E, 0x7B));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool edge = x == 0 || y == 0 || x == 4 || y == 3;
            EXPECT_EQ(img.pixelColor(x, y), edge ? QColor(0x4B, 0x5E, 0x7B) : QColor(Qt::white)) << x << "," << y;
        }
}

TEST(RemotePictureName, TheLastSegmentUpToItsFirstDot) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://cdn.example/images/anime/3/1234.jpg", "1234"},
        {"https://cdn.example/images/anime/3/1234l.big.webp?x=1", "1234l"},
        {"https://cdn.example/v1.2/cover", ""}, // a dot only in an earlier segment
        {"cover.jpg", ""},                      // no "/"
        {"https://cdn.example/images/", ""},
        {"https://cdn.example/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemotePictureName(c.url), c.name) << c.url;
}

// ---- the cover cache ------------------------------------------------------------------------

class RemotePicture : public ::testing::Test {
protected:
    void SetUp() override {
        recorder.load(PlugLogging);
        ASSERT_TRUE(server.listen());
        server.route("GET", "/pics/{name}", [this](const FakeHttpServer::Request& r) {
            const QString name = r.param("name");
            if (name.startsWith("missing")) return FakeHttpServer::Response::text(404, "no");
            if (name.endsWith(".png")) return FakeHttpServer::Response::text(200, png, "image/png");
            if (name.startsWith("png-as-jpg")) return FakeHttpServer::Response::text(200, png, "image/jpeg");
            if (name.endsWith(".webp") || name.endsWith(".WEBP"))
                return FakeHttpServer::Response::text(200, webp, "image/webp");
            if (name.startsWith("webp-in-jpg")) return FakeHttpServer::Response::text(200, webp, "image/webp");
            return FakeHttpServer::Response::text(200, jpeg, "image/jpeg");
        });
        folder = dir.path() + "/AnimePics/";
    }
    QString url(const QString& name) const { return server.baseUrl() + "/pics/" + name; }
    QStringList errors() const {
        QStringList out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == EvNetworkError) out << c.st2;
        return out;
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    const QImage source = pattern(225, 350);
    const QByteArray jpeg = encoded(source, "jpeg");
    const QByteArray png = encoded(source, "png");
    const QByteArray webp = encoded(source, "webp");
    FakeHttpServer server;
    TestUtil::TempDir dir;
    QString folder;
    RecordingPlugins recorder{{PlugLogging}};
};

TEST_F(RemotePicture, StoresThreeCopiesOrReportsTheFailingStep) {
    const struct {
        const char* address;
        bool ok;
        const char* error; // st2 of the one network error, or none
        const char* name;  // the base name of the stored files
    } cases[] = {
        {"cover.jpg", true, "", "cover"},
        {"c2.big.webp", true, "", "c2"},
        {"c3.WEBP", true, "", "c3"},
        {"webp-in-jpg.webp?x=1", false, "Error loading Picture (2)", ""}, // the extension is ".webp?x=1"
        {"cover4.jpg?x=1", true, "", "cover4"},
        {"pic.png", false, "Error loading Picture (2)", ""},
        {"png-as-jpg.jpg", false, "Error loading Picture (2)", ""},
        {"missing.jpg", false, "Error loading Picture (1)", ""},
        {"nodot", false, "", ""},
    };
    for (const auto& c : cases) {
        recorder.clear();
        const QStringList before = files();
        EXPECT_EQ(LoadRemotePicture(folder, url(c.address), "42"), c.ok) << c.address;
        EXPECT_EQ(errors(), *c.error ? QStringList{c.error} : QStringList{}) << c.address;
        if (!c.ok) {
            EXPECT_EQ(files(), before) << c.address << ": a failure leaves nothing behind";
            continue;
        }
        const QString base = folder + "42_" + c.name;
        QImage full(base + ".jpg"), panel(base + "_AP3.jpg"), np(base + "_NP.jpg");
        EXPECT_EQ(full.size(), QSize(225, 350)) << c.address;
        EXPECT_EQ(panel.size(), QSize(77, 108)) << c.address;
        EXPECT_EQ(np.size(), QSize(175, 230)) << c.address;
        // The corners are the borders' colours; JPEG's halved colour resolution mixes in some of
        // the picture (red and blue swapped would be 48 off).
        const QColor corner = panel.pixelColor(0, 0), npCorner = np.pixelColor(174, 229);
        EXPECT_NEAR(corner.red(), 0x4B, 24);
        EXPECT_NEAR(corner.green(), 0x5E, 24);
        EXPECT_NEAR(corner.blue(), 0x7B, 24);
        EXPECT_LT(npCorner.red() + npCorner.green() + npCorner.blue(), 60);
    }
    // Without a name the loader does not even ask.
    EXPECT_TRUE(server.requests("GET", "/pics/nodot").isEmpty());
    EXPECT_FALSE(LoadRemotePicture(folder, QString(), "42"));
    EXPECT_FALSE(LoadRemotePicture(folder, url("cover.jpg"), "../42")); // the id names a file
}

TEST_F(RemotePicture, AReadOnlyCachedFileIsOverwritten) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files anyway";
    QDir().mkpath(folder);
    const QString panel = folder + "7_cover_AP3.jpg";
    QFile stale(panel);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    ASSERT_TRUE(QFile::setPermissions(panel, QFile::ReadOwner | QFile::ReadUser));
    EXPECT_TRUE(LoadRemotePicture(folder, url("cover.jpg"), "7"));
    EXPECT_EQ(QImage(panel).size(), QSize(77, 108));
}

} // namespace
