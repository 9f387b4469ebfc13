// Writing a page as a new TIFF, and appending it to a TIFF in a stream or a file.

#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "imaging/TTiffGraphic.h"
#include "imaging/TiffCompressionCode.h"
#include "imaging/TiffDirectoryChain.h"
#include "imaging/TiffFields.h"
#include "imaging/TiffHandle.h"
#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

namespace {

bool isCcitt(TTiffCompression c) {
    return c == TTiffCompression::tcCcittG3_1D || c == TTiffCompression::tcCcittG3_2D ||
           c == TTiffCompression::tcCcittG4;
}

}  // namespace

// Writes one page as a complete new TIFF from the stream's put position; close writes the
// directory and can throw, so 100 percent is reported only once the page is fully out.
void TTiffGraphic::SaveToStream(std::ostream& stream) {
    TiffHandle h = TiffHandle::openWrite(stream);
    writeImage(h);
    h.close();
    progress(100);
}

// An empty stream gets a fresh TIFF through SaveToStream; otherwise the directory chain is checked
// and the page is linked in as the next directory. Both positions go to 0 because the handles take
// the TIFF's start from the current position.
void TTiffGraphic::AppendToStream(std::iostream& stream) {
    // Clears a leftover eof or fail state, which would make the seeks below do nothing.
    stream.clear();
    stream.seekg(0, std::ios::end);
    auto size = stream.tellg();
    stream.seekg(0);
    stream.seekp(0);
    if (size <= 0) {
        SaveToStream(stream);
        return;
    }
    // Runs before libtiff opens the stream for appending, since libtiff walks the chain to its end
    // to link the new page.
    CheckTiffDirectoryChain(stream, static_cast<std::uint64_t>(size));
    // The check may leave eof set and the get position elsewhere, and openAppend takes the TIFF's
    // start from tellg.
    stream.clear();
    stream.seekg(0);
    TiffHandle h = TiffHandle::openAppend(stream);
    writeImage(h);
    h.close();
    progress(100);
}

// Reads the whole file into memory, appends there and writes the result back in one piece, so an
// exception while appending leaves the file as it was. A missing or zero-length file gets a new
// single-page TIFF.
void TTiffGraphic::AppendToFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0) {
        SaveToFile(file);
        return;
    }
    std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
        buffer << in.rdbuf();
        // End of file is the normal end of the copy; any other failure of the input means the file
        // was not read whole.
        if (!in && !in.eof()) throw ImagingError("cannot read " + file.string());
    }
    AppendToStream(buffer);
    support::writeFileAtomically(file, buffer.view());
}

// Fills the handle's current directory and then writes the rows top to bottom; the caller's close
// on the handle completes the page. Progress runs from 0 to just below 100 here.
void TTiffGraphic::writeImage(TiffHandle& handle) {
    TIFF* tif = handle;
    progress(0);
    if (empty()) throw ETiffError("the page is empty");
    if (!compressionSuitsFormat(compression_, format()))
        throw ImagingError(compressionDisplayName(compression_) + " compression not supported with " +
                           pixelFormatDisplayName(format()) + " images");
    const bool jpeg = compression_ == TTiffCompression::tcJpeg;
    const bool ccitt = isCcitt(compression_);
    // libtiff knows the Group 3 options field only once the compression is Group 3, so the
    // compression is set first. Value 5 holds the two-dimensional bit (1) and the fill-bits bit
    // (4); value 4 is one-dimensional with fill bits.
    if (compression_ == TTiffCompression::tcCcittG3_1D || compression_ == TTiffCompression::tcCcittG3_2D) {
        SetTiffShort(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        SetTiffLong(tif, TIFFTAG_GROUP3OPTIONS, compression_ == TTiffCompression::tcCcittG3_2D ? 5 : 4);
    }
    // JPEG strips are 8 rows, a multiple of the JPEG block height; other compressions use the
    // page's own setting.
    SetTiffLong(tif, TIFFTAG_ROWSPERSTRIP, jpeg ? 8u : static_cast<std::uint32_t>(rowsPerStrip_));
    SetTiffShort(tif, TIFFTAG_COMPRESSION, TiffCompressionCode(compression_));
    // The JPEG quality field exists only after the line before set the compression to JPEG.
    if (jpeg) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(JpegQuality));  // a refusal is ignored
    SetTiffShort(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (int i = 0; i < kPrivateTagCount; ++i) {
        const TCustomTiffTag& tag = tags_[static_cast<std::size_t>(i)];
        // Private tag i goes out as tag kFirstPrivateTag + i, only when its Write flag is on.
        if (tag.Write) SetTiffText(tif, static_cast<ttag_t>(kFirstPrivateTag + i), tag.Value);
    }
    for (std::size_t i = 0; i < kTextTags.size(); ++i)
        if (!texts_[i].empty()) SetTiffText(tif, static_cast<ttag_t>(kTextTags[i]), texts_[i]);
    if (Text(TiffTextTag::Software).empty()) SetTiffText(tif, TIFFTAG_SOFTWARE, kDefaultSoftware);
    if (Text(TiffTextTag::DateTime).empty()) {
        support::LocalTime t = support::toLocalTime(clock_->now());
        char text[32];
        // The 19-character TIFF DateTime form "YYYY:MM:DD HH:MM:SS"; 32 bytes leave room.
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        SetTiffText(tif, TIFFTAG_DATETIME, text);
    }
    SetTiffShort(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    SetTiffFloat(tif, TIFFTAG_XRESOLUTION, static_cast<double>(static_cast<std::uint16_t>(dpiX())));
    SetTiffFloat(tif, TIFFTAG_YRESOLUTION, static_cast<double>(static_cast<std::uint16_t>(dpiY())));
    SetTiffLong(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width()));
    SetTiffLong(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height()));

    const PixelFormat fmt = format();
    // Bw1 gives 1 bit, Grey4 and Palette4 give 4, and every other format gives 8 bits per sample
    // (Rgb24 with three samples).
    const int bits = fmt == PixelFormat::Bw1 ? 1 : (fmt == PixelFormat::Grey4 || fmt == PixelFormat::Palette4) ? 4 : 8;
    const bool palette = fmt == PixelFormat::Palette4 || fmt == PixelFormat::Palette8;
    std::uint32_t photometric = PHOTOMETRIC_MINISBLACK;
    // A CCITT 1-bit page is stored min-is-white with its rows inverted below, so the picture comes
    // out unchanged.
    if (fmt == PixelFormat::Bw1 && ccitt) photometric = PHOTOMETRIC_MINISWHITE;
    if (palette) photometric = PHOTOMETRIC_PALETTE;
    if (fmt == PixelFormat::Rgb24) photometric = PHOTOMETRIC_RGB;
    SetTiffShort(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint32_t>(bits));
    SetTiffShort(tif, TIFFTAG_SAMPLESPERPIXEL, fmt == PixelFormat::Rgb24 ? 3u : 1u);
    SetTiffShort(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (palette) {
        // The colour map has 2^bits entries, 16 or 256. Entries past the page's palette stay 0,
        // and each 8-bit channel moves to the high byte of TIFF's 16-bit value; for example, 255
        // becomes 65280.
        std::size_t n = std::size_t(1) << bits;
        std::vector<std::uint16_t> r(n, 0), g(n, 0), b(n, 0);
        const auto& pal = this->palette();
        for (std::size_t i = 0; i < n && i < pal.size(); ++i) {
            r[i] = static_cast<std::uint16_t>(pal[i].red << 8);
            g[i] = static_cast<std::uint16_t>(pal[i].green << 8);
            b[i] = static_cast<std::uint16_t>(pal[i].blue << 8);
        }
        if (!TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data())) throw ETiffError("TIFFSetColormap");
    }
    // Marks the directory as one page of a multi-page file.
    SetTiffLong(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    SetTiffShort(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    SetTiffShort(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);

    // Only rows that must change are copied: CCITT rows are inverted (zero is
    // white there) and colour rows go out as red, green, blue.
    std::vector<std::uint8_t> buffer;
    // Other formats are written straight from the page's row memory; the buffer holds one
    // converted row.
    if ((fmt == PixelFormat::Bw1 && ccitt) || fmt == PixelFormat::Rgb24) buffer.resize(stride());
    for (int y = 0; y < height(); ++y) {
        // The 64-bit product keeps y * 100 from overflowing. For example, row 50 of 200 reports
        // 25, and the last row reports just below 100.
        progress(static_cast<int>(static_cast<long long>(y) * 100 / height()));
        const std::uint8_t* src = row(y);
        std::uint8_t* out = const_cast<std::uint8_t*>(src);
        if (!buffer.empty()) {
            out = buffer.data();
            if (fmt == PixelFormat::Bw1) {
                for (std::size_t i = 0; i < stride(); ++i) out[i] = static_cast<std::uint8_t>(~src[i]);
            } else {
                for (int x = 0; x < width(); ++x) {
                    // Bytes 0 and 2 of each pixel trade places; green stays.
                    out[3 * x] = src[3 * x + 2];
                    out[3 * x + 1] = src[3 * x + 1];
                    out[3 * x + 2] = src[3 * x];
                }
            }
        }
        // libtiff takes the rows in increasing order, which this loop keeps; the error text is the
        // handle's first libtiff error.
        if (TIFFWriteScanline(tif, out, static_cast<std::uint32_t>(y), 0) < 0)
            throw ETiffError("TIFFWriteScanLine", handle.lastError());
    }
}

}  // namespace dokarscan::imaging
