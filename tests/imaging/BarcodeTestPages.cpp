/*
 * Builds barcode test fixtures: it loads PNG pages as 1-bit images, turns Code 128 values or Code
 * 39 text into lists of element widths in modules, paints such lists as black bars onto a page,
 * and rotates pages. A width list from code128Modules or code39Modules feeds paintSymbol, whose
 * returned x is the symbol's right edge.
 */
#include "BarcodeTestPages.h"

#include <stdexcept>

#include "imaging/Code128Decoder.h"
#include "imaging/Code39Decoder.h"
#include "imaging/ImageUtilities.h"
#include "imaging/TPngGraphic.h"

namespace dokarscan::test {

using imaging::Page;
using imaging::PixelFormat;

Page loadPngPage(const std::filesystem::path& file) {
    imaging::TPngGraphic png;
    png.LoadPageFromFile(file);
    Page page = png;
    imaging::ToBlackWhite(page);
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
        // The start value is weighted 1 and the value at index i is weighted i; for {105, 12, 12}
        // the sum is 105 + 12 + 24 = 141, so the check is 141 % 103 = 38.
        sum += static_cast<long>(i == 0 ? 1 : i) * v;
        // Values 103 to 105 take start patterns from kStarts, and lower values index
        // kCode128Table.
        add(v >= 103 ? std::string_view(kStarts[v - 103])
                     : imaging::kCode128Table[static_cast<std::size_t>(v)].pattern);
    }
    // A negative check means the computed one is used.
    int c = check >= 0 ? check : static_cast<int>(sum % 103);
    add(imaging::kCode128Table[static_cast<std::size_t>(c)].pattern);
    add("2331112");
    return modules;
}

Modules code39Modules(const std::string& text, int ratio) {
    Modules modules;
    // Characters missing from kCode39Table, the asterisks included, throw.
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
    // Dropping the last gap makes the symbol end on a bar.
    modules.pop_back();
    return modules;
}

int paintSymbol(Page& page, const Modules& modules, int x, int y, int module, int height) {
    for (std::size_t i = 0; i < modules.size(); ++i) {
        int w = modules[i] * module;
        // Only even indices are bars; odd indices are spaces and just advance x.
        if (i % 2 == 0)
            for (int row = y; row < y + height; ++row)
                for (int col = x; col < x + w; ++col) page.setBlack(col, row, true);
        x += w;
    }
    return x;
}

Page rotatedClockwise(const Page& page, int degrees) {
    Page out = page;
    imaging::RotateImage(out, degrees);
    return out;
}

}  // namespace dokarscan::test
