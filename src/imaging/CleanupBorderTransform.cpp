#include "imaging/CleanupBorderTransform.h"

#include <algorithm>
#include <cmath>

namespace dokarscan::imaging {

namespace {

// One line from an edge inward over `length` pixels starting at (x, y) and moving by
// (dx, dy): black pixels take the fill colour; the sixth white pixel in a row is the paper.
void cleanLine(Page& page, int x, int y, int dx, int dy, long long length, bool fillWhite) {
    int whiteRun = 0;
    for (long long i = 0; i < length; ++i, x += dx, y += dy) {
        if (page.isBlack(x, y)) {
            page.setBlack(x, y, !fillWhite);
            whiteRun = 0;
        } else if (++whiteRun == 6) {
            return;
        }
    }
}

// Depth of the lines in pixels: resolution times factor, truncated, within 0 .. side - 1.
long long depthFor(int dpi, double factor, int side) {
    const double d = std::trunc(dpi * factor);
    if (!(d > 0)) return 0;
    return std::min<long long>(side - 1, static_cast<long long>(std::min(d, 1e9)));
}

}  // namespace

void CleanupBorder(Page& page, bool fillWhite, double depthFactor) {
    if (page.format() != PixelFormat::Bw1 || page.empty()) return;
    const int W = page.width();
    const int H = page.height();
    const long long depthX = depthFor(page.dpiX(), depthFactor, W);
    const long long depthY = depthFor(page.dpiY(), depthFactor, H);
    const long long rightStart = std::max<long long>(0, W - depthX);
    const long long bottomStart = std::max<long long>(0, H - depthY);
    const double dX = static_cast<double>(depthX);
    const double dY = static_cast<double>(depthY);

    // Column lines from the top and bottom edges; near the left and right edges their
    // depth narrows linearly to nothing, where the row lines take over.
    for (int x = 0; x < W; ++x) {
        long long nTop = depthY;
        long long uBottom = bottomStart;
        if (depthX > 0 && x > rightStart) {
            nTop = static_cast<long long>(std::trunc(dY * (W - x - 1) / dX));
            uBottom = static_cast<long long>(std::trunc(dY * (x - rightStart) / dX)) + bottomStart;
        } else if (x < depthX) {
            nTop = static_cast<long long>(std::trunc(x / dX * dY));
            uBottom = H - static_cast<long long>(std::trunc(x / dX * dY)) - 1;
        }
        cleanLine(page, x, 0, 0, 1, std::min<long long>(nTop, H - 1) + 1, fillWhite);
        if (uBottom <= H - 1) cleanLine(page, x, H - 1, 0, -1, H - std::max<long long>(uBottom, 0), fillWhite);
    }
    // Row lines from the left and right edges, over what the column lines left.
    for (int y = 0; y < H; ++y) {
        cleanLine(page, 0, y, 1, 0, depthX + 1, fillWhite);
        if (rightStart <= W - 1) cleanLine(page, W - 1, y, -1, 0, W - rightStart, fillWhite);
    }
}

void CleanBorderImage(Page& page) { CleanupBorder(page, true, 5.0); }

void TNBCleanupBorderTransform::Apply(Page& page) const { CleanupBorder(page, fillWhite_, depthFactor_); }

void TNBCleanupBorderTransform::ApplyOnDest(const Page& page, Page& destination) const {
    destination = page;
    Apply(destination);
}

}  // namespace dokarscan::imaging
