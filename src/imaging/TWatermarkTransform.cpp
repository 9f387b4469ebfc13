#include "imaging/TWatermarkTransform.h"

#include <algorithm>
#include <cmath>

#include "imaging/CaptionText.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PixelAccess.h"

namespace dokarscan::imaging {

namespace {

int percentOf(int value, int percent) { return static_cast<int>(std::nearbyint(value * percent / 100.0)); }

}  // namespace

void TWatermarkTransform::ApplyOnDest(const Page& page, Page& dest) {
    dest = page;
    if (!Watermark || Watermark->empty() || dest.empty()) return;
    if (Opacity > 100) Opacity = 100;
    const int opacity = Opacity;
    Page mark = *Watermark;
    TrueColorImage(mark);

    if (dest.format() == PixelFormat::Bw1) {
        Page dots = DitheredBlackWhite(mark);
        for (int j = 0; j < dots.height(); ++j) {
            const int y = j + OffsetY;
            if (y < 0 || y >= dest.height()) continue;
            for (int i = 0; i < dots.width(); ++i) {
                const int x = i + OffsetX;
                if (x >= 0 && x < dest.width() && dots.isBlack(i, j)) dest.setBlack(x, y, true);
            }
        }
        return;
    }

    // Blending needs channels: 4-bit and palette pages are taken as colour.
    if (dest.format() != PixelFormat::Grey8 && dest.format() != PixelFormat::Rgb24) TrueColorImage(dest);
    PixelColourSetter setter(dest);
    for (int j = 0; j < mark.height(); ++j) {
        const int y = j + OffsetY;
        if (y < 0 || y >= dest.height()) continue;
        for (int i = 0; i < mark.width(); ++i) {
            const int x = i + OffsetX;
            if (x < 0 || x >= dest.width()) continue;
            Rgb m = pixelColour(mark, i, j);
            if (m.red == 255 || m.green == 255 || m.blue == 255) continue;
            Rgb p = pixelColour(dest, x, y);
            auto blend = [opacity](int pageChannel, int markChannel) {
                return static_cast<std::uint8_t>(
                    std::clamp(percentOf(pageChannel, 100 - opacity) + percentOf(markChannel, opacity), 0, 255));
            };
            setter.set(x, y, {blend(p.red, m.red), blend(p.green, m.green), blend(p.blue, m.blue)});
        }
    }
}

void TWatermarkTransform::Apply(Page& page) {
    Page out;
    ApplyOnDest(page, out);
    page = std::move(out);
}

void WatermarkImage(const Page& mark, std::uint8_t opacity, const std::string& caption, Page& page,
                    const std::filesystem::path& font) {
    if (page.empty()) return;
    const double dpi = page.dpiX();
    const int width = std::max(1, static_cast<int>(std::nearbyint(dpi * 1.2 / 2.54)));
    const int markHeight = std::max(1, static_cast<int>(std::nearbyint(dpi * 5 / 2.54)));
    Page canvas(width, markHeight + 30, PixelFormat::Rgb24, page.dpiX(), page.dpiY());
    if (!mark.empty()) {
        Page stretched = mark;
        TrueColorImage(stretched);
        ResizeImage(stretched, width, markHeight);
        for (int y = 0; y < markHeight; ++y)
            std::copy_n(stretched.row(y), 3 * static_cast<std::size_t>(width), canvas.row(y));
    }
    if (!caption.empty()) {
        CaptionText text(font);
        text.setPointSize(36);
        text.setBold(true);
        const int textWidth = text.textWidth(caption), textHeight = text.textHeight();
        text.draw(canvas, (canvas.width() - textWidth) / 2, canvas.height() - textHeight - 10, caption);
    }
    TWatermarkTransform transform;
    transform.Watermark = &canvas;
    transform.OffsetX = 20;
    transform.OffsetY = 20;
    transform.Opacity = opacity;
    transform.Apply(page);
}

}  // namespace dokarscan::imaging
