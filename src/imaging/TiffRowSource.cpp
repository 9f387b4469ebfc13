/*
 * Decodes the rows of plain, non-JPEG TIFF pages for a caller that asks for them in order.
 * PlainLayout reads the page's tags and decides whether this source can take the page, and
 * BandBytes estimates what it will hold. The constructor sizes its buffers from that layout and
 * the part asked for. Row either reads a scanline directly, for strips with planes together, or
 * fills a band of strips or tiles through readBand. toEightBits then turns that row into packed
 * 1-bit or interleaved 8-bit samples. Any libtiff warning since construction ends the read with an
 * error.
 */
#include "imaging/TiffRowSource.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "imaging/ETiffError.h"
#include "imaging/Page.h"
#include "imaging/TiffHandle.h"

namespace dokarscan::imaging {

std::optional<TiffRowSource::Layout> TiffRowSource::PlainLayout(const TiffHandle& handle) {
    TIFF* tif = handle;
    std::uint32_t width = 0, height = 0;
    // Pages with a missing or zero size, or a side over kMaxSide, get nothing here.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0 || width > static_cast<std::uint32_t>(Page::kMaxSide) ||
        height > static_cast<std::uint32_t>(Page::kMaxSide))
        return std::nullopt;
    std::uint16_t compression = COMPRESSION_NONE, photometric = 0, bits = 0, samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool ccitt = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                       compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
    // A missing tag leaves 0, which is PHOTOMETRIC_MINISWHITE, so such a page counts as grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0;
    // CCITT pages may omit BitsPerSample and are taken as 1-bit; for others a missing tag leaves
    // 0, which no check below accepts.
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) bits = ccitt ? 1 : 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool greyRows = grey && samples == 1 && (bits == 1 || bits == 8 || bits == 16);
    const bool colourRows = photometric == PHOTOMETRIC_RGB && samples == 3 && (bits == 8 || bits == 16);
    if (compression == COMPRESSION_JPEG || !(greyRows || colourRows)) return std::nullopt;
    std::uint32_t rowsPerStrip = 0;
    // The defaulted value can exceed the page when one strip holds it all, so it is clipped to the
    // height.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A single-sample page is laid out the same whether its planes are separate or not, so only
    // several samples count as planes apart.
    return Layout{static_cast<int>(width),
                  static_cast<int>(height),
                  bits,
                  samples,
                  planar == PLANARCONFIG_SEPARATE && samples > 1,
                  TIFFIsTiled(tif) != 0,
                  std::min(rowsPerStrip, height)};
}

std::size_t TiffRowSource::BandBytes(const TiffHandle& handle, const Layout& layout) {
    // Bytes per row rounded up to whole bytes: 1-bit at width 1001 gives 126, 8-bit RGB at width
    // 1000 gives 3000.
    const std::size_t row = (static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.samples) *
                                 static_cast<std::size_t>(layout.bits) +
                             7) /
                            8;
    std::uint32_t tileHeight = 0;
    if (layout.tiled && TIFFGetField(handle, TIFFTAG_TILELENGTH, &tileHeight)) return row * tileHeight * 2;
    // Strips of planes apart are held a strip of each plane at a time; other strips a row.
    return layout.planesApart ? row * std::max<std::uint32_t>(layout.rowsPerStrip, 1) : row * 2;
}

TiffRowSource::TiffRowSource(const TiffHandle& handle, const Layout& layout, const DecodePart& part)
    : handle_(handle), layout_(layout), part_(part), warningsBefore_(handle.warningCount()) {
    TIFF* tif = handle;
    // With planes apart each plane row holds one sample per pixel: 8-bit RGB at width 1000 gives
    // 1000 bytes, not 3000.
    const int planeSamples = layout.planesApart ? 1 : layout.samples;
    planeRowBytes_ = (static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(planeSamples) *
                          static_cast<std::size_t>(layout.bits) +
                      7) /
                     8;
    if (layout.tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth_) ||
            !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight_) || tileWidth_ == 0 || tileHeight_ == 0)
            throw ETiffError("tile size not specified");
        bandRows_ = static_cast<int>(std::min<std::uint32_t>(tileHeight_, static_cast<std::uint32_t>(layout.height)));
    } else {
        // A band is one strip of rows, at least one, never more than the page.
        bandRows_ = static_cast<int>(std::min<std::uint32_t>(std::max<std::uint32_t>(layout.rowsPerStrip, 1),
                                                             static_cast<std::uint32_t>(layout.height)));
    }
    const int planes = layout.planesApart ? layout.samples : 1;
    const std::size_t planeBand = planeRowBytes_ * static_cast<std::size_t>(bandRows_);
    // Planes together in strips are decoded row by row; all else band by band.
    if (layout.tiled || layout.planesApart) {
        // Checked by division so that planeBand × planes cannot overflow before being compared
        // with kMaxBytes.
        if (planeBand > Page::kMaxBytes / static_cast<std::size_t>(planes))
            throw ETiffError("the page's strips or tiles are too large");
        band_.assign(planeBand * static_cast<std::size_t>(planes), 0);
    }
    // Decoding starts at the band holding the part's top: top 300 with 128-row bands starts at row
    // 256.
    firstRow_ = part.top / bandRows_ * bandRows_;
    if (layout.bits != 8 || layout.planesApart || layout.samples == 1)
        row_.resize(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.samples) + 8);
    if (!layout.tiled && !layout.planesApart) piece_.resize(planeRowBytes_ + 8);
}

void TiffRowSource::readBand(int top) {
    TIFF* tif = handle_;
    const int planes = layout_.planesApart ? layout_.samples : 1;
    const int planeSamples = layout_.planesApart ? 1 : layout_.samples;
    const std::size_t planeBand = planeRowBytes_ * static_cast<std::size_t>(bandRows_);
    const int rows = std::min(bandRows_, layout_.height - top);
    const auto fail = [&](const char* what) { throw ETiffError(what, handle_.lastError()); };
    if (!layout_.tiled) {
        // Separate planes store their strips plane after plane: with 3 planes and 10 strips each,
        // band 2 of plane 1 is strip 12.
        const std::uint32_t stripsPerPlane = TIFFNumberOfStrips(tif) / static_cast<std::uint32_t>(planes);
        const auto inPlane = static_cast<std::uint32_t>(top / bandRows_);
        for (int p = 0; p < planes; ++p) {
            const std::uint32_t strip = static_cast<std::uint32_t>(p) * stripsPerPlane + inPlane;
            // Only the band's rows are asked for, so a short last strip is not a failure; fewer
            // bytes than that is.
            const auto size = static_cast<tmsize_t>(planeRowBytes_ * static_cast<std::size_t>(rows));
            if (TIFFReadEncodedStrip(tif, strip, band_.data() + planeBand * static_cast<std::size_t>(p), size) < size)
                fail("TIFFReadEncodedStrip");
        }
    } else {
        const tmsize_t tileSize = TIFFTileSize(tif);
        if (tileSize <= 0) fail("bad tile size");
        piece_.resize(static_cast<std::size_t>(tileSize));
        const std::size_t tileRowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
        // Only the tiles under the part's columns.
        const std::uint32_t firstX = static_cast<std::uint32_t>(part_.left) / tileWidth_ * tileWidth_;
        const auto endX = static_cast<std::uint32_t>(part_.left + part_.width);
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t x = firstX; x < endX; x += tileWidth_) {
                if (TIFFReadTile(tif, piece_.data(), x, static_cast<std::uint32_t>(top), 0, static_cast<tsample_t>(p)) <
                    0)
                    fail("TIFFReadTile");
                // The tile's columns that lie on the page, in bytes of the plane's rows.
                const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(planeSamples) *
                                       static_cast<std::size_t>(layout_.bits) / 8;
                // The rightmost tile can reach past the page: 8-bit grey, width 1000, 256-wide
                // tiles, the tile at 768 copies min(256, 232) = 232 bytes.
                const std::size_t bytes = std::min(tileRowBytes, planeRowBytes_ - at);
                // Tile rows in piece_ are tileRowBytes apart, page rows in band_ planeRowBytes_
                // apart; rows past the page's end are not copied.
                for (int r = 0; r < rows; ++r)
                    std::memcpy(band_.data() + planeBand * static_cast<std::size_t>(p) +
                                    static_cast<std::size_t>(r) * planeRowBytes_ + at,
                                piece_.data() + static_cast<std::size_t>(r) * tileRowBytes, bytes);
            }
    }
    // Row compares bandTop_ with each asked row to decide whether this band still covers it.
    bandTop_ = top;
}

const std::uint8_t* TiffRowSource::Row(int y) {
    TIFF* tif = handle_;
    const std::uint8_t* planes[3] = {};
    if (!layout_.tiled && !layout_.planesApart) {
        // Scanlines of a strip decode in sequence, which is why rows must come in order from
        // FirstRow().
        if (TIFFReadScanline(tif, piece_.data(), static_cast<std::uint32_t>(y), 0) < 0)
            throw ETiffError("TIFFReadScanline", handle_.lastError());
        planes[0] = piece_.data();
    } else {
        // A band is read on the first call, when bandTop_ is still -1, and whenever y passes the
        // band held; in-order rows decode each band once.
        if (bandTop_ < 0 || y >= bandTop_ + bandRows_) readBand(y / bandRows_ * bandRows_);
        const std::size_t planeBand = planeRowBytes_ * static_cast<std::size_t>(bandRows_);
        const int count = layout_.planesApart ? layout_.samples : 1;
        for (int p = 0; p < count; ++p)
            planes[p] = band_.data() + planeBand * static_cast<std::size_t>(p) +
                        static_cast<std::size_t>(y - bandTop_) * planeRowBytes_;
    }
    // The decoders only warn about damaged data and make up the rest.
    if (handle_.warningCount() != warningsBefore_)
        throw ETiffError("damaged page data at row " + std::to_string(y), handle_.lastWarning());
    return toEightBits(planes);
}

const std::uint8_t* TiffRowSource::toEightBits(const std::uint8_t* const* planes) {
    // 1-bit rows stay packed, and 8-bit samples stored together are already interleaved as handed
    // out.
    if (layout_.bits == 1 || (layout_.bits == 8 && !layout_.planesApart)) return planes[0];
    const auto width = static_cast<std::size_t>(layout_.width);
    const auto samples = static_cast<std::size_t>(layout_.samples);
    std::uint8_t* out = row_.data();
    // Separate 8-bit planes are interleaved: pixel x takes planes[0][x], planes[1][x],
    // planes[2][x] in turn.
    if (layout_.bits == 8) {
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t s = 0; s < samples; ++s) out[x * samples + s] = planes[s][x];
        return out;
    }
    // 16-bit samples keep their high byte, as the whole read keeps it.
    for (std::size_t x = 0; x < width; ++x)
        for (std::size_t s = 0; s < samples; ++s) {
            std::uint16_t v = 0;
            // libtiff hands decoded 16-bit samples over in native byte order, so v >> 8 keeps the
            // high byte: 0xABCD gives 0xAB.
            const std::uint8_t* from = layout_.planesApart ? planes[s] + 2 * x : planes[0] + 2 * (x * samples + s);
            std::memcpy(&v, from, 2);
            out[x * samples + s] = static_cast<std::uint8_t>(v >> 8);
        }
    return out;
}

}  // namespace dokarscan::imaging
