// Time to write and read an A4 page file at 300 dpi the way the scan pipeline
// does (1-bit CCITT Group 4, grey JPEG), and of the page utilities it calls.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "imaging/ImageUtilities.h"
#include "imaging/PixelAccess.h"
#include "imaging/TTiffGraphic.h"

using namespace dokarscan::imaging;

namespace {

// A4 at 300 dpi with text-like black specks on white.
Page a4(PixelFormat format) {
    Page page(2480, 3508, format, 300, 300);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pos(0, 2480 * 3508 - 1);
    PixelColourSetter setter(page);
    for (int i = 0; i < 200000; ++i) {
        int p = pos(rng);
        setter.set(p % 2480, p / 2480, {0, 0, 0});
    }
    return page;
}

void writeRead(benchmark::State& state, PixelFormat format, TTiffCompression compression) {
    TTiffGraphic g;
    g.Assign(a4(format));
    g.SetCompression(compression);
    g.JpegQuality = 50;
    for (auto _ : state) {
        std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
        g.SaveToStream(io);
        io.seekg(0);
        TTiffGraphic back;
        back.LoadPageFromStream(io, 1);
        benchmark::DoNotOptimize(back.data());
    }
}

void BM_TiffG4(benchmark::State& s) { writeRead(s, PixelFormat::Bw1, TTiffCompression::tcCcittG4); }
void BM_TiffGreyJpeg(benchmark::State& s) { writeRead(s, PixelFormat::Grey8, TTiffCompression::tcJpeg); }

void BM_RotateQuarter(benchmark::State& state) {
    Page page = a4(PixelFormat::Bw1);
    for (auto _ : state) RotateImage(page, 90);
}

void BM_RotateSmallAngle(benchmark::State& state) {
    const Page page = a4(PixelFormat::Grey8);
    for (auto _ : state) {
        Page copy = page;
        RotateImage(copy, 1.5);
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_HalveGrey(benchmark::State& state) {
    const Page page = a4(PixelFormat::Grey8);
    for (auto _ : state) {
        Page copy = page;
        SetImageDpi(copy, 150, true);
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(BM_TiffG4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffGreyJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateSmallAngle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
