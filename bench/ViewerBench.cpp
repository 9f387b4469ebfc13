// Time to draw one view of a page in the viewer: an A4 page at 300 dpi shown
// whole in a 900 x 700 view, 1-bit anti-aliased and colour, and a view at the
// largest zoom (the cost follows the view, not the zoom), grey shown whole and
// colour at its own scale. Beside them the floor:
// Qt's own smooth scaling of the same colour page to the same size. Qt scales
// on threads of its own, so every case counts the CPU time of the whole process.
#include <benchmark/benchmark.h>

#include <QImage>

#include "imaging/Page.h"
#include "imaging/viewer/ViewRenderer.h"

using namespace dokarscan::imaging;

namespace {

void renderView(benchmark::State& state, PixelFormat format, float zoom, bool antiAliased) {
    const Page page(2480, 3508, format, 300, 300);
    for (auto _ : state) {
        auto view = RenderViewRect(page, zoom, antiAliased, 0, 0, 900, 700);
        benchmark::DoNotOptimize(view.data());
    }
    state.SetItemsProcessed(state.iterations() * 900 * 700);
}

void BM_Floor_QtSmoothScaleColour(benchmark::State& state) {
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    const int w = static_cast<int>(2480 * 0.199), h = static_cast<int>(3508 * 0.199);
    for (auto _ : state) {
        QImage view = page.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(view.constBits());
    }
}

}  // namespace

BENCHMARK(BM_Floor_QtSmoothScaleColour)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderView, bw_whole_page_smoothed, PixelFormat::Bw1, 19.9f, true)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(renderView, bw_whole_page_plain, PixelFormat::Bw1, 19.9f, false)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(renderView, colour_whole_page, PixelFormat::Rgb24, 19.9f, false)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderView, grey_whole_page, PixelFormat::Grey8, 19.9f, false)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(renderView, colour_own_scale, PixelFormat::Rgb24, 100.0f, false)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(renderView, bw_largest_zoom, PixelFormat::Bw1, 1000.0f, false)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
