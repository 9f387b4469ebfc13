#include "imaging/BarcodeReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "imaging/BarcodeRuns.h"
#include "imaging/Code128Decoder.h"
#include "imaging/Code39Decoder.h"

namespace dokarscan::imaging {
namespace {

constexpr double kQuietZoneInches = 0.05;
constexpr double kMinWidthInches = 0.3;
constexpr int kMaxLines = 100;
constexpr int kEdgeHalfLines = 2;  // sub-pixel edges from the average of five lines
constexpr int kEdgeLines = 12;

// Working storage of one scan line, kept per thread so that no line allocates.
struct LineBuffers {
    RunArray bars{};
    RunArray spaces{};
    WideFlags wide;
    std::vector<double> edges;
};

LineBuffers& buffers() {
    static thread_local LineBuffers lines;
    return lines;
}

// Code 128, then Code 39 (the two ways of telling wide from narrow, then the
// three widest of each character), on the runs as they stand.
bool decodeLine(LineBuffers& line, int r, TBarcodeStringResult& result, bool forwards) {
    if (r > 0 && r % 3 == 0) {
        if (auto text = ReadCode128(line.bars, line.spaces, r)) {
            result = {std::move(*text), kKindCode128};
            return true;
        }
    }
    if (r > 0 && (r + 1) % 5 == 0) {
        MarkWideElements39(line.bars, line.spaces, r, line.wide);
        auto text = DecodeCode39(line.wide, r, forwards);
        if (!text) {
            ClassifyWideNarrow(line.bars, line.spaces, r, 0, line.wide);
            text = DecodeCode39(line.wide, r, forwards);
        }
        if (!text && MarkThreeWidest39(line.bars, line.spaces, r, line.wide))
            text = DecodeCode39(line.wide, r, forwards);
        if (!text && ClassifyWideNarrowGroups(line.bars, line.spaces, r, line.wide))
            text = DecodeCode39(line.wide, r, forwards);
        if (text) {
            result = {std::move(*text), kKindCode39};
            return true;
        }
    }
    return false;
}

// Second way, for the symbols the run lengths miss (modules of less than about
// two and a half pixels, ink spread, skew): the same lines as sub-pixel edges,
// Code 128 decoded by its module lattice.
bool decodeEdges(const std::vector<double>& edges, TBarcodeStringResult& result, bool backwards) {
    if (auto text = DecodeCode128Lattice(edges, backwards)) {
        result = {std::move(*text), kKindCode128};
        return true;
    }
    return false;
}

template <typename Runs, typename Edges>
bool readLines(int lines, Runs runs, Edges edgesOf, bool& reversed, TBarcodeStringResult& result) {
    LineBuffers& line = buffers();
    for (int k = 1; k < lines; ++k) {
        reversed = false;
        int r = runs(k, line);
        if (decodeLine(line, r, result, true)) return true;
        reversed = true;
        ReverseRuns(line.bars, r);
        ReverseRuns(line.spaces, r);
        if (decodeLine(line, r, result, false)) return true;
    }
    // The lines of a symbol differ only by noise: a dozen spread over the region
    // do, and a large region of text that reads nothing costs no more.
    const int step = std::max(1, (lines - 1) / kEdgeLines);
    for (int k = 1; k < lines; k += step) {
        edgesOf(k, line.edges);
        for (bool backwards : {false, true}) {
            reversed = backwards;
            if (decodeEdges(line.edges, result, backwards)) return true;
        }
    }
    reversed = false;
    return false;
}

}  // namespace

bool IsAcceptableBarcodeText(std::string_view text) {
    return !text.empty() && text.find_first_of("?%$/\\:*\"<>|") == std::string_view::npos;
}

bool IsDuplicateBarcode(const TQtxBarcodeinf& info, std::string_view text, int count, const BarcodeRect& region,
                        double dpi) {
    const int h = static_cast<int>(std::nearbyint(dpi)) / 2;
    count = std::min(count, info.Count);
    for (int i = 0; i < count; ++i) {
        const auto& other = info.Rects[static_cast<std::size_t>(i)];
        if (info.Texts[static_cast<std::size_t>(i)] == text && std::abs(other.left - region.left) <= h &&
            std::abs(other.top - region.top) <= h)
            return true;
    }
    return false;
}

bool ReadBarcodeHorizontal(const Page& page, const BarcodeRect& region, bool& reversed, TBarcodeStringResult& result) {
    reversed = false;
    const int lines = std::min((region.bottom - region.top - 6) / 5, kMaxLines);
    if (lines < 2) return false;
    return readLines(
        lines,
        [&](int k, LineBuffers& line) {
            return RowRunLengths(page, region.top + 5 * k + 1, region.left, region.right, line.bars, line.spaces);
        },
        [&](int k, std::vector<double>& edges) {
            RowEdges(page, region.top + 5 * k + 1, region.left, region.right, kEdgeHalfLines, edges);
        },
        reversed, result);
}

bool ReadBarcodeVertical(const Page& page, const BarcodeRect& region, bool& reversed, TBarcodeStringResult& result) {
    reversed = false;
    const int lines = std::min((region.right - region.left - 6) / 5, kMaxLines);
    if (lines < 2) return false;
    return readLines(
        lines,
        [&](int k, LineBuffers& line) {
            return ColumnRunLengths(page, region.right - 5 * k - 1, region.top, region.bottom, line.bars, line.spaces);
        },
        [&](int k, std::vector<double>& edges) {
            ColumnEdges(page, region.right - 5 * k - 1, region.top, region.bottom, kEdgeHalfLines, edges);
        },
        reversed, result);
}

int ReadPageBarcodes(const Page& page, TQtxBarcodeinf& info) {
    info.Count = 0;
    if (page.empty() || page.format() != PixelFormat::Bw1) return 0;

    TBarcodesFinder finder;
    finder.MinQuietZoneH = kQuietZoneInches;
    finder.MinQuietZoneV = kQuietZoneInches;
    const double dpi = page.dpiX();

    auto take = [&](const BarcodeRect& region, bool read, bool reversed, const TBarcodeStringResult& result,
                    int forwardAngle, int backwardAngle) {
        if (!read || !IsAcceptableBarcodeText(result.Text) ||
            IsDuplicateBarcode(info, result.Text, info.Count, region, dpi))
            return;
        info.add(result.Text, region, reversed ? backwardAngle : forwardAngle);
    };

    // The regions as found, then the stretches that a wide space split apart
    // taken together. A joined stretch can take in a region already read (and
    // text beside it, so that its corner lies further off): the same text from
    // a region it meets is no new entry.
    auto readAll = [&](auto read, int forwardAngle, int backwardAngle) {
        const int before = info.Count;
        for (const auto& region : finder.Rects()) {
            if (info.full()) return;
            bool reversed = false;
            TBarcodeStringResult result;
            bool ok = read(page, region, reversed, result);
            take(region, ok, reversed, result, forwardAngle, backwardAngle);
        }
        for (const auto& region : finder.JoinedRects()) {
            if (info.full()) return;
            bool reversed = false;
            TBarcodeStringResult result;
            if (!read(page, region, reversed, result)) continue;
            bool known = false;
            for (int i = before; i < info.Count && !known; ++i) {
                const auto& other = info.Rects[static_cast<std::size_t>(i)];
                known = info.Texts[static_cast<std::size_t>(i)] == result.Text && other.left < region.right &&
                        region.left < other.right && other.top < region.bottom && region.top < other.bottom;
            }
            if (!known) take(region, true, reversed, result, forwardAngle, backwardAngle);
        }
    };
    finder.FindHorizontal(page, kMinWidthInches);
    readAll(ReadBarcodeHorizontal, 0, 180);
    finder.FindVertical(page, kMinWidthInches);
    readAll(ReadBarcodeVertical, 270, 90);
    return info.Count;
}

}  // namespace dokarscan::imaging
