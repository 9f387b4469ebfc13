// Time to write and read an A4 page file at 300 dpi the way the scan pipeline
// does (1-bit CCITT Group 4, grey JPEG), and of the page utilities it calls;
// and to read a 600-dpi A4 JPEG page for a thumbnail (at 36 dpi), whole as the
// viewer reads it (probe and read) and at reduced size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <sstream>

#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PixelAccess.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"

using namespace dokarscan::imaging;

namespace {

// Text-like black specks, the same for every run.
void addSpecks(Page& page, int count) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pos(0, page.width() * page.height() - 1);
    PixelColourSetter setter(page);
    for (int i = 0; i < count; ++i) {
        int p = pos(rng);
        setter.set(p % page.width(), p / page.width(), {0, 0, 0});
    }
}

// A4 at 300 dpi with specks on white.
Page a4(PixelFormat format) {
    Page page(2480, 3508, format, 300, 300);
    addSpecks(page, 200000);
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

void rotateQuarter(benchmark::State& state, PixelFormat format, int angle) {
    Page page = a4(format);
    for (auto _ : state) RotateImage(page, angle);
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

// A4 at 600 dpi as a JPEG file: a light gradient with text-like specks.
std::string a4JpegAt600(PixelFormat format) {
    Page page(4960, 7016, format, 600, 600);
    const std::size_t rowBytes = static_cast<std::size_t>(page.width()) * (format == PixelFormat::Rgb24 ? 3 : 1);
    for (int y = 0; y < page.height(); ++y) std::memset(page.row(y), 200 + y * 55 / page.height(), rowBytes);
    addSpecks(page, 800000);
    TJpegGraphic jpeg;
    jpeg.Assign(page);
    std::ostringstream out(std::ios::binary);
    jpeg.SaveToStream(out);
    return out.str();
}

void thumbnailPage(benchmark::State& state, PixelFormat format, bool reduced) {
    const std::string bytes = a4JpegAt600(format);
    for (auto _ : state) {
        std::istringstream in(bytes, std::ios::binary);
        std::unique_ptr<FileGraphic> page =
            reduced ? LoadGraphicReduced(in, "p.jpg", 1, {146, 246}) : LoadGraphic(in, "p.jpg", 1);
        SetImageDpi(*page, 36, false);
        benchmark::DoNotOptimize(page->data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(thumbnailPage, grey_jpeg_600_whole, PixelFormat::Grey8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(thumbnailPage, grey_jpeg_600_reduced, PixelFormat::Grey8, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(thumbnailPage, colour_jpeg_600_whole, PixelFormat::Rgb24, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(thumbnailPage, colour_jpeg_600_reduced, PixelFormat::Rgb24, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffG4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffGreyJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rotateQuarter, bw_90, PixelFormat::Bw1, 90)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rotateQuarter, grey_90, PixelFormat::Grey8, 90)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rotateQuarter, grey_180, PixelFormat::Grey8, 180)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rotateQuarter, colour_270, PixelFormat::Rgb24, 270)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateSmallAngle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
