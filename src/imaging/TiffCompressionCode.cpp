/*
 * Translates between the page's compression choice and libtiff's compression codes, in both
 * directions. Both Group 3 choices share one code. The one- or two-dimensional difference travels
 * in the Group 3 options field, which the writer sets and CompressionFromFile reads.
 */
#include "imaging/TiffCompressionCode.h"

#include <tiffio.h>

#include <string>

#include "imaging/ETiffError.h"

namespace dokarscan::imaging {

std::uint16_t TiffCompressionCode(TTiffCompression c) {
    switch (c) {
        case TTiffCompression::tcNone:
            return COMPRESSION_NONE;
        case TTiffCompression::tcPackBits:
            return COMPRESSION_PACKBITS;
        case TTiffCompression::tcCcittG3_1D:
        case TTiffCompression::tcCcittG3_2D:
            return COMPRESSION_CCITTFAX3;
        case TTiffCompression::tcCcittG4:
            return COMPRESSION_CCITTFAX4;
        case TTiffCompression::tcZLib:
            return COMPRESSION_DEFLATE;
        case TTiffCompression::tcJpeg:
            return COMPRESSION_JPEG;
        case TTiffCompression::tcLzw:
            return COMPRESSION_LZW;
    }
    // Reached only by a value outside the listed enumerators.
    return COMPRESSION_NONE;
}

TTiffCompression CompressionFromFile(TIFF* tif, std::uint16_t code) {
    switch (code) {
        case COMPRESSION_NONE:
            return TTiffCompression::tcNone;
        // The older CCITT run-length codes read as one-dimensional Group 3.
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
            return TTiffCompression::tcCcittG3_1D;
        case COMPRESSION_CCITTFAX3: {
            std::uint32_t options = 0;
            // Bit 1 of the options marks two-dimensional coding; a missing field counts as
            // one-dimensional.
            if (TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options) && (options & 1))
                return TTiffCompression::tcCcittG3_2D;
            return TTiffCompression::tcCcittG3_1D;
        }
        case COMPRESSION_CCITTFAX4:
            return TTiffCompression::tcCcittG4;
        case COMPRESSION_LZW:
            return TTiffCompression::tcLzw;
        case COMPRESSION_JPEG:
            return TTiffCompression::tcJpeg;
        case COMPRESSION_PACKBITS:
            return TTiffCompression::tcPackBits;
        case COMPRESSION_DEFLATE:
            return TTiffCompression::tcZLib;
        default:
            break;
    }
    // Any other code stops reading, with the code's number in the message.
    throw ETiffError("Unsupported compression tag, " + std::to_string(code));
}

}  // namespace dokarscan::imaging
