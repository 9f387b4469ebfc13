/*
 * Converts between bytes and MIME base64 using the alphabet and a reverse table built at compile
 * time. The stream and text forms read or convert everything first and then call the byte
 * functions.
 */
#include "support/Base64.h"

#include <algorithm>
#include <array>
#include <istream>
#include <iterator>
#include <ostream>

#include "support/TextCodec.h"

namespace dokarscan::support {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

// Maps each byte to its alphabet index and every other byte, "=" included, to -1, so decoding can
// tell filler from noise.
constexpr std::array<int, 256> makeValues() {
    std::array<int, 256> v{};
    for (auto& x : v) x = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return v;
}
constexpr std::array<int, 256> kValues = makeValues();
static_assert(kAlphabet.size() == 64);
static_assert(kValues['A'] == 0 && kValues['/'] == 63 && kValues['='] == -1);

// Turns up to four characters into up to three bytes and stops at the first "=" or at the end;
// fewer than two characters yield nothing. Example "TQ==": 19 and 16 give (19<<2)|(16>>4) = 77,
// one byte.
void decodeGroup(const char* g, std::size_t n, std::string& out) {
    if (n < 2 || g[0] == '=' || g[1] == '=') return;
    auto v = [&](std::size_t i) { return kValues[static_cast<unsigned char>(g[i])]; };
    out += static_cast<char>((v(0) << 2) | (v(1) >> 4));
    if (n < 3 || g[2] == '=') return;
    out += static_cast<char>(((v(1) & 0x0F) << 4) | (v(2) >> 2));
    if (n < 4 || g[3] == '=') return;
    out += static_cast<char>(((v(2) & 0x03) << 6) | v(3));
}

std::string readAll(std::istream& in) {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string Base64EncodeBytes(std::string_view bytes) {
    std::string out;
    // Four characters per three bytes, CR LF per 57 bytes (one 76-character line), and room for
    // the last group.
    out.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 * 2 + 8);
    std::size_t lineChars = 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        // The group is one 24-bit number read as four 6-bit indexes. For the single byte 0x4D, v =
        // 0x4D0000 gives 19 and 16, so "TQ==".
        unsigned v = b(i) << 16;
        if (n > 1) v |= b(i + 1) << 8;
        if (n > 2) v |= b(i + 2);
        out += kAlphabet[(v >> 18) & 0x3F];
        out += kAlphabet[(v >> 12) & 0x3F];
        out += n > 1 ? kAlphabet[(v >> 6) & 0x3F] : '=';
        out += n > 2 ? kAlphabet[v & 0x3F] : '=';
        lineChars += 4;
        if (lineChars >= kLineLength) {
            out += "\r\n";
            lineChars = 0;
        }
    }
    return out;
}

std::string Base64DecodeBytes(std::string_view base64) {
    std::string out;
    out.reserve(base64.size() / 4 * 3);
    char group[4];
    std::size_t n = 0;
    for (char c : base64) {
        // Noise such as CR LF is dropped before grouping, so line breaks may fall anywhere.
        if (c != '=' && kValues[static_cast<unsigned char>(c)] < 0) continue;
        group[n++] = c;
        if (n == 4) {
            decodeGroup(group, 4, out);
            n = 0;
        }
    }
    // An unfinished tail of 2 or 3 characters still decodes; a lone character is dropped.
    decodeGroup(group, n, out);
    return out;
}

void Base64EncodeStream(std::istream& in, std::ostream& out) { out << Base64EncodeBytes(readAll(in)); }

void Base64DecodeStream(std::istream& in, std::ostream& out) { out << Base64DecodeBytes(readAll(in)); }

std::string Base64EncodeText(std::string_view text, const std::string& encoding) {
    if (encoding == "UTF-8") return Base64EncodeBytes(text);
    return Base64EncodeBytes(TextCodec::convert(text, "UTF-8", encoding, true));
}

// Unlike encoding, UTF-8 also goes through TextCodec here.
std::string Base64DecodeText(std::string_view base64, const std::string& encoding) {
    return TextCodec::convert(Base64DecodeBytes(base64), encoding, "UTF-8", true);
}

}  // namespace dokarscan::support
