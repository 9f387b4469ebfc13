/*
 * Draws synthetic A4 1-bit pages, dense text, forms, tables, text round a dithered picture, bar
 * symbols or a checkerboard, turned about the page centre by a given angle. makeSkewedPage seeds
 * one mt19937 from the spec, optionally blackens the page round a slightly shifted sheet, then
 * hands a SlantedCanvas to one layout function and may add noise last. Every layout draws level
 * rectangles through the canvas, which fills the page pixels whose turned-back centres lie inside
 * them; TextSetter builds made-up glyphs from such rectangles. All draws come from the one
 * generator in a fixed order, so a spec always yields the same page, and skewedPageSet enumerates
 * the specs.
 */
#include "SkewedPageSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

namespace dokarscan::test {

using imaging::Page;
using imaging::PixelFormat;

namespace {

// Pixels x0 .. x1 - 1 of row y black or white (clipped to the page).
void fillRun(Page& page, int y, int x0, int x1, bool black) {
    // Out-of-range ends are clipped first, so a run lying wholly off the page, or an empty one,
    // draws nothing.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, page.width());
    if (y < 0 || y >= page.height() || x0 >= x1) return;
    // Pixels are packed most significant bit first; black clears a bit and white sets it.
    std::uint8_t* row = page.row(y);
    auto setBits = [&](int b, std::uint8_t mask) {
        row[b] = black ? static_cast<std::uint8_t>(row[b] & ~mask) : static_cast<std::uint8_t>(row[b] | mask);
    };
    // Run x0 = 3, x1 = 13: b0 = 0, b1 = 1, m0 = 0xFF >> 3 = 0x1F covers pixels 3 to 7, m1 = 0xFF
    // << 3 cut to 8 bits = 0xF8 covers pixels 8 to 12.
    const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    const auto m0 = static_cast<std::uint8_t>(0xFF >> (x0 & 7));
    const auto m1 = static_cast<std::uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
    // When the run starts and ends in one byte, only the bits under both masks are changed.
    if (b0 == b1) {
        setBits(b0, static_cast<std::uint8_t>(m0 & m1));
        return;
    }
    setBits(b0, m0);
    // Whole bytes between the end bytes are set in one call.
    if (b1 > b0 + 1) std::memset(row + b0 + 1, black ? 0x00 : 0xFF, static_cast<std::size_t>(b1 - b0 - 1));
    setBits(b1, m1);
}

// Draws level shapes onto a page slanted by `degrees`: a page pixel is inside a shape when
// its centre, turned back level about the page centre, is.
class SlantedCanvas {
public:
    // Stores the cosine and sine of the angle and the page centre, which every mapping below turns
    // about.
    SlantedCanvas(Page& page, double degrees) : page_(page) {
        const double a = degrees * std::numbers::pi / 180.0;
        c_ = std::cos(a);
        s_ = std::sin(a);
        cx_ = page.width() / 2.0;
        cy_ = page.height() / 2.0;
    }

    // The level rectangle [x0, x1) x [y0, y1).
    void rect(double x0, double y0, double x1, double y1, bool black = true) {
        if (x1 <= x0 || y1 <= y0) return;
        // The level corners are turned onto the page to find the rows they span, padded by one row
        // each way, so no row the rectangle touches is skipped.
        double top = 1e300, bottom = -1e300;
        for (double xl : {x0, x1})
            for (double yl : {y0, y1}) {
                const double py = -s_ * (xl - cx_) + c_ * (yl - cy_) + cy_;
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
        const int yFirst = std::max(0, static_cast<int>(std::floor(top)) - 1);
        const int yLast = std::min(page_.height() - 1, static_cast<int>(std::ceil(bottom)) + 1);
        for (int y = yFirst; y <= yLast; ++y) {
            // Along the row through pixel centres: xl = c px + A, yl = s px + B.
            const double dy = y + 0.5 - cy_;
            // Along one row, the level position of a pixel centre is linear in px, so the x and y
            // bounds of the rectangle each cut out an interval of px. Dividing by c_ keeps the
            // inequality only while the cosine is positive, which holds for angles within 90
            // degrees.
            const double A = -c_ * cx_ - s_ * dy + cx_;
            const double B = -s_ * cx_ + c_ * dy + cy_;
            double lo = (x0 - A) / c_, hi = (x1 - A) / c_;
            if (s_ > 0) {
                lo = std::max(lo, (y0 - B) / s_);
                hi = std::min(hi, (y1 - B) / s_);
            } else if (s_ < 0) {
                lo = std::max(lo, (y1 - B) / s_);
                hi = std::min(hi, (y0 - B) / s_);
            } else if (B < y0 || B >= y1) {
                continue;
            }
            if (hi <= lo) continue;
            // A pixel x is inside when its centre x + 0.5 lies in [lo, hi): lo = 2.3, hi = 5.5
            // fills x = ceil(1.8) = 2 up to ceil(5.0) = 5, pixels 2, 3 and 4.
            fillRun(page_, y, static_cast<int>(std::ceil(lo - 0.5)), static_cast<int>(std::ceil(hi - 0.5)), black);
        }
    }

    // Every page pixel whose level position lies in the rectangle and passes `black`.
    template <class F>
    void pattern(double x0, double y0, double x1, double y1, F black) {
        // The page square searched is centred on where the rectangle's centre lands, with half the
        // diagonal plus 2 pixels as its half-side, which holds the rectangle at any angle.
        const double r = std::hypot(x1 - x0, y1 - y0) / 2 + 2;
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const double px = c_ * (mx - cx_) + s_ * (my - cy_) + cx_, py = -s_ * (mx - cx_) + c_ * (my - cy_) + cy_;
        for (int y = std::max(0, int(py - r)); y < std::min(page_.height(), int(py + r)); ++y)
            for (int x = std::max(0, int(px - r)); x < std::min(page_.width(), int(px + r)); ++x) {
                const double dx = x + 0.5 - cx_, dy = y + 0.5 - cy_;
                // Each pixel centre is turned back level; the shape test gets level coordinates,
                // so patterns turn with the page.
                const double xl = c_ * dx - s_ * dy + cx_, yl = s_ * dx + c_ * dy + cy_;
                if (xl >= x0 && xl < x1 && yl >= y0 && yl < y1 && black(xl, yl)) page_.setBlack(x, y, true);
            }
    }

private:
    Page& page_;
    double c_, s_, cx_, cy_;
};

// Text of made-up glyphs with stems, bowls, ascenders and descenders, set on baselines.
class TextSetter {
public:
    // The stroke is 12% of the x-height, 20% when bold, and never thinner than one pixel.
    TextSetter(SlantedCanvas& canvas, std::mt19937& rng, double xHeight, bool bold = false)
        : canvas_(canvas), rng_(rng), xh_(xHeight), stroke_(std::max(1.0, xHeight * (bold ? 0.2 : 0.12))) {}

    // The nominal glyph pitch used to plan how many letters fit before a right edge.
    double advance() const { return xh_ * 1.1; }

    // One word of `letters` glyphs starting at x; returns the x after it.
    double word(double x, double baseline, int letters) {
        for (int i = 0; i < letters; ++i) x = glyph(x, baseline);
        return x;
    }

    // Words from x up to `right` (the last word may stop short); returns the x reached.
    double line(double x, double baseline, double right) {
        // A line stops once less than two advances are left, and word lengths are capped by the
        // room left.
        while (x < right - 2 * advance()) {
            const int maxLetters = static_cast<int>((right - x) / advance());
            const int letters = std::min(maxLetters, std::uniform_int_distribution<int>(1, 9)(rng_));
            if (letters <= 0) break;
            // Words are 1 to 9 glyphs long, with 0.6 of an advance between them.
            x = word(x, baseline, letters) + advance() * 0.6;
        }
        return x;
    }

private:
    // Draws one random glyph 0.65 to 1.0 x-heights wide at x, standing on the baseline, and
    // returns the next glyph's x after a gap of 0.15 x-height.
    double glyph(double x, double baseline) {
        const double w = xh_ * std::uniform_real_distribution<double>(0.65, 1.0)(rng_);
        const double top = baseline - xh_;
        const int shape = std::uniform_int_distribution<int>(0, 9)(rng_);
        const double st = stroke_;
        auto stem = [&](double sx, double y0, double y1) { canvas_.rect(sx, y0, sx + st, y1); };
        switch (shape) {
            case 0:  // o
            case 1:
                stem(x, top, baseline);
                stem(x + w - st, top, baseline);
                canvas_.rect(x, top, x + w, top + st);
                canvas_.rect(x, baseline - st, x + w, baseline);
                break;
            case 2:  // n
                stem(x, top, baseline);
                stem(x + w - st, top + st, baseline);
                canvas_.rect(x, top, x + w, top + st);
                break;
            case 3:  // l, d: an ascender
                stem(x, baseline - 1.45 * xh_, baseline);
                // Half the time the ascender also gets a bowl, as a d does.
                if (rng_() % 2) {
                    stem(x + w - st, top, baseline);
                    canvas_.rect(x, baseline - st, x + w, baseline);
                }
                break;
            case 4:  // p, g: a descender
                stem(x, top, baseline + 0.45 * xh_);
                stem(x + w - st, top, baseline);
                canvas_.rect(x, top, x + w, top + st);
                canvas_.rect(x, baseline - st, x + w, baseline);
                break;
            case 5:  // e
                stem(x, top, baseline);
                canvas_.rect(x, top, x + w, top + st);
                canvas_.rect(x, top + xh_ / 2 - st / 2, x + w, top + xh_ / 2 + st / 2);
                canvas_.rect(x, baseline - st, x + w, baseline);
                break;
            case 6:  // i
                stem(x + w / 3, top, baseline);
                canvas_.rect(x + w / 3, top - 0.45 * xh_, x + w / 3 + st, top - 0.45 * xh_ + st * 1.2);
                // The i is narrower than the others, so it returns its own advance of 0.7 of its
                // width.
                return x + w * 0.7 + xh_ * 0.15;
            case 7:  // a capital
                stem(x, baseline - 1.4 * xh_, baseline);
                stem(x + w - st, baseline - 1.4 * xh_, baseline);
                canvas_.rect(x, baseline - 0.8 * xh_, x + w, baseline - 0.8 * xh_ + st);
                break;
            case 8:  // v-like: two short stems and a foot
                stem(x + w * 0.1, top, baseline - xh_ * 0.3);
                stem(x + w * 0.9 - st, top, baseline - xh_ * 0.3);
                canvas_.rect(x + w * 0.3, baseline - xh_ * 0.35, x + w * 0.7, baseline);
                break;
            default:  // t
                stem(x + w / 3, baseline - 1.25 * xh_, baseline);
                canvas_.rect(x, top, x + w * 0.8, top + st);
                break;
        }
        return x + w + xh_ * 0.15;
    }

    SlantedCanvas& canvas_;
    std::mt19937& rng_;
    double xh_, stroke_;
};

// Real draws are in [a, b); integer draws include both ends. Each call builds a new distribution
// on the shared generator.
double uniform(std::mt19937& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
int uniformInt(std::mt19937& rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

// Paragraphs between top and bottom; returns the y below the last line.
double paragraphs(SlantedCanvas& canvas, std::mt19937& rng, double left, double right, double top, double bottom,
                  double xh) {
    TextSetter text(canvas, rng, xh);
    // Line pitch is 2.3 to 3 x-heights; the first baseline sits 1.5 x-heights below the top.
    const double pitch = xh * uniform(rng, 2.3, 3.0);
    double y = top + 1.5 * xh;
    while (y < bottom) {
        const int lines = uniformInt(rng, 2, 9);
        // The first line of a paragraph is indented 3 x-heights; the last ends at 15% to 90% of
        // the width. Every baseline drawn lies above bottom.
        for (int i = 0; i < lines && y < bottom; ++i) {
            const double start = i == 0 ? left + 3 * xh : left;
            const double end = i == lines - 1 ? left + (right - left) * uniform(rng, 0.15, 0.9) : right;
            text.line(start, y, end);
            y += pitch;
        }
        // Paragraphs are parted by 0.3 to 1 extra line pitch.
        y += pitch * uniform(rng, 0.3, 1.0);
    }
    return y;
}

void denseText(SlantedCanvas& canvas, std::mt19937& rng, int W, int H, double mm) {
    // Millimetre sizes are turned to pixels by mm, so a layout keeps its size on paper at 200 and
    // at 300 dpi.
    const double xh = mm * uniform(rng, 1.5, 2.0);
    const double left = mm * uniform(rng, 18, 28), right = W - mm * uniform(rng, 15, 25);
    TextSetter heading(canvas, rng, xh * 1.4, true);
    // A bold heading, 1.4 times the body x-height, on a baseline 25 mm down, across at most half
    // the text width; the body starts at 32 mm.
    heading.line(left, mm * 25, left + (right - left) * 0.5);
    paragraphs(canvas, rng, left, right, mm * 32, H - mm * 25, xh);
}

void sparseForm(SlantedCanvas& canvas, std::mt19937& rng, int W, int H, double mm) {
    const double xh = mm * uniform(rng, 1.5, 2.2);
    const double left = mm * uniform(rng, 25, 45), right = W - mm * uniform(rng, 25, 45);
    const double rule = std::max(1.0, mm * 0.2);
    TextSetter title(canvas, rng, xh * 1.5, true);
    const double titleWidth = (right - left) * uniform(rng, 0.3, 0.5);
    // The title is centred, its width 30% to 50% of the text width.
    title.line((W - titleWidth) / 2, mm * uniform(rng, 25, 40), (W + titleWidth) / 2);
    TextSetter text(canvas, rng, xh);
    const int fields = uniformInt(rng, 3, 7);
    double y = mm * uniform(rng, 60, 80);
    const double frameTop = y - 3 * xh;
    for (int i = 0; i < fields; ++i) {
        // Each field is a label word followed by a rule from just after the label, 0.3 x-height
        // below the baseline; one field in three gets text written over its rule.
        const double labelEnd = text.word(left, y, uniformInt(rng, 3, 9)) + xh;
        const double end = left + (right - left) * uniform(rng, 0.45, 1.0);
        canvas.rect(labelEnd, y + xh * 0.3, end, y + xh * 0.3 + rule);
        if (rng() % 3 == 0) text.line(labelEnd + xh, y - xh * 0.2, labelEnd + (end - labelEnd) * 0.4);
        y += mm * uniform(rng, 10, 16);
    }
    // The frame runs from 3 x-heights above the first baseline to 5 mm above where the next field
    // would have gone, and 3 x-heights out from the margins.
    if (rng() % 2) {  // a ruled frame round the fields
        const double frameBottom = y - mm * 5;
        canvas.rect(left - 3 * xh, frameTop, right + 3 * xh, frameTop + rule);
        canvas.rect(left - 3 * xh, frameBottom, right + 3 * xh, frameBottom + rule);
        canvas.rect(left - 3 * xh, frameTop, left - 3 * xh + rule, frameBottom + rule);
        canvas.rect(right + 3 * xh, frameTop, right + 3 * xh + rule, frameBottom + rule);
    }
    // A signature line near the foot of the page.
    const double sig = H - mm * uniform(rng, 40, 70);
    const double sx = left + (right - left) * uniform(rng, 0.4, 0.6);
    text.word(sx, sig, uniformInt(rng, 4, 9));
    // The signature rule lies 12 mm under the signature word and reaches the right margin.
    canvas.rect(sx, sig + mm * 12, right, sig + mm * 12 + rule);
}

void table(SlantedCanvas& canvas, std::mt19937& rng, int W, int H, double mm) {
    const double xh = mm * uniform(rng, 1.4, 1.8);
    const double left = mm * uniform(rng, 15, 25), right = W - mm * uniform(rng, 15, 25);
    const double rule = std::max(1.0, mm * uniform(rng, 0.15, 0.3));
    // The table starts where the opening paragraphs end.
    double y = paragraphs(canvas, rng, left, right, mm * 20, mm * uniform(rng, 35, 60), xh);
    const int cols = uniformInt(rng, 3, 6), rows = uniformInt(rng, 10, 28);
    const double rowHeight = xh * uniform(rng, 3.0, 4.2);
    // The table is cut at 20 mm above the foot of the page, so tall tables hold fewer rows.
    const double bottom = std::min(H - mm * 20, y + rows * rowHeight);
    std::vector<double> xs{left};
    // Inner column edges are moved by up to 0.3 of an even column width, so columns vary in width.
    for (int c = 1; c < cols; ++c) xs.push_back(left + (right - left) * (c + uniform(rng, -0.3, 0.3)) / cols);
    xs.push_back(right);
    const bool verticalRules = rng() % 4 != 0;
    // A rule is drawn at each row boundary; the 0.5 slack keeps the last rule despite rounding in
    // the summed row heights.
    for (double ry = y; ry <= bottom + 0.5; ry += rowHeight) canvas.rect(left, ry, right, ry + rule);
    // Three tables in four get vertical rules.
    if (verticalRules)
        for (double x : xs) canvas.rect(x, y, x + rule, bottom + rule);
    TextSetter text(canvas, rng, xh);
    for (double ry = y; ry + rowHeight <= bottom + 0.5; ry += rowHeight)
        for (int c = 0; c < cols; ++c) {
            const double cellWidth = xs[c + 1] - xs[c];
            const double start = xs[c] + xh;
            // Cell text stands at 70% of the row height, inset one x-height, and fills 30% to 100%
            // of the room in the cell.
            text.line(start, ry + rowHeight * 0.7, start + (cellWidth - 2 * xh) * uniform(rng, 0.3, 1.0));
        }
}

void photoBox(SlantedCanvas& canvas, std::mt19937& rng, int W, int H, double mm) {
    const double xh = mm * uniform(rng, 1.5, 2.0);
    const double left = mm * 20, right = W - mm * 20;
    const double boxW = (right - left) * uniform(rng, 0.4, 0.75), boxH = H * uniform(rng, 0.2, 0.4);
    const double boxTop = mm * uniform(rng, 40, 120);
    // The box is set against either margin; text runs above and below it but not beside it.
    const double boxLeft = rng() % 2 ? left : right - boxW;
    paragraphs(canvas, rng, left, right, mm * 20, boxTop - 2 * xh, xh);
    paragraphs(canvas, rng, left, right, boxTop + boxH + 2 * xh, H - mm * 25, xh);
    // A dithered picture: smooth shading through an ordered 4 x 4 threshold.
    static constexpr std::array<int, 16> bayer{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const double fx = uniform(rng, 2, 6) / boxW, fy = uniform(rng, 2, 6) / boxH, ph = uniform(rng, 0, 6);
    canvas.pattern(boxLeft, boxTop, boxLeft + boxW, boxTop + boxH, [&](double xl, double yl) {
        const double shade =
            0.5 + 0.3 * std::sin(xl * fx * 6.28 + ph) * std::cos(yl * fy * 6.28) + 0.2 * std::sin((xl + yl) * fx * 3.1);
        // The threshold cell comes from the level position taken modulo 4 in each direction, so
        // the dither grid turns with the page.
        const int k = (static_cast<int>(xl) & 3) * 4 + (static_cast<int>(yl) & 3);
        // A pixel is black when 16 times the shade exceeds its cell's threshold plus 0.5, so
        // higher shades black more cells.
        return shade * 16 > bayer[static_cast<std::size_t>(k)] + 0.5;
    });
}

// A symbol-like run of bars: widths of 1 to 4 modules, starting and ending with a bar.
void barcode(SlantedCanvas& canvas, std::mt19937& rng, double x, double y, double module, double height,
             bool quarterTurn) {
    // The element count is always odd and even elements are bars, so a symbol starts and ends with
    // a bar.
    const int elements = 6 * uniformInt(rng, 8, 20) + 1;
    double pos = 0;
    for (int e = 0; e < elements; ++e) {
        const double w = module * uniformInt(rng, 1, 4);
        if (e % 2 == 0) {
            // A turned symbol stacks horizontal bars downwards from y instead of placing vertical
            // bars rightwards from x.
            if (quarterTurn)
                canvas.rect(x, y + pos, x + height, y + pos + w);
            else
                canvas.rect(x + pos, y, x + pos + w, y + height);
        }
        pos += w;
    }
}

void divider(SlantedCanvas& canvas, std::mt19937& rng, int W, int H, double mm) {
    const int symbols = uniformInt(rng, 1, 2);
    for (int i = 0; i < symbols; ++i) {
        const double module = mm * uniform(rng, 0.3, 0.55);
        const double height = mm * uniform(rng, 12, 35);
        // Only the second of two symbols may be turned, one time in three, and a turned symbol may
        // start further right.
        const bool turned = symbols == 2 && i == 1 && rng() % 3 == 0;
        const double x = W * uniform(rng, 0.1, turned ? 0.6 : 0.3);
        const double y = H * (i == 0 ? uniform(rng, 0.1, 0.4) : uniform(rng, 0.55, 0.7));
        barcode(canvas, rng, x, y, module, height, turned);
    }
}

void checker(SlantedCanvas& canvas, std::mt19937& rng, int W, int H, double mm) {
    const double cell = mm * uniform(rng, 5, 15);
    const double x0 = mm * uniform(rng, 20, 40), y0 = mm * uniform(rng, 20, 50);
    const double x1 = W - mm * uniform(rng, 20, 40), y1 = H - mm * uniform(rng, 30, 80);
    int row = 0;
    // Only whole cells inside the bounds are drawn, and a cell is black when its row and column
    // numbers add up to an even number.
    for (double y = y0; y + cell <= y1; y += cell, ++row) {
        int col = 0;
        for (double x = x0; x + cell <= x1; x += cell, ++col)
            if ((row + col) % 2 == 0) canvas.rect(x, y, x + cell, y + cell);
    }
}

// Salt and pepper of a few per thousand pixels, and some dust specks.
void addNoise(Page& page, std::mt19937& rng) {
    const long long pixels = static_cast<long long>(page.width()) * page.height();
    std::uniform_int_distribution<int> px(0, page.width() - 1), py(0, page.height() - 1);
    // About one pixel in 400 is flipped; a pixel drawn twice is flipped back.
    for (long long i = 0; i < pixels / 400; ++i) {
        const int x = px(rng), y = py(rng);
        page.setBlack(x, y, !page.isBlack(x, y));
    }
    // Sixty black square specks of 1 to 4 pixels a side; fillRun clips those that cross the page
    // edge.
    for (int i = 0; i < 60; ++i) {
        const int x = px(rng), y = py(rng), r = uniformInt(rng, 1, 4);
        for (int k = 0; k < r; ++k) fillRun(page, y + k, x, x + r, true);
    }
}

}  // namespace

// Divider and Checker pages carry no lines of text; every other kind does.
bool hasTextLines(SkewedKind kind) { return kind != SkewedKind::Divider && kind != SkewedKind::Checker; }

// Short names used in spec names; "?" is returned for a value outside the listed kinds.
const char* kindName(SkewedKind kind) {
    switch (kind) {
        case SkewedKind::DenseText:
            return "dense";
        case SkewedKind::SparseForm:
            return "form";
        case SkewedKind::Table:
            return "table";
        case SkewedKind::PhotoBox:
            return "photo";
        case SkewedKind::Divider:
            return "divider";
        case SkewedKind::Checker:
            return "checker";
    }
    return "?";
}

std::string SkewedPageSpec::name() const {
    // A 300 dpi dense page at -0.5 degrees with noise and seed 10 is named
    // "dense_300_-0.50deg_noise_s10"; snprintf cuts a longer name at 95 characters.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s_%d_%+.2fdeg%s%s_s%u", kindName(kind), dpi, degrees, noise ? "_noise" : "",
                  border ? "_border" : "", seed);
    return buf;
}

Page makeSkewedPage(const SkewedPageSpec& spec) {
    // A4 in inches: 200 dpi gives 1654 x 2338 pixels, 300 dpi 2481 x 3507.
    const int W = static_cast<int>(std::lround(8.27 * spec.dpi)), H = static_cast<int>(std::lround(11.69 * spec.dpi));
    Page page(W, H, PixelFormat::Bw1, spec.dpi, spec.dpi);
    SlantedCanvas canvas(page, spec.degrees);
    std::mt19937 rng(spec.seed);
    const double mm = spec.dpi / 25.4;
    if (spec.border) {
        // The scanner lid shows beyond the sheet, which lies a little off the window.
        std::memset(page.data(), 0, page.stride() * static_cast<std::size_t>(H));
        canvas.rect(mm * uniform(rng, 1, 4), -mm * uniform(rng, 0, 3), W - mm * uniform(rng, 1, 5),
                    H + mm * uniform(rng, -4, 2), false);
    }
    // The content is drawn after the border, so it lies on the sheet; the border's draws from rng
    // change every draw after them.
    switch (spec.kind) {
        case SkewedKind::DenseText:
            denseText(canvas, rng, W, H, mm);
            break;
        case SkewedKind::SparseForm:
            sparseForm(canvas, rng, W, H, mm);
            break;
        case SkewedKind::Table:
            table(canvas, rng, W, H, mm);
            break;
        case SkewedKind::PhotoBox:
            photoBox(canvas, rng, W, H, mm);
            break;
        case SkewedKind::Divider:
            divider(canvas, rng, W, H, mm);
            break;
        case SkewedKind::Checker:
            checker(canvas, rng, W, H, mm);
            break;
    }
    // Noise comes last, so it also falls on the border and on the content.
    if (spec.noise) addNoise(page, rng);
    return page;
}

const std::vector<double>& skewedAngles() {
    // Built once: 0 and ten magnitudes each taken positive and negative, 21 angles in all.
    static const std::vector<double> angles = [] {
        std::vector<double> a{0.0};
        for (double d : {0.1, 0.25, 0.5, 0.8, 1.3, 2.0, 2.7, 3.5, 4.3, 5.0}) {
            a.push_back(d);
            a.push_back(-d);
        }
        return a;
    }();
    return angles;
}

std::vector<SkewedPageSpec> skewedPageSet(int every) {
    std::vector<SkewedPageSpec> set;
    const SkewedKind kinds[] = {SkewedKind::DenseText, SkewedKind::SparseForm, SkewedKind::Table,
                                SkewedKind::PhotoBox,  SkewedKind::Divider,    SkewedKind::Checker};
    for (SkewedKind kind : kinds) {
        // The kind's integer value shifts both the selection and the seed.
        const int k = static_cast<int>(kind);
        for (int r = 0; r < 2; ++r)
            for (std::size_t a = 0; a < skewedAngles().size(); ++a) {
                // Each kind, resolution (r = 0 gives 200 dpi, r = 1 300 dpi) and angle index is
                // kept when a + r + k is a multiple of every; every of 1 or less keeps all 6 * 2 *
                // 21 = 252 specs, and larger values keep a spread-out subset that differs between
                // kinds and resolutions.
                if ((static_cast<int>(a) + r + k) % std::max(1, every) != 0) continue;
                // With fewer than 100 angles and two resolutions, each spec gets its own seed:
                // kind value 2, r = 1, a = 5 gives 20105.
                const unsigned seed =
                    10000u * static_cast<unsigned>(k) + 100u * static_cast<unsigned>(r) + static_cast<unsigned>(a);
                std::mt19937 pick(seed);
                // Noise is chosen two times in three and a border one time in two, from a
                // generator on the spec's seed, so these choices always match the seed that drives
                // drawing.
                const bool noise = pick() % 3 != 0, border = pick() % 2 == 0;
                set.push_back({kind, r == 0 ? 200 : 300, skewedAngles()[a], noise, border, seed});
            }
    }
    return set;
}

}  // namespace dokarscan::test
