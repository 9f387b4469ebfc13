// Time to show page files the way the operator meets them, each beside a floor
// measured in the same run: a document of 30 A4 300-dpi JPEG-compressed TIFF
// pages (its thumbnails and its first page) beside the same pages as .jpg
// files; a one-strip 10000x7000 JPEG TIFF page read whole and for its
// thumbnail beside libtiff's own decode of its strip; thumbnails of a
// 46000x46000 Group 4 page and of an 8-dpi page beside libtiff's decode of
// their rows, with the peak memory of one thumbnail (a child process's); the
// peak memory of showing the 46000x46000 page in the viewer at fit and at 100 %.
// Counters: floor_ms, x_floor (time / floor) and, where printed, peak_MiB.
// The document's counters also give the coded size of one page in each form
// (tif_KiB, jpg_KiB and, for colour, rgb_jpg_KiB) and, for colour, a second
// floor: the same pages as .jpg files coded as the TIFF codes them (three
// full-size components, no colour transform), so time per coded byte compares.
// The strip's click (setPages) is timed by the wall clock on every core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "BenchSupport.h"
#include "imaging/GraphicFormats.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "workspace/widgets/PageStripModel.h"

using namespace dokarscan::imaging;
using dokarscan::bench::printPeak;
using dokarscan::bench::scratch;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Grey level of a page with a light gradient, lines of "text" and specks.
std::uint8_t shade(int x, int y, int height) {
    const bool line = (y / 12) % 5 < 2 && (x / 9) % 7 < 5 && ((x * 7 + y * 13) % 97) < 60;
    return static_cast<std::uint8_t>(line ? 40 : 200 + y * 50 / height);
}

// A4 at 300 dpi, grey or colour.
Page a4Page(PixelFormat format) {
    Page page(2480, 3508, format, 300, 300);
    const int channels = format == PixelFormat::Rgb24 ? 3 : 1;
    for (int y = 0; y < page.height(); ++y) {
        std::uint8_t* row = page.row(y);
        for (int x = 0; x < page.width(); ++x)
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] = static_cast<std::uint8_t>(shade(x, y, page.height()) - c * 20);
    }
    return page;
}

constexpr int kQuality = 30;
constexpr int kDocumentPages = 30;

enum class Coding { Tiff, Jpg, RgbJpg };

// A colour page as a .jpg coded the way the TIFF writer codes its strips: the
// three components full size, no colour transform, the same quality.
std::string rgbJpeg(const Page& page) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(page.width());
    cinfo.image_height = static_cast<JDIMENSION>(page.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_RGB);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(page.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return bytes;
}

std::vector<std::string> document(PixelFormat format, Coding coding) {
    const Page page = a4Page(format);
    std::ostringstream out(std::ios::binary);
    const bool tiff = coding == Coding::Tiff;
    if (coding == Coding::RgbJpg) {
        out << rgbJpeg(page);
    } else if (tiff) {
        TTiffGraphic g;
        g.Assign(page);
        g.SetCompression(TTiffCompression::tcJpeg);
        g.JpegQuality = kQuality;
        g.SaveToStream(out);
    } else {
        TJpegGraphic g;
        g.Assign(page);
        g.Quality = kQuality;
        g.SaveToStream(out);
    }
    const std::string name =
        std::string(format == PixelFormat::Rgb24 ? "colour" : "grey") + (tiff                       ? ".tif"
                                                                         : coding == Coding::RgbJpg ? "_rgb.jpg"
                                                                                                    : ".jpg");
    std::vector<std::string> files;
    for (int i = 1; i <= kDocumentPages; ++i) {
        const fs::path file = scratch() / (std::to_string(i) + "_" + name);
        writeFile(file, out.str());
        files.push_back(file.string());
    }
    return files;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs of the floor.
double floorSeconds(const std::function<void()>& floor, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) best = std::min(best, secondsOf(floor));
    return best;
}

// Times the loop and reports it beside the floor.
void measure(benchmark::State& state, const std::function<void()>& work, double floor) {
    double total = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        total += secondsOf(work);
        ++runs;
    }
    state.counters["floor_ms"] = floor * 1000;
    state.counters["x_floor"] = runs > 0 && floor > 0 ? total / static_cast<double>(runs) / floor : 0;
}

void clickDocument(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        benchmark::DoNotOptimize(dokarscan::workspace::PageStripModel::thumbnailOf(file));
    benchmark::DoNotOptimize(LoadGraphicFile(files.front(), 1)->data());
}

double kibOf(const std::string& file) { return static_cast<double>(fs::file_size(file)) / 1024.0; }

// Clicking a document: every thumbnail and the first page whole, beside the same pages as .jpg.
void documentClick(benchmark::State& state, PixelFormat format) {
    const std::vector<std::string> tiff = document(format, Coding::Tiff), jpg = document(format, Coding::Jpg);
    const bool colour = format == PixelFormat::Rgb24;
    const std::vector<std::string> rgbJpg = colour ? document(format, Coding::RgbJpg) : std::vector<std::string>{};
    const double floor = floorSeconds([&] { clickDocument(jpg); }, 2);
    measure(
        state, [&] { clickDocument(tiff); }, floor);
    state.counters["tif_KiB"] = kibOf(tiff.front());
    state.counters["jpg_KiB"] = kibOf(jpg.front());
    if (colour) {
        const double rgbFloor = floorSeconds([&] { clickDocument(rgbJpg); }, 2);
        state.counters["rgb_jpg_KiB"] = kibOf(rgbJpg.front());
        state.counters["rgb_floor_ms"] = rgbFloor * 1000;
        state.counters["x_rgb_floor"] = state.counters["x_floor"] * floor / rgbFloor;
    }
}

// The strip's click: setPages of the colour document, wall time on every core,
// beside the same call on the pages as .jpg.
void stripSetPages(benchmark::State& state) {
    const std::vector<std::string> tiff = document(PixelFormat::Rgb24, Coding::Tiff),
                                   jpg = document(PixelFormat::Rgb24, Coding::Jpg);
    dokarscan::workspace::PageStripModel model;
    const auto show = [&model](const std::vector<std::string>& files) {
        if (!model.setPages(files).empty()) throw std::runtime_error("a page of the document cannot be shown");
    };
    const double floor = floorSeconds([&] { show(jpg); }, 2);
    measure(
        state, [&] { show(tiff); }, floor);
}

struct TiffFile {
    TIFF* tif;
    explicit TiffFile(const fs::path& file, const char* mode) : tif(TIFFOpen(file.c_str(), mode)) {
        if (!tif) throw std::runtime_error("TIFFOpen " + file.string());
    }
    ~TiffFile() { TIFFClose(tif); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
};

// A colour page of 10000x7000 in one JPEG strip, as other programs write them (YCbCr, 2x2).
const fs::path& oneStripPage() {
    static const fs::path file = [] {
        const fs::path f = scratch() / "one_strip.tif";
        constexpr int kWidth = 10000, kHeight = 7000;
        TiffFile t(f, "w");
        TIFFSetField(t.tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(t.tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(t.tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t.tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t.tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(t.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t.tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        TIFFSetField(t.tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(t.tif, TIFFTAG_JPEGQUALITY, 75);
        TIFFSetField(t.tif, TIFFTAG_ROWSPERSTRIP, kHeight);
        TIFFSetField(t.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t.tif, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(t.tif, TIFFTAG_YRESOLUTION, 300.0);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] =
                        static_cast<std::uint8_t>(shade(x, y, kHeight) - c * 20);
            if (TIFFWriteScanline(t.tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
                throw std::runtime_error("TIFFWriteScanline");
        }
        return f;
    }();
    return file;
}

// libtiff's own decode of a page's strips (JPEG as RGB).
void libtiffStrips(const fs::path& file) {
    TiffFile t(file, "r");
    std::uint16_t compression = 0;
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_JPEG) TIFFSetField(t.tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFStripSize(t.tif)));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(t.tif); ++s)
        if (TIFFReadEncodedStrip(t.tif, s, buffer.data(), static_cast<tmsize_t>(buffer.size())) < 0)
            throw std::runtime_error("TIFFReadEncodedStrip");
    benchmark::DoNotOptimize(buffer.data());
}

void oneStripImport(benchmark::State& state) {
    const fs::path& file = oneStripPage();
    const double floor = floorSeconds([&] { libtiffStrips(file); }, 2);
    measure(
        state, [&] { benchmark::DoNotOptimize(LoadGraphicFile(file, 1)->data()); }, floor);
}

void oneStripThumbnail(benchmark::State& state) {
    const fs::path& file = oneStripPage();
    const double floor = floorSeconds([&] { libtiffStrips(file); }, 2);
    measure(
        state, [&] { dokarscan::workspace::PageStripModel::thumbnailOf(file.string()); }, floor);
}

// A mostly white 1-bit Group 4 page with a black line every 500 rows.
fs::path g4Page(const std::string& name, int width, int height, float dpi) {
    const fs::path f = scratch() / name;
    TiffFile t(f, "w");
    TIFFSetField(t.tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t.tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t.tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t.tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t.tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t.tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(t.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t.tif, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(t.tif, TIFFTAG_YRESOLUTION, dpi);
    std::vector<std::uint8_t> white(static_cast<std::size_t>(width + 7) / 8, 0), black(white.size(), 0xFF);
    for (int y = 0; y < height; ++y)
        if (TIFFWriteScanline(t.tif, (y % 500 == 250 ? black : white).data(), static_cast<std::uint32_t>(y), 0) < 0)
            throw std::runtime_error("TIFFWriteScanline");
    return f;
}

// libtiff's decode of every row of a page, one row buffer.
void libtiffRows(const fs::path& file) {
    TiffFile t(file, "r");
    std::uint32_t height = 0;
    TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t.tif)));
    for (std::uint32_t y = 0; y < height; ++y)
        if (TIFFReadScanline(t.tif, row.data(), y, 0) < 0) throw std::runtime_error("TIFFReadScanline");
    benchmark::DoNotOptimize(row.data());
}

void g4Thumbnail(benchmark::State& state, const fs::path& file) {
    const double floor = floorSeconds([&] { libtiffRows(file); }, 2);
    const auto thumbnail = [&] { dokarscan::workspace::PageStripModel::thumbnailOf(file.string()); };
    measure(state, thumbnail, floor);
    printPeak(state, thumbnail);
}

void hugeG4Thumbnail(benchmark::State& state) {
    static const fs::path file = g4Page("huge_g4.tif", 46000, 46000, 300);
    g4Thumbnail(state, file);
}

void lowDpiThumbnail(benchmark::State& state) {
    static const fs::path file = g4Page("eight_dpi.tif", 10000, 7000, 8);
    g4Thumbnail(state, file);
}

// The page shown in a 900 x 700 viewer at fit and, when `fullDetail`, then at
// 100 % in its middle; an empty path only opens the viewer. Runs in a child
// process of its own, which makes its own application.
void showInViewer(const fs::path& file, bool fullDetail) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "page_file_bench";
    char* argv[] = {name, nullptr};
    const QApplication app(argc, argv);
    TImageScrollBox viewer;
    viewer.resize(900, 700);
    viewer.SetZoomMode(TZoomMode::zmFullPage);
    viewer.show();
    if (!file.empty()) viewer.LoadPageFile(file, 1);
    if (viewer.viewport()->grab().isNull()) throw std::runtime_error("no view");
    if (!fullDetail) return;
    viewer.SetZoomPercent(100);
    viewer.SetScrollPositions(viewer.Geometry().horzMax / 2, viewer.Geometry().vertMax / 2);
    if (viewer.viewport()->grab().isNull()) throw std::runtime_error("no view");
}

// Peak memory of showing the 46000x46000 Group 4 page in the viewer, beside
// a viewer that shows nothing; the time is the child's whole run.
void hugeG4View(benchmark::State& state, bool fullDetail) {
    static const fs::path file = g4Page("huge_g4.tif", 46000, 46000, 300);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        printPeak(
            state, [&] { showInViewer(file, fullDetail); }, [] { showInViewer({}, false); });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK_CAPTURE(documentClick, grey_30_pages, PixelFormat::Grey8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(documentClick, colour_30_pages, PixelFormat::Rgb24)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(stripSetPages)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(oneStripImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(oneStripThumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(hugeG4Thumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(lowDpiThumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(hugeG4View, fit, false)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(hugeG4View, at_100_percent, true)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
