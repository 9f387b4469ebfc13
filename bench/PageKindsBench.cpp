// Peak memory and time of a thumbnail and of a view (held within the viewer's
// bound, drawn at fit) of the largest pages of each kind: tiled Group 4 at
// 46000x46000, a 60000x40000 Group 4 page, planar 8-bit, 16-bit grey and
// 16-bit colour TIFF pages, 1-bit and colour PNG pages and the 183-byte
// run-length bitmap that states 8234x64539. Counters: thumb_MiB, view_MiB
// (-1 when the road refuses the page); the time is one thumbnail's. And the
// strip's click on thirty pages over its memory budget.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "imaging/viewer/ViewRenderer.h"
#include "imaging/viewer/ViewerDocument.h"
#include "workspace/widgets/PageStripModel.h"

using namespace dokarscan::imaging;
namespace fs = std::filesystem;

namespace {

// One sample of a page with lines of "text" on white.
std::uint8_t ink(int x, int y) {
    // Returns dark (40) only where three patterns meet: the first 2 of every 5 bands of 12 rows,
    // the first 5 of every 7 columns of 9 pixels, and a hash below 60 out of 97. Everywhere else
    // it returns light (230). For example (0,0) gives 0<2, 0<5 and 0<60, so 40.
    return (y / 12) % 5 < 2 && (x / 9) % 7 < 5 && ((x * 7 + y * 13) % 97) < 60 ? 40 : 230;
}

// Describes a generated TIFF page: planesApart stores each sample in its own plane, and tiled
// picks 512x512 tiles instead of strips of 64 rows.
struct TiffKind {
    int width, height, bits, samples;
    bool planesApart, tiled;
    std::uint16_t compression, photometric;
};

// Writes the page one band at a time, so only one strip's or tile's pixels are held in the buffer.
// Throws if the file cannot be opened or any band fails to encode.
fs::path tiffPage(const std::string& name, const TiffKind& k) {
    const fs::path file = dokarscan::bench::scratch() / name;
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif) throw std::runtime_error("TIFFOpen");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, k.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, k.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, k.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, k.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, k.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, k.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, k.planesApart ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // A strip spans the full page width and 64 rows; a tile is 512 by 512.
    const int bandWidth = k.tiled ? 512 : k.width, bandHeight = k.tiled ? 512 : 64;
    if (k.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, bandWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, bandHeight);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bandHeight);
    }
    // With separate planes, each sample gets its own pass over the bands with one sample per
    // pixel. Contiguous pages take one pass with all samples interleaved.
    const int planes = k.planesApart ? k.samples : 1, perPixel = k.planesApart ? 1 : k.samples;
    // Bytes per band row, rounded up to whole bytes: 60000 pixels at 1 bit give 7500, and 8400
    // pixels of three 16-bit samples give 50400.
    const std::size_t rowBytes = (static_cast<std::size_t>(bandWidth) * perPixel * k.bits + 7) / 8;
    std::vector<std::uint8_t> band(rowBytes * static_cast<std::size_t>(bandHeight));
    // Band number counted across all planes. For the planar 8400 page, plane 1 starts at strip
    // 132, since each plane has ceil(8400/64) = 132 strips.
    std::uint32_t index = 0;
    for (int p = 0; p < planes; ++p)
        for (int top = 0; top < k.height; top += bandHeight)
            for (int left = 0; left < k.width; left += bandWidth, ++index) {
                // Cleared for each band so that the bits OR-ed in by the 1-bit case, and the
                // padding past the page edge, start at 0.
                std::fill(band.begin(), band.end(), 0);
                // Stops at the page's bottom and right edges, which leaves the rest of an edge
                // band at zero.
                for (int r = 0; r < bandHeight && top + r < k.height; ++r) {
                    std::uint8_t* row = band.data() + rowBytes * static_cast<std::size_t>(r);
                    for (int c = 0; c < bandWidth && left + c < k.width; ++c) {
                        const std::uint8_t v = ink(left + c, top + r);
                        for (int s = 0; s < perPixel; ++s) {
                            const std::size_t i = static_cast<std::size_t>(c) * perPixel + s;
                            // At 1 bit, a dark sample sets its bit, most significant bit first;
                            // under MINISWHITE a set bit is black.
                            if (k.bits == 1)
                                row[i / 8] |= static_cast<std::uint8_t>((v < 128 ? 1 : 0) << (7 - i % 8));
                            else if (k.bits == 8)
                                row[i] = v;
                            else
                                row[2 * i] = 0, row[2 * i + 1] = v;  // little-endian, high byte v
                        }
                    }
                }
                // The real rows in this band: 64, except in the last strip, e.g. 8400 - 131*64 =
                // 16.
                const auto rows = static_cast<std::size_t>(std::min(bandHeight, k.height - top));
                // Tiles are written at full size with their edges padded, while strips are written
                // only as long as their real rows.
                const tmsize_t done =
                    k.tiled ? TIFFWriteEncodedTile(tif, index, band.data(), static_cast<tmsize_t>(band.size()))
                            : TIFFWriteEncodedStrip(tif, index, band.data(), static_cast<tmsize_t>(rowBytes * rows));
                if (done < 0) throw std::runtime_error("cannot write " + name);
            }
    // Closing the file finishes writing it before its path is returned.
    TIFFClose(tif);
    return file;
}

// Writes a PNG one row at a time, either 1-bit grey or 8-bit RGB, not interlaced.
fs::path pngPage(const std::string& name, int width, int height, bool colour) {
    const fs::path file = dokarscan::bench::scratch() / name;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + name);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), colour ? 8 : 1,
                 colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A 1-bit row packs 8 pixels per byte, e.g. 46000 pixels in 5750 bytes; an RGB row takes 3
    // bytes per pixel.
    std::vector<std::uint8_t> row(colour ? static_cast<std::size_t>(width) * 3
                                         : (static_cast<std::size_t>(width) + 7) / 8);
    for (int y = 0; y < height; ++y) {
        // Grey rows start all white (bits set) and each dark sample clears its bit. Colour rows
        // start at 0 and every pixel is then written.
        std::fill(row.begin(), row.end(), colour ? 0 : 0xFF);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = ink(x, y);
            // A colour pixel takes red and green from ink and blue 255.
            if (colour)
                row[3 * static_cast<std::size_t>(x)] = v, row[3 * static_cast<std::size_t>(x) + 1] = v,
                        row[3 * static_cast<std::size_t>(x) + 2] = 255;
            else if (v < 128)
                row[static_cast<std::size_t>(x) / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return file;
}

// 183 bytes: a 4-bit run-length bitmap stating 8234x64539 whose data ends at once.
fs::path rleBitmap() {
    const fs::path file = dokarscan::bench::scratch() / "rle4.bmp";
    // Returns the n low bytes of v, least significant first: le(40, 4) gives 28 00 00 00 in hex.
    const auto le = [](std::uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
        return b;
    };
    std::string palette;
    // Sixteen palette entries, each repeating the byte i*0x11 in its three colour bytes; i=2 gives
    // 22 22 22 00.
    for (std::uint32_t i = 0; i < 16; ++i) palette += le(i * 0x111111, 4);
    // 65 bytes of run data, built with an explicit length so the embedded zero bytes are kept.
    const std::string data = std::string("\x04\x12\0\x01", 4) + std::string(61, '\0');
    // Fields follow the 40-byte BMP info header: size, width, height, 1 plane, 4 bits per pixel,
    // compression 2, data size, two resolution fields, 16 colours used, 0 important.
    const std::string info = le(40, 4) + le(8234, 4) + le(64539, 4) + le(1, 2) + le(4, 2) + le(2, 4) +
                             le(static_cast<std::uint32_t>(data.size()), 4) + le(7874, 4) + le(7874, 4) + le(16, 4) +
                             le(0, 4);
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the 64-byte
    // palette, i.e. at byte 118.
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
    // The file size field is 118 + 65 = 183, the number of bytes written.
    const std::string bytes = "BM" + le(offset + static_cast<std::uint32_t>(data.size()), 4) + le(0, 4) +
                              le(offset, 4) + info + palette + data;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// Builds the page once and times only the thumbnail in the loop; an exception skips the run with
// its message. It then records peak memory for one thumbnail and for one view fitted to 900x700,
// plus the file size.
void thumbnailAndView(benchmark::State& state, const std::function<fs::path()>& make) {
    const fs::path file = make();
    const auto thumbnail = [&] { dokarscan::workspace::PageStripModel::thumbnailOf(file.string()); };
    const auto view = [&] {
        ViewerDocument doc;
        doc.LoadPageForView(file, 1);
        const FileGraphic::Whole whole = doc.PageInFile();
        // Zoom in percent that fits the whole page into 900x700. A 46000x46000 page gives
        // min(0.0196, 0.0152)*100 ≈ 1.52.
        const float zoom = 100.0f * std::min(900.0f / static_cast<float>(whole.size.width),
                                             700.0f / static_cast<float>(whole.size.height));
        // The picture is requested at scale zoom/100 and drawn into a 900x700 rectangle at the
        // origin.
        benchmark::DoNotOptimize(RenderPictureRect(
            doc.PictureFor(0, 0, whole.size.width, whole.size.height, zoom / 100), zoom, false, 0, 0, 900, 700));
    };
    for (auto _ : state) {
        try {
            thumbnail();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    dokarscan::bench::printPeak(state, thumbnail, {}, "thumb_MiB");
    dokarscan::bench::printPeak(state, view, {}, "view_MiB");
    std::error_code ec;
    // The error_code overload keeps a file_size failure from throwing.
    state.counters["file_KiB"] = static_cast<double>(fs::file_size(file, ec)) / 1024.0;
}

// Thirty pages over the strip's memory budget clicked at once: the strip's
// wall time beside the same thumbnails read one by one.
void hugeStrip(benchmark::State& state) {
    // One 12000x12000 tiled Group 4 page, copied 30 times under distinct names.
    const fs::path page =
        tiffPage("huge_strip.tif", {12000, 12000, 1, 1, false, true, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE});
    std::vector<std::string> files;
    for (int i = 0; i < 30; ++i) {
        const fs::path copy = dokarscan::bench::scratch() / ("huge_strip_" + std::to_string(i) + ".tif");
        fs::copy_file(page, copy, fs::copy_options::overwrite_existing);
        files.push_back(copy.string());
    }
    // The one-by-one time is taken once, with a steady clock, outside the benchmark loop.
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) dokarscan::workspace::PageStripModel::thumbnailOf(file);
    const double oneByOne = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dokarscan::workspace::PageStripModel model;
    for (auto _ : state)
        if (!model.setPages(files).empty()) state.SkipWithError("a page cannot be shown");
    state.counters["one_by_one_s"] = oneByOne;
}

}  // namespace

// A single iteration timed in wall time, so it can be compared with one_by_one_s.
BENCHMARK(hugeStrip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The lambda runs inside thumbnailAndView, so each page file is written when its benchmark runs,
// not when it is registered.
#define PAGE_KIND(name, ...) \
    BENCHMARK_CAPTURE(thumbnailAndView, name, [] { return __VA_ARGS__; })->Unit(benchmark::kMillisecond)->Iterations(1)

// 90x90 = 8100 tiles of 512; the last column and row of tiles hold 432 real pixels.
PAGE_KIND(g4_tiled_46000,
          tiffPage("g4_tiled.tif", {46000, 46000, 1, 1, false, true, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}));
// 625 strips of 64 rows, each row 7500 bytes.
PAGE_KIND(g4_strips_60000x40000,
          tiffPage("g4_60000.tif", {60000, 40000, 1, 1, false, false, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}));
PAGE_KIND(rgb_planar_8400,
          tiffPage("rgb_planar.tif", {8400, 8400, 8, 3, true, false, COMPRESSION_LZW, PHOTOMETRIC_RGB}));
// 32x32 = 1024 tiles; the last column and row of tiles hold 128 real pixels.
PAGE_KIND(grey_tiled_16000,
          tiffPage("grey_tiled.tif", {16000, 16000, 8, 1, false, true, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK}));
PAGE_KIND(grey16_8400,
          tiffPage("grey16.tif", {8400, 8400, 16, 1, false, false, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK}));
PAGE_KIND(rgb16_8400, tiffPage("rgb16.tif", {8400, 8400, 16, 3, false, false, COMPRESSION_LZW, PHOTOMETRIC_RGB}));
PAGE_KIND(png_bw_46000, pngPage("bw.png", 46000, 46000, false));
PAGE_KIND(png_rgb_8400, pngPage("rgb.png", 8400, 8400, true));
PAGE_KIND(bmp_rle4_8234x64539, rleBitmap());
