/*
 * Finds registration marks on 1-bit form pages and measures the skew and size they imply, then
 * places form fields in a viewer. FindAnchors calls SearchBlackSpots once per page corner and
 * widens the search when the page corner itself comes back. Its marks feed AngleFrom3Points and
 * CheckFormSize, which resizes the page only when the marks form a square corner and their spacing
 * differs from the registered size. Every mark test reads pixels through markWhite.
 * MeasureFieldZoom turns centimetre text into pixels from a mark origin, and then into viewer zoom
 * and scroll values.
 */
#include "imaging/PageMeasurement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "imaging/ImageUtilities.h"
#include "imaging/PixelAccess.h"

namespace dokarscan::imaging {

namespace {

bool markWhite(const Page& page, long long x, long long y) {
    // Bounds are tested on long long values before the int casts, so probes that step off the page
    // count as white and never index past the rows. Column 0 and row 0 are treated as off the page
    // too.
    if (x <= 0 || y <= 0 || x >= page.width() || y >= page.height()) return true;
    return !page.isBlack(static_cast<int>(x), static_cast<int>(y));
}

enum class MarkKind { Anchor, Frame, Unknown };

MarkKind kindOf(std::string_view kind) {
    if (kind == "ANCHOR") return MarkKind::Anchor;
    if (kind == "FRAME") return MarkKind::Frame;
    return MarkKind::Unknown;
}

// A solid dot: every pixel up to s - 1 away, straight up, down, left and right, is black.
bool anchorArms(const Page& page, int x, int y, int s) {
    // Each step checks all four arms, and the first white pixel rejects the dot. With s of 1 the
    // loop is empty, so any black pixel passes this test.
    for (int d = 1; d <= s - 1; ++d)
        if (markWhite(page, x + d, y) || markWhite(page, x - d, y) || markWhite(page, x, y + d) ||
            markWhite(page, x, y - d))
            return false;
    return true;
}

// A frame corner: two lines of 80 pixels pointing into the page, at most 4 gaps in all.
bool frameArms(const Page& page, int x, int y, int corner) {
    // dx and dy point from the corner into the page. For kBottomRight both are -1, so the arms run
    // left and up.
    const int dx = corner == kTopLeft || corner == kBottomLeft ? 1 : -1;
    const int dy = corner == kTopLeft || corner == kTopRight ? 1 : -1;
    int gaps = 0;
    // Both arms are walked together and their gaps summed, so the test stops at the fifth white
    // pixel on either line.
    for (int d = 1; d <= 79; ++d) {
        gaps += markWhite(page, x + dx * d, y);
        gaps += markWhite(page, x, y + dy * d);
        if (gaps > 4) return false;
    }
    return true;
}

// Returns 0..4. Each probe lies d pixels out on both axes, on a diagonal between the arms of a dot
// or a frame corner.
int whiteProbes(const Page& page, int x, int y, int d) {
    return markWhite(page, x + d, y + d) + markWhite(page, x - d, y - d) + markWhite(page, x + d, y - d) +
           markWhite(page, x - d, y + d);
}

// std::from_chars ignores the locale but rejects spaces and a leading '+', hence the trimming
// first. Empty text, trailing characters, inf or nan all throw, and the message quotes the
// untrimmed text.
double parseCentimetres(std::string_view text, const char* what) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        throw std::invalid_argument(std::string("'") + std::string(text) + "' is not a valid " + what);
    return value;
}

}  // namespace

int anchorProbeDistance(int spotSize) {
    // The registered dot is 0.3 cm across, so its radius is about the spot size; a probe
    // 10 pixels out on both axes (14 pixels away) lies inside such a dot from about 240 dpi
    // on, so no dot would ever pass. Keep 10 up to the 200-dpi dot.
    if (spotSize <= 12) return 10;
    // Rounds spotSize * 10 / 12 to nearest by adding half of 12 before dividing. Spot size 18
    // gives 186 / 12 = 15, and 24 gives 246 / 12 = 20.
    return static_cast<int>((static_cast<long long>(spotSize) * 10 + 6) / 12);
}

MarkPoint SearchBlackSpots(const Page& page, int x0, int y0, std::string_view kind, int corner, int spotSize,
                           int yLimit, int xLimit) {
    if (page.format() != PixelFormat::Bw1) throw std::invalid_argument("mark search needs a black-and-white page");
    if (corner < kTopLeft || corner > kBottomRight) throw std::invalid_argument("mark search corner must be 1..4");
    const int W = page.width();
    const int H = page.height();
    const bool down = corner == kTopLeft || corner == kTopRight;
    const bool right = corner == kTopLeft || corner == kBottomLeft;
    // A miss returns this page corner, so callers detect it by comparing with it, as FindAnchors
    // does.
    const MarkPoint pageCorner{right ? 0 : W, down ? 0 : H};
    const MarkKind mk = kindOf(kind);
    if (mk == MarkKind::Unknown) return pageCorner;

    const long long s = spotSize;
    const int probe = mk == MarkKind::Anchor ? anchorProbeDistance(spotSize) : 10;
    // Rows and columns to visit, in order, clipped to the page (outside it nothing is black).
    const long long yFirst = down ? y0 + s : y0 - s, yLast = down ? yLimit - s : yLimit + s;
    const long long xFirst = right ? x0 + s : x0 - s, xLast = right ? xLimit - s : xLimit + s;
    const int yStep = down ? 1 : -1, xStep = right ? 1 : -1;
    // Clipping to 1 .. side - 1 keeps only pixels markWhite can report black. If the clipped start
    // is already past the end, the loops never run and the page corner is returned.
    const long long yFrom = down ? std::max<long long>(yFirst, 1) : std::min<long long>(yFirst, H - 1);
    const long long yTo = down ? std::min<long long>(yLast, H - 1) : std::max<long long>(yLast, 1);
    const long long xFrom = right ? std::max<long long>(xFirst, 1) : std::min<long long>(xFirst, W - 1);
    const long long xTo = right ? std::min<long long>(xLast, W - 1) : std::max<long long>(xLast, 1);

    std::vector<MarkPoint> candidates;
    // Rows run outward from the page corner and columns run the same way within each row, so
    // candidates arrive in scan order and only the first 100 are kept.
    for (long long y = yFrom; down ? y <= yTo : y >= yTo; y += yStep) {
        for (long long x = xFrom; right ? x <= xTo : x >= xTo; x += xStep) {
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            // The one-pixel test comes first, so the arm and probe tests run only on black pixels.
            if (markWhite(page, px, py)) continue;
            bool found;
            if (mk == MarkKind::Anchor)
                found = anchorArms(page, px, py, spotSize) && whiteProbes(page, px, py, probe) == 4;
            else
                found = frameArms(page, px, py, corner) && whiteProbes(page, px, py, probe) >= 3;
            if (!found) continue;
            candidates.push_back({px, py});
            if (candidates.size() == 100) break;
        }
        if (candidates.size() == 100) break;
    }
    if (candidates.empty()) return pageCorner;

    // Manhattan distance to the page corner. The strict comparison keeps the earlier candidate in
    // scan order on a tie.
    auto distance = [&](MarkPoint p) { return static_cast<long long>(right ? p.x : W - p.x) + (down ? p.y : H - p.y); };
    MarkPoint best = candidates.front();
    for (const MarkPoint& p : candidates)
        if (distance(p) < distance(best)) best = p;
    return best;
}

void FindAnchors(const Page& page, std::string_view kind, AnchorMarks& marks) {
    const int W = page.width();
    const int H = page.height();
    if (kind == "NONE") {
        marks.topLeft = {0, 0};
        marks.width = W;
        marks.height = H;
        return;
    }
    // Only the X resolution is used, for vertical distances as well.
    const int r = page.dpiX();
    // i1 is one inch of pixels and i4 four inches. s is 0.15 cm, the radius of a 0.3 cm dot: at
    // 200 dpi s = round(11.81) = 12, at 300 dpi it is 18.
    const int i1 = r;
    const int i4 = static_cast<int>(std::nearbyint(4.0 * r));
    const int s = static_cast<int>(std::nearbyint(r * 0.15 / 2.54));

    marks.topLeft = SearchBlackSpots(page, 1, 1, kind, kTopLeft, s, i1, i1);
    // The retry keeps the same rows but reaches four inches across.
    if (marks.topLeft == MarkPoint{0, 0}) marks.topLeft = SearchBlackSpots(page, 1, 1, kind, kTopLeft, s, i1, i4);
    // The bottom-left scan starts at the last row and moves up, so its miss value is (0, H).
    marks.bottomLeft = SearchBlackSpots(page, 1, H - 1, kind, kBottomLeft, s, H - i1, i1);
    if (marks.bottomLeft == MarkPoint{0, H})
        marks.bottomLeft = SearchBlackSpots(page, 1, H - 1, kind, kBottomLeft, s, H - i1, i4);
    // Top-right is searched only once, leftward from the right edge to one inch in, with no wider
    // retry. A miss leaves (W, 0).
    marks.topRight = SearchBlackSpots(page, W - 1, 1, kind, kTopRight, s, i1, W - i1);
    marks.width = marks.topRight.x - marks.topLeft.x;
    marks.height = marks.bottomLeft.y - marks.topLeft.y;
}

std::int64_t CountBlackPixels(const Page& page, int left, int top, int right, int bottom) {
    // A half-open rectangle clipped to the page, so an empty or inverted one counts 0.
    const int x0 = std::max(0, left), x1 = std::min(page.width(), right);
    const int y0 = std::max(0, top), y1 = std::min(page.height(), bottom);
    std::int64_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Pages other than 1-bit count only pixels whose colour is exactly (0, 0, 0), so dark
            // grey is not counted.
            if (page.format() == PixelFormat::Bw1)
                n += page.isBlack(x, y);
            else
                n += pixelColour(page, x, y) == Rgb{0, 0, 0};
        }
    return n;
}

float AngleFrom3Points(MarkPoint topLeft, MarkPoint bottomLeft, MarkPoint topRight) {
    const float down = static_cast<float>(bottomLeft.y - topLeft.y);
    const float across = static_cast<float>(topRight.x - topLeft.x);
    // NaN fails every comparison, so CheckFormSize leaves the page alone for these marks.
    if (down == 0.0f || across == 0.0f) return std::numeric_limits<float>::quiet_NaN();
    constexpr float toDegrees = 180.0f / std::numbers::pi_v<float>;
    // Take TL (100,100), BL (90,2100), TR (2100,100): left = atan(10/2000) = 0.29 degrees and top
    // = 0, which gives 90.29.
    const float left = std::atan(static_cast<float>(topLeft.x - bottomLeft.x) / down) * toDegrees;
    const float top = std::atan(static_cast<float>(topLeft.y - topRight.y) / across) * toDegrees;
    return left + 90.0f + top;
}

std::string CheckFormSize(Page& page, MarkPoint topLeft, MarkPoint topRight, std::string_view heightCm,
                          std::string_view widthCm, MarkPoint bottomLeft) {
    // Both texts are parsed before any mark check, width first, so a bad size throws even when the
    // marks were missed.
    const double widthValue = parseCentimetres(widthCm, "form width");
    const double heightValue = parseCentimetres(heightCm, "form height");
    const double r = page.dpiX();
    // Both sides use the X resolution: 20 cm at 200 dpi gives round(1574.8) = 1575 pixels.
    const double w = std::nearbyint(widthValue / 2.54 * r);
    const double h = std::nearbyint(r * heightValue / 2.54);
    const int oldWidth = page.width();
    const int oldHeight = page.height();

    if (!(w > 0 && h > 0)) return {};
    const float angle = AngleFrom3Points(topLeft, bottomLeft, topRight);
    // The negated range also returns on a NaN angle.
    if (!(angle > 89.0f && angle < 91.0f)) return {};
    const long long dx = static_cast<long long>(topRight.x) - topLeft.x;
    const long long dy = static_cast<long long>(bottomLeft.y) - topLeft.y;
    // dx equals the page width only when topLeft.x is 0 and topRight.x is the width, as when both
    // searches fell back to their page corners. dy works the same way.
    if (dx == oldWidth || dy == oldHeight) return {};  // marks not found
    // Only an exact match on both sides skips the resize. A one-pixel difference on either side
    // still resizes.
    if (w == static_cast<double>(dx) && h == static_cast<double>(dy)) return {};
    if (dx <= 0 || dy <= 0) return {};  // marks out of order: nothing to fit to

    // Scales each side by registered size over mark distance. With w 1575, dx 1500 and a
    // 1700-pixel page, the new width is round(1785) = 1785.
    const double newWidth = std::nearbyint(w * oldWidth / static_cast<double>(dx));
    const double newHeight = std::nearbyint(h * oldHeight / static_cast<double>(dy));
    if (!(newWidth >= 1 && newWidth <= Page::kMaxSide && newHeight >= 1 && newHeight <= Page::kMaxSide))
        throw std::invalid_argument("fitted form size is out of range");
    const int nw = static_cast<int>(newWidth);
    const int nh = static_cast<int>(newHeight);
    ResizeImage(page, nw, nh);
    return "原長" + std::to_string(oldHeight) + ",原寬" + std::to_string(oldWidth) + ",長變動" + std::to_string(nh) +
           ",寬變動" + std::to_string(nw);
}

FieldZoom MeasureFieldZoom(std::string_view fieldText, MarkPoint origin, int dpiX, int dpiY, int viewerWidth,
                           int viewerHeight) {
    double cm[4];
    std::string_view rest = fieldText;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = rest.find(',');
        // The first three numbers must end at a comma and the fourth must not. So "1,2,3" throws
        // at the third number and "1,2,3,4,5" at the fourth. An empty piece throws in
        // parseCentimetres.
        if ((i < 3) == (comma == std::string_view::npos))
            throw std::invalid_argument("field '" + std::string(fieldText) + "' does not hold four numbers");
        cm[i] = parseCentimetres(rest.substr(0, comma), "field position");
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    const double r = dpiX;
    // All four positions use dpiX, the vertical ones too. The negated bound also rejects NaN
    // before the int cast.
    auto pixels = [&](int base, double v) {
        const double p = std::nearbyint(base + r * v / 2.54);
        if (!(std::fabs(p) <= Page::kMaxSide * 4.0)) throw std::invalid_argument("field position out of range");
        return static_cast<int>(p);
    };
    FieldZoom z;
    z.left = pixels(origin.x, cm[0]);
    z.top = pixels(origin.y, cm[1]);
    z.right = pixels(origin.x, cm[2]);
    z.bottom = pixels(origin.y, cm[3]);

    double zoom = 100;
    // Each axis adds a 0.3-inch margin to the field and holds back 20 viewer pixels. A field 788
    // pixels wide at 200 dpi in a 600-pixel viewer gets 580 / 848 * 100 = 68.4 percent. A span of
    // zero or less leaves that axis at 100.
    const double across = 0.3 * r + (z.right - z.left);
    const double down = 0.3 * dpiY + (z.bottom - z.top);
    if (across > 0) zoom = std::min(zoom, (viewerWidth - 20) / across * 100);
    if (down > 0) zoom = std::min(zoom, (viewerHeight - 20) / down * 100);
    // A viewer too small for its own margin would get no sensible zoom at all.
    zoom = std::max(zoom, 1.0);
    z.zoom = zoom;
    z.antiAliased = zoom < 100;

    // Truncates toward zero, and every viewer coordinate is a scaled page coordinate.
    auto scaled = [&](double v) { return static_cast<int>(std::trunc(v * zoom / 100)); };
    z.scrollX = scaled(z.left) - scaled(0.3 * r);
    z.scrollY = scaled(z.top) - scaled(0.2 * dpiY);
    // Works out to scaled(0.3 * r) and scaled(0.2 * dpiY), the margins left by the scroll.
    z.frameLeft = scaled(z.left) - z.scrollX;
    z.frameTop = scaled(z.top) - z.scrollY;
    // Taken from the difference of scaled edges, so it can differ by one from scaling the width
    // itself.
    z.frameWidth = scaled(z.right) - scaled(z.left);
    z.frameHeight = scaled(z.bottom) - scaled(z.top);
    return z;
}

}  // namespace dokarscan::imaging
