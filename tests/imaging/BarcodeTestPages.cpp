#include "BarcodeTestPages.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "imaging/Code128Decoder.h"
#include "imaging/Code39Decoder.h"

namespace dokarscan::test {

using imaging::Page;
using imaging::PixelFormat;

Page loadPngPage(const std::filesystem::path& file) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) throw std::runtime_error("cannot open " + file.string());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> grey;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("cannot read PNG " + file.string());
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    int colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA || colour == PNG_COLOR_TYPE_PALETTE)
        png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    grey.resize(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows.push_back(grey.data() + rowBytes * static_cast<std::size_t>(y));
    png_read_image(png, rows.data());
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    int dpiX = Page::kDefaultDpi, dpiY = Page::kDefaultDpi;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        dpiX = static_cast<int>(std::lround(resX * 0.0254));
        dpiY = static_cast<int>(std::lround(resY * 0.0254));
    }
    png_destroy_read_struct(&png, &info, nullptr);

    Page page(width, height, PixelFormat::Bw1, dpiX, dpiY);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (grey[rowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)] < 128)
                page.setBlack(x, y, true);
    return page;
}

Modules code128Modules(const std::vector<int>& values, int check) {
    static const char* const kStarts[] = {"211412", "211214", "211232"};
    Modules modules;
    auto add = [&](std::string_view pattern) {
        for (char c : pattern) modules.push_back(c - '0');
    };
    long sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        sum += static_cast<long>(i == 0 ? 1 : i) * v;
        add(v >= 103 ? std::string_view(kStarts[v - 103])
                     : imaging::kCode128Table[static_cast<std::size_t>(v)].pattern);
    }
    int c = check >= 0 ? check : static_cast<int>(sum % 103);
    add(imaging::kCode128Table[static_cast<std::size_t>(c)].pattern);
    add("2331112");
    return modules;
}

Modules code39Modules(const std::string& text, int ratio) {
    Modules modules;
    for (char ch : "*" + text + "*") {
        const imaging::Code39Record* record = nullptr;
        for (const auto& r : imaging::kCode39Table)
            if (r.character == static_cast<char16_t>(ch)) record = &r;
        if (!record) throw std::invalid_argument("no Code 39 character");
        for (int i = 0; i < 9; ++i) {
            // Elements alternate bar, space; bars are bits 8..4, spaces 3..0.
            bool wide = i % 2 == 0 ? (record->pattern >> (8 - i / 2)) & 1 : (record->pattern >> (3 - i / 2)) & 1;
            modules.push_back(wide ? ratio : 1);
        }
        modules.push_back(1);  // gap between characters
    }
    modules.pop_back();
    return modules;
}

int paintSymbol(Page& page, const Modules& modules, int x, int y, int module, int height) {
    for (std::size_t i = 0; i < modules.size(); ++i) {
        int w = modules[i] * module;
        if (i % 2 == 0)
            for (int row = y; row < y + height; ++row)
                for (int col = x; col < x + w; ++col) page.setBlack(col, row, true);
        x += w;
    }
    return x;
}

Page rotatedClockwise(const Page& page, int degrees) {
    const int w = page.width(), h = page.height();
    bool quarter = degrees == 90 || degrees == 270;
    Page out(quarter ? h : w, quarter ? w : h, PixelFormat::Bw1, quarter ? page.dpiY() : page.dpiX(),
             quarter ? page.dpiX() : page.dpiY());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!page.isBlack(x, y)) continue;
            switch (degrees) {
                case 90:
                    out.setBlack(h - 1 - y, x, true);
                    break;
                case 180:
                    out.setBlack(w - 1 - x, h - 1 - y, true);
                    break;
                case 270:
                    out.setBlack(y, w - 1 - x, true);
                    break;
                default:
                    out.setBlack(x, y, true);
                    break;
            }
        }
    return out;
}

}  // namespace dokarscan::test
