/*
 * Stamps a mark picture onto pages. ApplyOnDest copies the page, then either sets the dithered
 * mark's black dots on a 1-bit page or blends mark and page channels by the opacity, skipping mark
 * pixels with any channel at 255. WatermarkImage builds a canvas of the mark stretched to the
 * page's resolution, with a caption strip below, and stamps it at (20, 20). WatermarkPart works
 * out where that same spot falls in a scaled-down part and stamps a canvas sized for the part
 * there.
 */
#include "imaging/TWatermarkTransform.h"

#include <algorithm>
#include <cmath>

#include "imaging/CaptionText.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PixelAccess.h"

namespace dokarscan::imaging {

namespace {

// Rounds to the nearest whole number; for example, 200 at 30 percent gives 60.
int percentOf(int value, int percent) { return static_cast<int>(std::nearbyint(value * percent / 100.0)); }

}  // namespace

void TWatermarkTransform::ApplyOnDest(const Page& page, Page& dest) {
    dest = page;
    if (!Watermark || Watermark->empty() || dest.empty()) return;
    // Written back, so the field itself is never above 100 afterwards.
    if (Opacity > 100) Opacity = 100;
    const int opacity = Opacity;
    Page mark = *Watermark;
    // True colour, so pixelColour yields three channels from any mark format.
    TrueColorImage(mark);

    if (dest.format() == PixelFormat::Bw1) {
        Page dots = DitheredBlackWhite(mark);
        for (int j = 0; j < dots.height(); ++j) {
            const int y = j + OffsetY;
            if (y < 0 || y >= dest.height()) continue;
            for (int i = 0; i < dots.width(); ++i) {
                const int x = i + OffsetX;
                // Only black is set; white dots never lighten the page.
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
            // Any channel at 255 counts as background, so a pure red (255, 0, 0) pixel is skipped
            // too.
            if (m.red == 255 || m.green == 255 || m.blue == 255) continue;
            Rgb p = pixelColour(dest, x, y);
            // Each part is rounded on its own; for example, opacity 50, page 200 and mark 0 give
            // 100 + 0 = 100. The clamp keeps the sum of the two rounded parts within a byte.
            auto blend = [opacity](int pageChannel, int markChannel) {
                return static_cast<std::uint8_t>(
                    std::clamp(percentOf(pageChannel, 100 - opacity) + percentOf(markChannel, opacity), 0, 255));
            };
            setter.set(x, y, {blend(p.red, m.red), blend(p.green, m.green), blend(p.blue, m.blue)});
        }
    }
}

// The result is built in a separate page and then moved over the input.
void TWatermarkTransform::Apply(Page& page) {
    Page out;
    ApplyOnDest(page, out);
    page = std::move(out);
}

namespace {

// The mark stretched to 1.2 x 5 cm at `dpi` with the 30-pixel strip below it.
int markWidth(double dpi) { return std::max(1, static_cast<int>(std::nearbyint(dpi * 1.2 / 2.54))); }
// At 300 dpi the mark is 142 by 591 pixels (300 * 1.2 / 2.54 = 141.7, 300 * 5 / 2.54 = 590.6).
int markHeight(double dpi) { return std::max(1, static_cast<int>(std::nearbyint(dpi * 5 / 2.54))); }

Page markCanvas(const Page& mark, const Page& page) {
    // Both sizes use the horizontal resolution.
    const int width = markWidth(page.dpiX()), height = markHeight(page.dpiX());
    Page canvas(width, height + 30, PixelFormat::Rgb24, page.dpiX(), page.dpiY());
    if (!mark.empty()) {
        Page stretched = mark;
        TrueColorImage(stretched);
        ResizeImage(stretched, width, height);
        for (int y = 0; y < height; ++y)
            std::copy_n(stretched.row(y), 3 * static_cast<std::size_t>(width), canvas.row(y));
    }
    return canvas;
}

void stamp(const Page& canvas, std::uint8_t opacity, Page& page, int x, int y) {
    TWatermarkTransform transform;
    // The transform only points at `canvas`, which outlives the call.
    transform.Watermark = &canvas;
    transform.OffsetX = x;
    transform.OffsetY = y;
    transform.Opacity = opacity;
    transform.Apply(page);
}

// Whole divisions rounded towards minus infinity, for offsets left of or above a part.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void WatermarkImage(const Page& mark, std::uint8_t opacity, const std::string& caption, Page& page,
                    const std::filesystem::path& font) {
    if (page.empty()) return;
    Page canvas = markCanvas(mark, page);
    if (!caption.empty()) {
        CaptionText text(font);
        text.setPointSize(36);
        text.setBold(true);
        const int textWidth = text.textWidth(caption), textHeight = text.textHeight();
        // Centred across the canvas, with its bottom 10 pixels above the canvas bottom, inside the
        // 30-pixel strip.
        text.draw(canvas, (canvas.width() - textWidth) / 2, canvas.height() - textHeight - 10, caption);
    }
    stamp(canvas, opacity, page, 20, 20);
}

void WatermarkPart(const Page& mark, std::uint8_t opacity, Page& part, int left, int top, int factor) {
    if (part.empty()) return;
    factor = std::max(1, factor);
    // Page pixel 20 in part coordinates. For example, left 100 with factor 2 gives floorDiv(-80,
    // 2) = -40, so the mark starts 40 part pixels left of the part; floorDiv(-7, 2) gives -4, not
    // -3.
    const int x = floorDiv(20 - left, factor), y = floorDiv(20 - top, factor);
    // A part the mark does not reach is not copied.
    if (x >= part.width() || y >= part.height() || x + markWidth(part.dpiX()) <= 0 ||
        y + markHeight(part.dpiX()) + 30 <= 0)
        return;
    // The canvas is sized at the part's reduced resolution, so the mark shrinks with the part.
    stamp(markCanvas(mark, part), opacity, part, x, y);
}

}  // namespace dokarscan::imaging
