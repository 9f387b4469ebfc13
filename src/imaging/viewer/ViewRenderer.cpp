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

// Shown rows of `width` x `height` pixels, each the average of N x N page
// pixels (N = 0: `runtimeSamples`, known only when drawing). `rowOf(j, s, n)`
// gives the page row of sample s of shown row j, `columns` the page columns of
// each shown column's samples.
template <int N, class RowOf, class Sample>
void averageRows(const Page& page, std::uint32_t* out, int width, int height, int runtimeSamples, const int* columns,
                 RowOf rowOf, Sample sample) {
    const int samples = N > 0 ? N : runtimeSamples;
    const int n = samples * samples;
    for (int j = 0; j < height; ++j) {
        std::uint32_t* row = out + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
        constexpr int kRows = N > 0 ? N : kMaxReducedSamples;
        const std::uint8_t* rows[kRows];
        int ys[kRows];
        for (int s = 0; s < samples; ++s) {
            ys[s] = rowOf(j, s, samples);
            rows[s] = ys[s] >= 0 ? page.row(ys[s]) : nullptr;
        }
        const int* col = columns;
        for (int i = 0; i < width; ++i, col += samples) {
            int sum[3] = {0, 0, 0};
            if constexpr (N == 1) {
                if (col[0] < 0 || !rows[0]) continue;  // white is already there
                sample(rows[0], col[0], ys[0], sum);
                row[i] = argb(sum[0], sum[1], sum[2]);
                continue;
            }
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
}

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
    // the page). The format is chosen once here, not per sample, and the usual
    // sample counts are fixed when compiled, so a page at its own scale (one
    // sample) pays nothing for the averaging a huge page's picture needs.
    auto rowOf = [&](int j, int s, int n) { return pixelOf(top + j + (s + 0.5) / n, picture.top, page.height()); };
    auto render = [&](auto sample) {
        switch (samples) {
            case 1:
                averageRows<1>(page, out.data(), width, height, 1, columns.data(), rowOf, sample);
                break;
            case 2:
                averageRows<2>(page, out.data(), width, height, 2, columns.data(), rowOf, sample);
                break;
            case 3:
                averageRows<3>(page, out.data(), width, height, 3, columns.data(), rowOf, sample);
                break;
            case 4:
                averageRows<4>(page, out.data(), width, height, 4, columns.data(), rowOf, sample);
                break;
            default:
                averageRows<0>(page, out.data(), width, height, samples, columns.data(), rowOf, sample);
                break;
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
