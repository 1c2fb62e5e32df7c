/*
 * Picture resampling and fitting. Seven filter kernels, each with the distance at which it falls
 * to zero, are gathered in ResampleFilters. Stretch scales a picture in two passes. It first
 * builds a list of weighted source pixels for every destination column, then for every destination
 * row, from one filter and its support. Rows are filtered into an 8-bit RGB work buffer, and that
 * buffer's columns are filtered into the result. FitPictureGeometry works out a target size and a
 * top-left crop, and FitPicture applies them with the Mitchell filter.
 */
#include "core/MyResample.h"


#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// ---- filters ----------------------------------------------------------------------------------

float BoxFilter(float x) {
    // The interval is half open, so a sample exactly halfway between two pixels counts for one of
    // them only: 0.5 gives 1 and -0.5 gives 0.
    return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
}

float TriangleFilter(float x) {
    const float t = std::fabs(x);
    return t < 1.0f ? 1.0f - t : 0.0f;
}

float HermiteFilter(float x) {
    const float t = std::fabs(x);
    // The curve is 1 at t = 0 and 0 at t = 1, with a flat slope at both ends.
    return t < 1.0f ? (2.0f * t - 3.0f) * t * t + 1.0f : 0.0f;
}

float BellFilter(float x) {
    const float t = std::fabs(x);
    if (t < 0.5f) return 0.75f - t * t;
    if (t < 1.5f) {
        const float u = t - 1.5f;
        return 0.5f * u * u;
    }
    return 0.0f;
}

float SplineFilter(float x) {
    const float t = std::fabs(x);
    // At t = 0 this gives 2/3, and at t = 1 it gives 1/6, which the outer piece u³/6 with u = 1
    // also gives.
    if (t < 1.0f) return 0.5f * t * t * t - t * t + 2.0f / 3.0f;
    if (t < 2.0f) {
        const float u = 2.0f - t;
        return u * u * u / 6.0f;
    }
    return 0.0f;
}

namespace {
float sinc(float u) {
    // Guards the 0/0 at the centre, where the limit is 1.
    if (u == 0.0f) return 1.0f;
    const float pu = std::numbers::pi_v<float> * u;
    return std::sin(pu) / pu;
}
} // namespace

float Lanczos3Filter(float x) {
    const float t = std::fabs(x);
    return t < 3.0f ? sinc(t) * sinc(t / 3.0f) : 0.0f;
}

float MitchellFilter(float x) {
    // B = C = 1/3.
    const float t = std::fabs(x);
    const float t2 = t * t;
    // At t = 0 this gives 8/9. Both pieces give 1/18 at t = 1, so the curve has no step there.
    if (t < 1.0f) return (7.0f * t * t2 - 12.0f * t2 + 16.0f / 3.0f) / 6.0f;
    if (t < 2.0f) return (-7.0f / 3.0f * t * t2 + 12.0f * t2 - 20.0f * t + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

// Each support is where its kernel reaches zero. Stretch uses it as the search radius, so a
// smaller value would cut off taps.
const std::array<ResampleFilter, 7> ResampleFilters = {{
    {"Box", BoxFilter, 0.5f},
    {"Triangle", TriangleFilter, 1.0f},
    {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},
    {"B-Spline", SplineFilter, 2.0f},
    {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f},
}};

// ---- resampling -------------------------------------------------------------------------------

namespace {

// A source index already folded into range, and the weight it adds.
struct Contributor {
    int pixel;
    float weight;
};
using Contributions = std::vector<std::vector<Contributor>>;

// The source pixels (and their weights) that make each of `dstSize` destination pixels.
Contributions contributions(int srcSize, int dstSize, ResampleFilterFunc filter, float support) {
    // A one-pixel side on either end scales by the plain ratio: (dst - 1) / (src - 1) would be
    // 0/0 or 0 there, and the centres below would not be numbers.
    const float scale = (srcSize == 1 || dstSize == 1) ? float(dstSize) / float(srcSize)
                                                         : float(dstSize - 1) / float(srcSize - 1);
    Contributions out{size_t(dstSize)};
    const bool shrinking = scale < 1.0f;
    // When shrinking, the kernel is widened by 1/scale so each output pixel covers more sources,
    // and its weights are scaled down to match. For example, 100 to 50 pixels gives scale 49/99 ≈
    // 0.495, so Mitchell's radius of 2 becomes about 4.04.
    const float radius = shrinking ? support / scale : support;
    for (int i = 0; i < dstSize; ++i) {
        // Maps the first and last destination pixels onto the first and last source pixels. For
        // example, source 5 and destination 9 give scale 2, so i = 8 lands on centre 4.
        const float center = float(i) / scale;
        const int left = int(std::floor(center - radius));
        const int right = int(std::ceil(center + radius));
        auto& list = out[size_t(i)];
        list.reserve(size_t(right - left + 1));
        for (int j = left; j <= right; ++j) {
            const float weight = shrinking ? filter((center - float(j)) * scale) * scale : filter(center - float(j));
            // Taps where the kernel is zero add nothing and are skipped.
            if (weight == 0.0f) continue;
            // Taps past an edge are mirrored back inside: j = -1 reads pixel 1, and j = srcSize
            // reads srcSize - 1.
            int n = j;
            if (n < 0) n = -n;
            else if (n >= srcSize) n = 2 * srcSize - n - 1;
            // A source narrower than the filter mirrors past its far edge as well: stay inside.
            n = std::clamp(n, 0, srcSize - 1);
            list.push_back({n, weight});
        }
    }
    return out;
}

inline int channel(float sum) {
    // Negative lobes (Lanczos3, Mitchell) can push a sum below 0 or above 255, so it is clamped
    // before rounding.
    return int(std::lround(std::clamp(sum, 0.0f, 255.0f)));
}

} // namespace

bool Stretch(const QImage& Src, QImage& Dst, ResampleFilterFunc Filter, float Support) {
    const int srcW = Src.width(), srcH = Src.height();
    const int dstW = Dst.width(), dstH = Dst.height();
    // Returns before Dst is touched. Dst's existing size is the size asked for.
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1 || !Filter) return false;
    // RGB32 lets each scanline be read as QRgb values. Alpha is not carried over.
    const QImage src = Src.convertToFormat(QImage::Format_RGB32);

    // Pass 1: rows of the source into a work picture of the destination's width.
    const Contributions across = contributions(srcW, dstW, Filter, Support);
    // The work picture holds whole 8-bit values, as the passes of a 24-bit picture do.
    std::vector<quint8> work(size_t(dstW) * size_t(srcH) * 3);
    for (int y = 0; y < srcH; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        // Row y of the work buffer holds dstW pixels of three bytes each.
        quint8* out = &work[size_t(y) * size_t(dstW) * 3];
        for (int x = 0; x < dstW; ++x) {
            float r = 0, g = 0, b = 0;
            for (const Contributor& c : across[size_t(x)]) {
                const QRgb p = line[c.pixel];
                r += float(qRed(p)) * c.weight;
                g += float(qGreen(p)) * c.weight;
                b += float(qBlue(p)) * c.weight;
            }
            out[x * 3] = quint8(channel(r));
            out[x * 3 + 1] = quint8(channel(g));
            out[x * 3 + 2] = quint8(channel(b));
        }
    }

    // Pass 2: columns of the work picture into the destination.
    const Contributions down = contributions(srcH, dstH, Filter, Support);
    QImage dst(dstW, dstH, QImage::Format_RGB32);
    for (int y = 0; y < dstH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dstW; ++x) {
            float r = 0, g = 0, b = 0;
            for (const Contributor& c : down[size_t(y)]) {
                // Reads column x of the work buffer at source row c.pixel.
                const quint8* p = &work[(size_t(c.pixel) * size_t(dstW) + size_t(x)) * 3];
                r += float(p[0]) * c.weight;
                g += float(p[1]) * c.weight;
                b += float(p[2]) * c.weight;
            }
            line[x] = qRgb(channel(r), channel(g), channel(b));
        }
    }
    // Dst is replaced only after both passes finish.
    Dst = dst;
    return true;
}

bool FitPictureGeometry(int BoxWidth, int BoxHeight, int SrcWidth, int SrcHeight, bool Crop, FitGeometry& Out) {
    if (BoxWidth < 1 || BoxHeight < 1 || SrcWidth < 1 || SrcHeight < 1) return false;
    // Working in 64 bits keeps products such as sw * bh from overflowing.
    const qint64 bw = BoxWidth, bh = BoxHeight, sw = SrcWidth, sh = SrcHeight;
    qint64 w = 0, h = 0, cw = sw, ch = sh;
    bool cropped = false;
    if (Crop) {
        // The source height whose ratio matches the box at full source width. For box 100x50 and
        // source 400x300 this is 200, so the crop is 400x200. For a 400x100 source it is 200 >
        // 100, so the crop is 200x100.
        const qint64 needed = sw * bh / bw;
        if (needed != sh) {
            cropped = true;
            w = bw;
            h = bh;
            if (needed > sh) {
                ch = sh;
                cw = bw * sh / bh;
            } else {
                cw = sw;
                ch = needed;
            }
        }
    }
    // Without a crop, the width fills the box and the height follows the ratio. For box 100x50 and
    // source 300x400, h = 133; the next step then gives w = 5000/133 = 37 and h = 50.
    if (!cropped) {
        if (sw != sh) {
            w = bw;
            h = w * sh / sw;
        } else {
            w = h = bw;
        }
    }
    if (h > bh) {
        w = bh * w / h;
        h = bh;
    }
    // A very long or very thin source rounds a side down to nothing: keep one pixel.
    Out.Width = int(std::max<qint64>(w, 1));
    Out.Height = int(std::max<qint64>(h, 1));
    // The clamp keeps the crop within the source.
    Out.CropWidth = int(std::clamp<qint64>(cw, 1, sw));
    Out.CropHeight = int(std::clamp<qint64>(ch, 1, sh));
    return true;
}

bool FitPicture(LiveImageType ImgType, const QImage& Jpeg, const QImage& Png, const QImage& Bmp, QImage& Target,
                int BoxWidth, int BoxHeight, int SrcWidth, int SrcHeight, bool Crop) {
    // Any value other than itJpeg or itPng selects Bmp.
    const QImage& source = ImgType == itJpeg ? Jpeg : ImgType == itPng ? Png : Bmp;
    if (source.isNull()) return false;
    FitGeometry g;
    if (!FitPictureGeometry(BoxWidth, BoxHeight, SrcWidth, SrcHeight, Crop, g)) return false;
    QImage work = source.convertToFormat(QImage::Format_RGB32);
    if (g.CropWidth < work.width() || g.CropHeight < work.height())
        work = work.copy(0, 0, std::min(g.CropWidth, work.width()), std::min(g.CropHeight, work.height()));
    QImage result(g.Width, g.Height, QImage::Format_RGB32);
    if (!Stretch(work, result, MitchellFilter, 2.0f)) return false;
    // Target changes only when every step succeeded.
    Target = result;
    return true;
}

void DrawBitmapBorder(QImage& Bitmap, const QColor& Color) {
    if (Bitmap.isNull()) return;
    const int w = Bitmap.width(), h = Bitmap.height();
    for (int x = 0; x < w; ++x) {
        Bitmap.setPixelColor(x, 0, Color);
        Bitmap.setPixelColor(x, h - 1, Color);
    }
    for (int y = 0; y < h; ++y) {
        Bitmap.setPixelColor(0, y, Color);
        Bitmap.setPixelColor(w - 1, y, Color);
    }
}
