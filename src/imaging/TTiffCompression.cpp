/*
 * Turns TIFF compressions and pixel formats into the names used in messages, and decides which
 * compression a page of a given pixel format may be written with. SetCompression and readImage
 * both build their error text from the two name functions and check with compressionSuitsFormat.
 */
#include "imaging/TTiffCompression.h"

namespace dokarscan::imaging {

std::string compressionDisplayName(TTiffCompression c) {
    switch (c) {
        case TTiffCompression::tcNone:
            return "None";
        case TTiffCompression::tcPackBits:
            return "Packbits";
        case TTiffCompression::tcCcittG3_1D:
            return "CCITT Group 3, 1D";
        case TTiffCompression::tcCcittG3_2D:
            return "CCITT Group 3, 2D";
        case TTiffCompression::tcCcittG4:
            return "CCITT Group 4";
        case TTiffCompression::tcZLib:
            return "ZLib";
        case TTiffCompression::tcJpeg:
            return "JPEG";
        case TTiffCompression::tcLzw:
            return "LZW";
    }
    // Reached only for values outside the enumeration, because the switch has no default and every
    // named value returns above: a value cast from 9 gives "9".
    return std::to_string(static_cast<int>(c));
}

std::string pixelFormatDisplayName(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bw1:
            return "Black and white";
        case PixelFormat::Grey4:
            return "16 shades of gray";
        case PixelFormat::Grey8:
            return "256 shades of gray";
        case PixelFormat::Palette4:
            return "16 color";
        case PixelFormat::Palette8:
            return "256 color";
        case PixelFormat::Rgb24:
            return "True color";
    }
    return "Unknown";
}

bool compressionSuitsFormat(TTiffCompression c, PixelFormat format) {
    // Values above tcLzw are refused before the switch, so an out-of-range compression can never
    // pass a format case below.
    if (static_cast<int>(c) > static_cast<int>(TTiffCompression::tcLzw)) return false;
    switch (format) {
        case PixelFormat::Bw1:
            // Black and white is the only format that takes the three CCITT compressions, and it
            // takes everything except JPEG.
            return c != TTiffCompression::tcJpeg;
        case PixelFormat::Grey8:
        case PixelFormat::Rgb24:
            return c == TTiffCompression::tcNone || c == TTiffCompression::tcPackBits ||
                   c == TTiffCompression::tcZLib || c == TTiffCompression::tcJpeg || c == TTiffCompression::tcLzw;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4:
        case PixelFormat::Palette8:
            return c == TTiffCompression::tcNone || c == TTiffCompression::tcPackBits ||
                   c == TTiffCompression::tcZLib || c == TTiffCompression::tcLzw;
    }
    // Reached only by a pixel format outside the enumeration.
    return false;
}

}  // namespace dokarscan::imaging
