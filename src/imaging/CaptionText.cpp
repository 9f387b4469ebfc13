/*
 * Draws black caption text onto colour pages with FreeType. UTF-8 text is decoded into code
 * points, and each glyph is loaded and rendered into a grey coverage bitmap in the face's slot.
 * That coverage then darkens the canvas pixels. The constructor opens a face at 12 points, and
 * setPointSize changes the size that textHeight, textWidth and draw all read. Measuring and
 * drawing advance the same 26.6 fixed-point pen, so a measured width matches the drawn one.
 */
#include "imaging/CaptionText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <vector>

#include "imaging/ImagingError.h"

namespace dokarscan::imaging {

namespace {

// Tried in order when no font path is given; the first that opens is used.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// Code points of UTF-8 text; bytes that do not decode become U+FFFD.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // Continuation byte count from the lead byte's high bits: 110xxxxx gives 1, 1110xxxx 2,
        // 11110xxx 3, anything else -1. A sequence running past the end also becomes U+FFFD.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Example: C3 A9 keeps 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // On a bad continuation only the lead byte is consumed, so the next byte is decoded
        // afresh.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace

struct CaptionText::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Impl() {
        // The face is freed before the library that owns it.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    // Loads a glyph (emboldened when asked) and leaves it rendered in the slot.
    bool load(char32_t cp, bool bold) {
        // Embedded bitmaps are skipped so an outline is loaded, which emboldening and the grey
        // render both need.
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) return false;
        if (bold) FT_GlyphSlot_Embolden(face->glyph);
        return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    }
};

CaptionText::CaptionText(const std::filesystem::path& font) : impl_(new Impl) {
    if (FT_Init_FreeType(&impl_->library)) {
        // The destructor does not run when a constructor throws, so the Impl is freed here.
        delete impl_;
        throw ImagingError("cannot start the font engine");
    }
    std::vector<std::filesystem::path> candidates;
    if (!font.empty())
        candidates.push_back(font);
    else
        candidates.assign(std::begin(kFonts), std::end(kFonts));
    for (const auto& path : candidates)
        if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) == 0) break;
    if (!impl_->face) {
        delete impl_;
        throw ImagingError("no font for captions" + (font.empty() ? std::string() : ": " + font.string()));
    }
    setPointSize(12);
}

CaptionText::~CaptionText() { delete impl_; }

void CaptionText::setPointSize(int points) {
    // Pixel size at 96 pixels per inch: 12 points give 16 pixels, never below 1.
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(std::max(1, points * 96 / 72)));
}

int CaptionText::textHeight() const {
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    // Metrics are 26.6 fixed point and the descender is negative, so this is the full line height
    // rounded up to pixels.
    return static_cast<int>((m.ascender - m.descender + 63) >> 6);
}

int CaptionText::textWidth(const std::string& utf8) {
    long width = 0;
    for (char32_t cp : codePoints(utf8))
        if (impl_->load(cp, bold_)) width += impl_->face->glyph->advance.x;
    return static_cast<int>((width + 63) >> 6);
}

void CaptionText::draw(Page& canvas, int left, int top, const std::string& utf8) {
    if (canvas.format() != PixelFormat::Rgb24) throw ImagingError("captions are drawn on colour pages only");
    const int baseline = top + static_cast<int>(impl_->face->size->metrics.ascender >> 6);
    long penX = static_cast<long>(left) << 6;
    for (char32_t cp : codePoints(utf8)) {
        if (!impl_->load(cp, bold_)) continue;
        const FT_GlyphSlot g = impl_->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int x0 = static_cast<int>(penX >> 6) + g->bitmap_left, y0 = baseline - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = y0 + static_cast<int>(r);
            if (y < 0 || y >= canvas.height()) continue;
            const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
            std::uint8_t* dst = canvas.row(y);
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = x0 + static_cast<int>(c);
                if (x < 0 || x >= canvas.width() || !src[c]) continue;
                for (int k = 0; k < 3; ++k)  // black ink with the glyph's coverage
                    dst[3 * x + k] = static_cast<std::uint8_t>(dst[3 * x + k] * (255 - src[c]) / 255);
            }
        }
        penX += g->advance.x;
    }
}

}  // namespace dokarscan::imaging
