// libFuzzer target for one image reader, chosen when compiled:
// -DFUZZ_TIFF, -DFUZZ_JPEG, -DFUZZ_PNG, -DFUZZ_BMP or -DFUZZ_DIB (see scripts/fuzz).
// Every input must end in a page or an ImagingError; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "imaging/ImagingError.h"
#include "imaging/PackedDib.h"
#include "imaging/TBitmapGraphic.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TPngGraphic.h"
#include "imaging/TTiffGraphic.h"

using namespace dokarscan::imaging;

namespace {

template <class G>
void readWith(const std::string& bytes) {
    std::istringstream in(bytes);
    G graphic;
    try {
        graphic.LoadPageFromStream(in, 1);
    } catch (const ImagingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
#if defined(FUZZ_TIFF)
    readWith<TTiffGraphic>(bytes);
    try {
        std::istringstream in(bytes);
        TTiffGraphic g;
        if (g.PageCount(in) > 1) {
            std::istringstream again(bytes);
            g.LoadPageFromStream(again, 2);
        }
    } catch (const ImagingError&) {
    }
    // Appending a page to a damaged file must fail cleanly or leave a readable one.
    try {
        std::stringstream io(bytes, std::ios::in | std::ios::out | std::ios::binary);
        TTiffGraphic page;
        page.NewImage(8, 8, PixelFormat::Bw1, {}, 200, 200);
        page.AppendToStream(io);
    } catch (const ImagingError&) {
    }
#elif defined(FUZZ_JPEG)
    readWith<TJpegGraphic>(bytes);
#elif defined(FUZZ_PNG)
    readWith<TPngGraphic>(bytes);
#elif defined(FUZZ_BMP)
    readWith<TBitmapGraphic>(bytes);
#elif defined(FUZZ_DIB)
    try {
        ReadPackedDib(data, size);
    } catch (const ImagingError&) {
    }
#else
#error "choose a reader with -DFUZZ_..."
#endif
    return 0;
}
