#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Blends a mark picture into a page. White parts of the mark (any channel at
// 255) leave the page as it is; on a 1-bit page only the black pixels of the
// dithered mark show.
class TWatermarkTransform {
public:
    // Percent of the mark in the blend; above 100 counts (and is stored) as 100.
    std::uint8_t Opacity = 50;
    // The mark; not owned. Null or empty: the page stays as it is.
    const Page* Watermark = nullptr;
    // Where the mark's top-left corner goes on the page, in page pixels.
    int OffsetX = 0, OffsetY = 0;

    // `dest` becomes a copy of `page` with the mark blended in. 4-bit and
    // palette pages come out as 24-bit colour.
    void ApplyOnDest(const Page& page, Page& dest);
    void Apply(Page& page);
};

// Stamps the printout's mark into the page's top-left corner: the mark
// stretched to 1.2 x 5 cm at the page's resolution, with a 30-pixel strip below
// that holds the caption (bold, 36 points), at (20, 20) with the opacity.
// `font` chooses the caption's font (empty: the installed default).
void WatermarkImage(const Page& mark, std::uint8_t opacity, const std::string& caption, Page& page,
                    const std::filesystem::path& font = {});

// The same mark (without a caption) on a picture of part of a page: `part`
// shows the page from page pixel (left, top) on, `factor` page pixels to each
// of its own, at the page's resolution reduced alike. Parts the mark does not
// reach stay as they are.
void WatermarkPart(const Page& mark, std::uint8_t opacity, Page& part, int left, int top, int factor);

}  // namespace dokarscan::imaging
