// Making the two cached copies of a cover picture: a typical 225 x 350 cover fitted (cropped) to
// the panel's 77 x 108 and the data window's 175 x 230 with the Mitchell filter, and the whole
// resampler on a large picture.
#include <QImage>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include "core/MyResample.h"

namespace {

QImage cover(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
    return img;
}

void BM_CoverCopies(benchmark::State& state) {
    const QImage src = cover(225, 350);
    for (auto _ : state) {
        QImage panel, np;
        FitPicture(itJpeg, src, QImage(), QImage(), panel, 77, 108, src.width(), src.height(), true);
        FitPicture(itJpeg, src, QImage(), QImage(), np, 175, 230, src.width(), src.height(), true);
        benchmark::DoNotOptimize(panel.constBits());
        benchmark::DoNotOptimize(np.constBits());
    }
}

void BM_StretchLarge(benchmark::State& state) {
    const QImage src = cover(1200, 1700);
    for (auto _ : state) {
        QImage dst(175, 230, QImage::Format_RGB32);
        Stretch(src, dst, MitchellFilter, 2.0f);
        benchmark::DoNotOptimize(dst.constBits());
    }
}

} // namespace

BENCHMARK(BM_CoverCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchLarge)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
