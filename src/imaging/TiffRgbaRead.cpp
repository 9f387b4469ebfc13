/*
 * Fills a page from a TIFF through libtiff's RGBA image interface, once libtiff confirms it can
 * read the page that way. Rows are decoded a band of at most 64 at a time into a 32-bit raster.
 * The red, green and blue of each pixel are copied into the page through a PixelColourSetter. A
 * libtiff warning raised while a band decodes ends the read with an error. Progress is reported at
 * fixed points before and after the rows.
 */
#include "imaging/TiffRgbaRead.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ETiffError.h"
#include "imaging/PixelAccess.h"
#include "imaging/TiffHandle.h"

namespace dokarscan::imaging {

void ReadTiffRgba(const TiffHandle& handle, Page& page, const std::function<void(int)>& progress) {
    TIFF* tif = handle;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) throw ETiffError("TIFFRGBAImageOK", message);
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif, 1, message)) throw ETiffError("TIFFRGBAImageBegin", message);
    // Begin has succeeded by here, so the guard ends the image on every way out, the throws below
    // included.
    std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> guard(&img, TIFFRGBAImageEnd);
    // Orientation is applied by the caller; read the rows as stored, top first.
    img.req_orientation = ORIENTATION_TOPLEFT;
    img.orientation = ORIENTATION_TOPLEFT;
    const int width = page.width(), height = page.height();
    constexpr int kBand = 64;
    // The raster holds one band only: a page 2000 pixels wide needs 2000 × 64 words, 512,000
    // bytes, however tall it is.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * kBand);
    PixelColourSetter setter(page);
    if (progress) progress(5);
    if (progress) progress(10);
    for (int top = 0; top < height; top += kBand) {
        // The last band may be short: a 150-row page is read as bands of 64, 64 and 22 rows.
        int rows = std::min(kBand, height - top);
        img.row_offset = top;
        img.col_offset = 0;
        // Counting warnings per band lets the error name the band's first row.
        const int warningsBefore = handle.warningCount();
        if (!TIFFRGBAImageGet(&img, raster.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows)))
            throw ETiffError("TIFFRGBAImageGet", handle.lastError());
        // The decoders only warn about damaged data and make up the rest.
        if (handle.warningCount() != warningsBefore)
            throw ETiffError("damaged page data at row " + std::to_string(top), handle.lastWarning());
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t* px = raster.data() + static_cast<std::size_t>(r) * width;
            for (int x = 0; x < width; ++x)
                setter.set(x, top + r,
                           {static_cast<std::uint8_t>(TIFFGetR(px[x])), static_cast<std::uint8_t>(TIFFGetG(px[x])),
                            static_cast<std::uint8_t>(TIFFGetB(px[x]))});
        }
    }
    if (progress) progress(80);
    if (progress) progress(90);
}

}  // namespace dokarscan::imaging
