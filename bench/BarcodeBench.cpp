// barcode_bench FILE|FOLDER...
//
// Reads every TIFF and PNG page given (folders are searched recursively) and
// prints one line per file: FILE, the reading time in milliseconds (decoding
// of the image file not included), the texts read as TEXT@ANGLE separated by
// ";". Built with ZXing-cpp, it also reads each page with that library (Code 39
// and Code 128, no downscaling) and adds its time, its texts and the ratio of
// the two times. A NAME.txt beside a page lists the texts it carries (one
// TEXT@ANGLE a line); a page without one must read nothing. The summary line
// counts the barcodes read, misreads (a text the page does not carry) and
// false reads (any text on a page that carries none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/BarcodeReader.h"
#include "imaging/GraphicFormats.h"
#include "imaging/Page.h"

#ifdef DOKARSCAN_BENCH_WITH_ZXING
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

namespace fs = std::filesystem;
using namespace dokarscan::imaging;

namespace {

struct Tally {
    int pages = 0;
    int expected = 0;
    int read = 0;
    int misreads = 0;
    int falseReads = 0;
    int wrongAngles = 0;
    double ms = 0;
};

Page loadPage(const fs::path& file) {
    auto graphic = LoadGraphicFile(file);
    return static_cast<const Page&>(*graphic);
}

bool isPageFile(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".tif" || ext == ".tiff" || ext == ".png";
}

std::vector<std::string> expectedTexts(const fs::path& page) {
    std::vector<std::string> lines;
    std::ifstream in(fs::path(page).replace_extension(".txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// ZXing gives set A control characters as they are; the reader gives their names.
std::string withControlNames(const std::string& text) {
    static const char* const kNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                         "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                         "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    std::string out;
    for (unsigned char c : text) {
        if (c < 32)
            out += kNames[c];
        else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string textOf(const std::string& entry) { return entry.substr(0, entry.rfind('@')); }

// Scores the texts read on one page against what it carries.
void score(Tally& tally, const std::vector<std::string>& expected, const std::vector<std::string>& read,
           bool withAngles) {
    ++tally.pages;
    tally.expected += static_cast<int>(expected.size());
    std::vector<std::string> left = expected;
    for (const auto& entry : read) {
        auto it =
            std::find_if(left.begin(), left.end(), [&](const std::string& e) { return textOf(e) == textOf(entry); });
        if (it != left.end()) {
            ++tally.read;
            if (withAngles && *it != entry) ++tally.wrongAngles;
            left.erase(it);
        } else if (expected.empty()) {
            ++tally.falseReads;
        } else {
            ++tally.misreads;
        }
    }
}

template <typename Read>
double fastestMs(int repeat, Read read) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto start = std::chrono::steady_clock::now();
        read();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ";") + s;
    return out;
}

void printSummary(const char* who, const Tally& t) {
    std::printf(
        "%s: pages %d, barcodes %d, read %d (%.1f%%), misreads %d, false reads %d, %.1f ms in all, %.2f ms a page", who,
        t.pages, t.expected, t.read, t.expected ? 100.0 * t.read / t.expected : 0.0, t.misreads, t.falseReads, t.ms,
        t.pages ? t.ms / t.pages : 0.0);
    if (std::string(who) == "dokarscan") std::printf(", wrong directions %d", t.wrongAngles);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--repeat=", 0) == 0) {
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (fs::is_directory(arg)) {
            for (const auto& e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file() && isPageFile(e.path())) files.push_back(e.path());
        } else if (fs::is_regular_file(arg)) {
            files.emplace_back(arg);
        } else {
            std::fprintf(stderr, "barcode_bench: %s is neither a file nor a folder\n", arg.c_str());
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: barcode_bench [--repeat=N] FILE|FOLDER...\n");
        return 2;
    }
    std::sort(files.begin(), files.end());

    Tally ours;
#ifdef DOKARSCAN_BENCH_WITH_ZXING
    Tally theirs;
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::Code128)
                           .setTryHarder(true)
                           .setTryRotate(true)
                           .setTryDownscale(false);
#endif
    for (const auto& file : files) {
        Page page;
        try {
            page = loadPage(file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "barcode_bench: %s: %s\n", file.c_str(), e.what());
            continue;
        }
        if (page.format() != PixelFormat::Bw1) {
            std::fprintf(stderr, "barcode_bench: %s is not a black-and-white page; skipped\n", file.c_str());
            continue;
        }
        const auto expected = expectedTexts(file);

        TQtxBarcodeinf info;
        double ms = fastestMs(repeat, [&] { ReadPageBarcodes(page, info); });
        std::vector<std::string> read;
        for (int i = 0; i < info.Count; ++i)
            read.push_back(info.Texts[static_cast<std::size_t>(i)] + "@" +
                           std::to_string(info.Angles[static_cast<std::size_t>(i)]));
        ours.ms += ms;
        score(ours, expected, read, true);
        std::printf("%s\t%.2f\t%s", file.c_str(), ms, joined(read).c_str());

#ifdef DOKARSCAN_BENCH_WITH_ZXING
        // ZXing takes grey bytes; the conversion is not timed.
        std::vector<std::uint8_t> lum(static_cast<std::size_t>(page.width()) * static_cast<std::size_t>(page.height()));
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                lum[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width()) +
                    static_cast<std::size_t>(x)] = page.isBlack(x, y) ? 0 : 255;
        ZXing::ImageView view(lum.data(), page.width(), page.height(), ZXing::ImageFormat::Lum);
        ZXing::Results results;
        double zms = fastestMs(repeat, [&] { results = ZXing::ReadBarcodes(view, hints); });
        std::vector<std::string> zread;
        for (const auto& r : results)
            zread.push_back(withControlNames(r.text()) + "@" + std::to_string(r.orientation()));
        theirs.ms += zms;
        score(theirs, expected, zread, false);
        std::printf("\t%.2f\t%s\t%.3f", zms, joined(zread).c_str(), zms > 0 ? ms / zms : 0.0);
#endif
        std::printf("\n");
        std::fflush(stdout);
    }
    printSummary("dokarscan", ours);
#ifdef DOKARSCAN_BENCH_WITH_ZXING
    printSummary("zxing-cpp", theirs);
    std::printf("time ratio dokarscan/zxing-cpp: %.3f\n", theirs.ms > 0 ? ours.ms / theirs.ms : 0.0);
#endif
    return 0;
}
