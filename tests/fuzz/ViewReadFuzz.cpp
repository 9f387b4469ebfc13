// libFuzzer target of the reduced view and the part reader: a page file of any
// kind is held for a view within a small bound, parts of it are read and
// drawn. Every input must end in a view or an ImagingError; anything else is
// a finding.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/viewer/ViewRenderer.h"
#include "imaging/viewer/ViewerDocument.h"

using namespace dokarscan::imaging;

namespace {

// Small bounds, so that the pages the fuzzer makes are read reduced.
constexpr long long kBound = 4096;

void drawParts(ViewerDocument& doc, std::uint8_t choice) {
    const FileGraphic::Whole whole = doc.PageInFile();
    const int w = whole.size.width, h = whole.size.height;
    const int factor = 1 + choice % 4;
    const DecodePart parts[] = {
        {w / 4, h / 4, w / 2 + 1, h / 2 + 1, factor},
        {choice % 13 - 3, choice % 7 - 2, 64, 48, 1},
        {w - 5, h - 5, 40, 40, factor + 1},
    };
    for (const DecodePart& part : parts) {
        try {
            if (!doc.ReadPart(part)) return;
        } catch (const ImagingError&) {
            continue;
        }
        const PagePicture picture = doc.PictureFor(part.left, part.top, part.left + 32, part.top + 24, 1.0 / factor);
        for (const float zoom : {100.0f / static_cast<float>(factor), 37.5f, 250.0f})
            RenderPictureRect(picture, zoom, choice & 1, part.left * static_cast<int>(zoom) / 100,
                              part.top * static_cast<int>(zoom) / 100, 32, 24);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    const auto file = fuzz::freshScratchFile("page.tif", bytes);
    ViewerDocument doc;
    try {
        doc.LoadPageForView(file, 1, kBound);
    } catch (const ImagingError&) {
        return 0;
    }
    const PagePicture held = doc.PictureFor(0, 0, 64, 64, 0.1);
    RenderPictureRect(held, 10.0f, false, 0, 0, 16, 16);
    if (doc.Reduced()) drawParts(doc, choice);
    // A part asked for straight from the reader, whatever the page's size.
    try {
        std::istringstream in{std::string(bytes)};
        LoadGraphicPart(in, file, 1, {choice % 9, choice % 5, 33, 17, 1 + choice % 3}, {16, 16});
    } catch (const ImagingError&) {
    }
    return 0;
}
