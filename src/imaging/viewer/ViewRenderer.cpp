#include "imaging/viewer/ViewRenderer.h"

#include <algorithm>
#include <cmath>

#include "imaging/PixelAccess.h"

namespace dokarscan::imaging {

namespace {

std::uint32_t argb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// Up to this many samples per axis are averaged for one shown pixel.
constexpr int kMaxSamples = 4;

}  // namespace

std::vector<std::uint32_t> RenderViewRect(const Page& page, float zoomPercent, bool antiAliased, int left, int top,
                                          int width, int height) {
    std::vector<std::uint32_t> out(
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), 0xFFFFFFFFu);
    if (page.empty() || width <= 0 || height <= 0 || zoomPercent <= 0) return out;
    const double step = 100.0 / zoomPercent;  // page pixels per shown pixel
    const bool bw = page.format() == PixelFormat::Bw1;
    const bool average = step > 1.0 && (!bw || antiAliased);
    const int samples = average ? std::min(kMaxSamples, static_cast<int>(std::ceil(step))) : 1;
    auto colour = [&](int x, int y, int& r, int& g, int& b) {
        if (x < 0 || y < 0) {  // beyond the page: white
            r = g = b = 255;
            return;
        }
        if (bw) {
            const int v = page.isBlack(x, y) ? 0 : 255;
            r = g = b = v;
            return;
        }
        const Rgb c = pixelColour(page, x, y);
        r = c.red;
        g = c.green;
        b = c.blue;
    };
    // Page columns of each shown column, worked out once; -1 beyond the page.
    std::vector<int> columns(static_cast<std::size_t>(width) * static_cast<std::size_t>(samples));
    for (int i = 0; i < width; ++i)
        for (int s = 0; s < samples; ++s) {
            const double x = (left + i + (s + 0.5) / samples) * step;
            const int column = static_cast<int>(std::floor(x));
            columns[static_cast<std::size_t>(i * samples + s)] = column < page.width() ? column : -1;
        }
    for (int j = 0; j < height; ++j) {
        std::uint32_t* row = out.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
        int ys[kMaxSamples];
        for (int s = 0; s < samples; ++s) {
            const int y = static_cast<int>(std::floor((top + j + (s + 0.5) / samples) * step));
            ys[s] = y < page.height() ? y : -1;
        }
        for (int i = 0; i < width; ++i) {
            int sr = 0, sg = 0, sb = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    int r, g, b;
                    colour(columns[static_cast<std::size_t>(i * samples + sx)], ys[sy], r, g, b);
                    sr += r;
                    sg += g;
                    sb += b;
                }
            const int n = samples * samples;
            row[i] = argb(sr / n, sg / n, sb / n);
        }
    }
    return out;
}

}  // namespace dokarscan::imaging
