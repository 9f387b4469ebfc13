/*
 * Converts a Guid to and from the braced 8-4-4-4-12 hexadecimal text form.
 */
#include "platform/com/Guid.h"

#include <cctype>
#include <cstdio>

namespace dokarscan::platform::com {

std::string Guid::toString() const {
    char buf[40];
    // The data4 bytes are split two before the last dash and six after it; the 38 characters and
    // the terminator fit in the 40-byte buffer.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, data4[0],
                  data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

std::optional<Guid> Guid::parse(std::string_view text) {
    // Braces are stripped only when both are present; text with a single brace ends up at 37
    // characters and fails the length check.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Dashes must sit at positions 8, 13, 18 and 23; the other 32 characters must be hex
        // digits and are collected into hex.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        hex += c;
    }
    // stoull cannot fail here, because every substring is checked hex of at most eight digits.
    auto field = [&](size_t pos, size_t len) { return std::stoull(hex.substr(pos, len), nullptr, 16); };
    Guid g;
    g.data1 = static_cast<uint32_t>(field(0, 8));
    g.data2 = static_cast<uint16_t>(field(8, 4));
    g.data3 = static_cast<uint16_t>(field(12, 4));
    // data4 takes hex digits 16 to 31, two per byte.
    for (size_t i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
    return g;
}

}  // namespace dokarscan::platform::com
