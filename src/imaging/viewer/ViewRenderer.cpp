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

// Up to this many samples per axis are averaged for one shown pixel of a
// page; a reduced picture of a huge page, whose pixels are averages already,
// takes up to the larger number, so that its thin lines do not fall between
// samples at the zooms that shrink it most.
constexpr int kMaxSamples = 4;
constexpr int kMaxReducedSamples = 16;

}  // namespace

std::vector<std::uint32_t> RenderViewRect(const Page& page, float zoomPercent, bool antiAliased, int left, int top,
                                          int width, int height) {
    return RenderPictureRect({&page}, zoomPercent, page.format() == PixelFormat::Bw1 && !antiAliased, left, top, width,
                             height);
}

std::vector<std::uint32_t> RenderPictureRect(const PagePicture& picture, float zoomPercent, bool hardBw, int left,
                                             int top, int width, int height) {
    std::vector<std::uint32_t> out(
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), 0xFFFFFFFFu);
    if (!picture.picture || picture.picture->empty() || width <= 0 || height <= 0 || zoomPercent <= 0 ||
        picture.scale <= 0)
        return out;
    const Page& page = *picture.picture;
    const double step = 100.0 / zoomPercent;  // page pixels per shown pixel
    const double pictureStep = step * picture.scale;
    const bool reduced = picture.scale < 1.0;
    const bool average = pictureStep > 1.0 && (!hardBw || reduced);
    const int samples =
        average ? std::min(reduced ? kMaxReducedSamples : kMaxSamples, static_cast<int>(std::ceil(pictureStep))) : 1;
    // Picture pixel of a shown coordinate; -1 beyond the picture.
    auto pixelOf = [&](double shown, int origin, int size) {
        const int at = static_cast<int>(std::floor((shown * step - origin) * picture.scale));
        return at >= 0 && at < size ? at : -1;
    };
    // Picture columns of each shown column, worked out once.
    std::vector<int> columns(static_cast<std::size_t>(width) * static_cast<std::size_t>(samples));
    for (int i = 0; i < width; ++i)
        for (int s = 0; s < samples; ++s)
            columns[static_cast<std::size_t>(i) * samples + s] =
                pixelOf(left + i + (s + 0.5) / samples, picture.left, page.width());
    // Each shown pixel averages samples x samples page pixels; `sample` adds one page
    // pixel's red, green and blue (a row of nullptr or a column of -1 is white beyond
    // the page). The format is chosen once here, not per sample.
    auto render = [&](auto sample) {
        const int n = samples * samples;
        for (int j = 0; j < height; ++j) {
            std::uint32_t* row = out.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
            const std::uint8_t* rows[kMaxReducedSamples];
            int ys[kMaxReducedSamples];
            for (int s = 0; s < samples; ++s) {
                ys[s] = pixelOf(top + j + (s + 0.5) / samples, picture.top, page.height());
                rows[s] = ys[s] >= 0 ? page.row(ys[s]) : nullptr;
            }
            const int* col = columns.data();
            for (int i = 0; i < width; ++i, col += samples) {
                int sum[3] = {0, 0, 0};
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx) {
                        const int x = col[sx];
                        if (x < 0 || !rows[sy]) {
                            sum[0] += 255, sum[1] += 255, sum[2] += 255;
                            continue;
                        }
                        sample(rows[sy], x, ys[sy], sum);
                    }
                row[i] = argb(sum[0] / n, sum[1] / n, sum[2] / n);
            }
        }
    };
    switch (page.format()) {
        case PixelFormat::Bw1:
            render([](const std::uint8_t* r, int x, int, int* sum) {
                const int v = (r[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                sum[0] += v, sum[1] += v, sum[2] += v;
            });
            break;
        case PixelFormat::Grey8:
            render([](const std::uint8_t* r, int x, int, int* sum) {
                const int v = r[x];
                sum[0] += v, sum[1] += v, sum[2] += v;
            });
            break;
        case PixelFormat::Rgb24:
            render([](const std::uint8_t* r, int x, int, int* sum) {
                const std::uint8_t* p = r + 3 * x;
                sum[0] += p[2], sum[1] += p[1], sum[2] += p[0];
            });
            break;
        default:
            render([&page](const std::uint8_t*, int x, int y, int* sum) {
                const Rgb c = pixelColour(page, x, y);
                sum[0] += c.red, sum[1] += c.green, sum[2] += c.blue;
            });
            break;
    }
    return out;
}

}  // namespace dokarscan::imaging
