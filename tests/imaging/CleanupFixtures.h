#pragma once

// Synthetic black-and-white pages for the clean-up and measurement tests: text-like
// lines at a known slant, margins, rules, boxes, dots and frame corners.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "PagePatterns.h"
#include "imaging/Page.h"

namespace dokarscan::test {

using imaging::Page;
using imaging::PixelFormat;

inline void fillRect(Page& page, int left, int top, int right, int bottom, bool black = true) {
    for (int y = std::max(0, top); y < std::min(page.height(), bottom); ++y)
        for (int x = std::max(0, left); x < std::min(page.width(), right); ++x) page.setBlack(x, y, black);
}

// A solid disc of the given diameter in pixels centred on pixel (cx, cy).
inline void fillDisc(Page& page, int cx, int cy, double diameter) {
    const double r = diameter / 2.0;
    const int reach = static_cast<int>(std::ceil(r)) + 1;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
            if (x >= 0 && y >= 0 && x < page.width() && y < page.height() &&
                (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                page.setBlack(x, y, true);
}

inline long long blackCount(const Page& page) {
    long long n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) n += page.isBlack(x, y);
    return n;
}

inline long long blackCountIn(const Page& page, int left, int top, int right, int bottom) {
    long long n = 0;
    for (int y = std::max(0, top); y < std::min(page.height(), bottom); ++y)
        for (int x = std::max(0, left); x < std::min(page.width(), right); ++x) n += page.isBlack(x, y);
    return n;
}

// The page with rows and columns exchanged.
inline Page transposed(const Page& page) {
    Page out(page.height(), page.width(), PixelFormat::Bw1, page.dpiY(), page.dpiX());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.isBlack(x, y)) out.setBlack(y, x, true);
    return out;
}

// A page of text-like lines (words of character cells with strokes) whose lines rise to
// the right by `degrees` (rows counted downwards): each pixel is looked up in the level
// page the text was laid out on, so the slant comes from geometry, not from a rotation
// of pixels. Margins of about 8 % stay white.
inline Page makeTextPage(int width, int height, int dpi, double degrees, unsigned seed = 7) {
    Page page(width, height, PixelFormat::Bw1, dpi, dpi);
    const double scale = dpi / 300.0;
    const int lineHeight = std::max(8, static_cast<int>(std::lround(50 * scale)));
    const int glyphHeight = std::max(5, static_cast<int>(std::lround(28 * scale)));
    const int cell = std::max(4, static_cast<int>(std::lround(22 * scale)));
    const int stroke = std::max(1, static_cast<int>(std::lround(4 * scale)));
    const int marginX = width / 12, marginY = height / 12;

    // Level layout: per line, per character cell, a pattern of strokes (bit mask).
    struct Line {
        int top;
        std::vector<std::uint8_t> cells;  // 0 = space
    };
    std::mt19937 rng(seed);
    std::vector<Line> lines;
    const int cellsPerLine = std::max(1, (width - 2 * marginX) / cell);
    for (int top = marginY; top + lineHeight < height - marginY; top += lineHeight) {
        Line line{top, {}};
        int left = cellsPerLine;
        if (std::uniform_int_distribution<int>(0, 5)(rng) == 0) left = cellsPerLine / 3;  // short last lines
        while (static_cast<int>(line.cells.size()) < left) {
            const int word = std::uniform_int_distribution<int>(2, 9)(rng);
            for (int i = 0; i < word && static_cast<int>(line.cells.size()) < left; ++i)
                line.cells.push_back(static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 31)(rng)));
            line.cells.push_back(0);
        }
        lines.push_back(std::move(line));
    }
    auto blackAtLevel = [&](double xl, double yl) {
        if (yl < marginY || xl < marginX) return false;
        const int li = static_cast<int>((yl - marginY) / lineHeight);
        if (li < 0 || li >= static_cast<int>(lines.size())) return false;
        const double inLineY = yl - lines[static_cast<std::size_t>(li)].top;
        if (inLineY >= glyphHeight) return false;
        const int ci = static_cast<int>((xl - marginX) / cell);
        const auto& cells = lines[static_cast<std::size_t>(li)].cells;
        if (ci < 0 || ci >= static_cast<int>(cells.size()) || cells[static_cast<std::size_t>(ci)] == 0) return false;
        const std::uint8_t pattern = cells[static_cast<std::size_t>(ci)];
        const double cx = xl - marginX - ci * cell;  // inside the cell
        const int glyphWidth = cell - std::max(2, cell / 5);
        if (cx >= glyphWidth) return false;
        // Strokes: left stem, right stem, middle stem, top bar, bottom bar.
        if ((pattern & 1) && cx < stroke) return true;
        if ((pattern & 2) && cx >= glyphWidth - stroke) return true;
        if ((pattern & 4) && std::fabs(cx - glyphWidth / 2.0) < stroke / 2.0 + 0.5) return true;
        if ((pattern & 8) && inLineY < stroke) return true;
        if ((pattern & 16) && inLineY >= glyphHeight - stroke) return true;
        return false;
    };
    // Levelling turns the slanted page by +degrees clockwise; map each pixel that way.
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = width / 2.0, cy = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (blackAtLevel(c * dx - s * dy + cx, s * dx + c * dy + cy)) page.setBlack(x, y, true);
        }
    return page;
}

}  // namespace dokarscan::test
