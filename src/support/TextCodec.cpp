/*
 * Converts text through iconv. convert does the raw work, growing its output buffer as needed and,
 * when lossy, writing "?" for each bad input character. decode picks the source encoding from a
 * byte-order mark or else the code page; encode writes lossily in the code page, or strictly in a
 * marked UTF encoding. The code page is fixed at construction.
 */
#include "support/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include "support/LocalSettings.h"

namespace dokarscan::support {

namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

TextCodec::TextCodec(std::string codepage) : codepage_(std::move(codepage)) {
    if (codepage_.empty()) codepage_ = LocalSettings::current().codepage;
}

std::string TextCodec::convert(std::string_view bytes, const std::string& from, const std::string& to, bool lossy) {
    // Empty input returns before iconv_open, so even unknown encoding names pass with empty text.
    if (bytes.empty()) return {};
    iconv_t raw = iconv_open(to.c_str(), from.c_str());
    if (raw == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("unknown text encoding: " + from + " or " + to);
    std::unique_ptr<void, IconvCloser> cd(raw);

    std::string out;
    // A first guess of four output bytes per input byte plus slack; E2BIG below doubles the
    // buffer.
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t done = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        size_t rc = iconv(raw, &in, &inLeft, &outPtr, &outLeft);
        // done is recomputed after every call because iconv advances the output even when it stops
        // partway.
        done = out.size() - outLeft;
        // Any result other than -1 means the rest of the input was converted.
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // The resize comes before the next round takes out.data() again, as resizing may move
            // the buffer.
            out.resize(out.size() * 2);
        } else if (lossy && (errno == EILSEQ || errno == EINVAL)) {
            // Skip one input character (for UTF-8 input, the whole sequence); a
            // sequence cut off at the end counts as one bad character too.
            size_t skip = 1;
            if (from == "UTF-8") {
                unsigned char c = static_cast<unsigned char>(*in);
                // The lead byte gives the sequence length: 0xE4 expects 3 bytes, while a stray
                // continuation byte or a byte of 0xF8 or more is skipped alone.
                size_t want = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                // Only the continuation bytes that follow belong to the bad character.
                while (skip < want && skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
            }
            in += skip;
            inLeft -= skip;
            // Keeps room for the '?' when the buffer is nearly full.
            if (out.size() - done < 4) out.resize(out.size() * 2);
            out[done++] = '?';
        } else {
            // A strict conversion stops at the first bad sequence and returns nothing of its
            // output.
            throw std::runtime_error("text is not valid " + from);
        }
    }
    out.resize(done);
    return out;
}

std::string TextCodec::decode(std::string_view bytes) const {
    Bom ignored;
    return decode(bytes, ignored);
}

std::string TextCodec::decode(std::string_view bytes, Bom& found) const {
    auto starts = [&](std::string_view p) { return bytes.substr(0, p.size()) == p; };
    // A UTF-8 mark needs no conversion: the rest is returned as it is, unchecked.
    if (starts("\xEF\xBB\xBF")) {
        found = Bom::Utf8;
        return std::string(bytes.substr(3));
    }
    if (starts("\xFF\xFE")) {
        found = Bom::Utf16LE;
        return convert(bytes.substr(2), "UTF-16LE", "UTF-8");
    }
    if (starts("\xFE\xFF")) {
        found = Bom::Utf16BE;
        return convert(bytes.substr(2), "UTF-16BE", "UTF-8");
    }
    found = Bom::None;
    // Without a mark the bytes are read strictly in the code page, so a caller can catch the
    // failure and fall back.
    return convert(bytes, codepage_, "UTF-8");
}

// Lossy only here; the UTF-16 encodings in the other overload fail on bad input.
std::string TextCodec::encode(std::string_view utf8) const { return convert(utf8, "UTF-8", codepage_, true); }

std::string TextCodec::encode(std::string_view utf8, Bom bom) const {
    switch (bom) {
        case Bom::Utf8:
            return "\xEF\xBB\xBF" + std::string(utf8);
        case Bom::Utf16LE:
            return "\xFF\xFE" + convert(utf8, "UTF-8", "UTF-16LE");
        case Bom::Utf16BE:
            return "\xFE\xFF" + convert(utf8, "UTF-8", "UTF-16BE");
        case Bom::None:
            break;
    }
    return encode(utf8);
}

}  // namespace dokarscan::support
