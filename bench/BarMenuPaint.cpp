// Painting one entry of a bar menu (the main window's menus), as the menu paints it on every
// highlight change: a highlighted entry (its caption readable along the highlight's gradient) and a
// plain one, at scale 1 and 2, with a caption and with a caption and a sub-menu arrow. The highlight
// is the purple one (Tag -2), whose gradient takes a caption in black at its white end and in
// white at its purple one.
//   bench_BarMenuPaint [--benchmark_filter=...]
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include "ui/BarMenus.h"

namespace {

struct Peek : QMenu {
    using QMenu::initStyleOption;
};

// range(0): the scale; range(1): 1 highlighted, 0 plain; range(2): 1 with a sub-menu arrow.
void BM_BarMenuEntry(benchmark::State& state) {
    const qreal ratio = qreal(state.range(0));
    const bool highlighted = state.range(1) != 0;
    QMenu menu;
    QAction* plain = menu.addAction(QStringLiteral("Update Anime List Now"));
    QMenu* sub = menu.addMenu(QStringLiteral("Anime Panels and Lists"));
    sub->addAction(QStringLiteral("Entry"));
    MakeBarMenu(&menu, QStringLiteral("Sorvane"));
    menu.adjustSize();
    QAction* entry = state.range(2) ? sub->menuAction() : plain;
    entry->setProperty("Tag", -2);
    QStyleOptionMenuItem option;
    (menu.*&Peek::initStyleOption)(&option, entry);
    option.rect = menu.actionGeometry(entry);
    if (highlighted) option.state |= QStyle::State_Selected;
    else option.state &= ~QStyle::State_Selected;
    // The menu's own device: its backing store, in the screen's pixels.
    QImage device(menu.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::white);
    QPainter p(&device);
    for (auto _ : state) {
        MeasuredCall measured;
        menu.style()->drawControl(QStyle::CE_MenuItem, &option, &p, &menu);
    }
    benchmark::DoNotOptimize(device.constBits());
}

} // namespace

BENCHMARK(BM_BarMenuEntry)
    ->ArgNames({"scale", "highlighted", "arrow"})
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
