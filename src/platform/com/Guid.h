#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dokarscan::platform::com {

// A 128-bit class or interface identifier, laid out as the usual four fields.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool operator==(const Guid&) const = default;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
    std::string toString() const;
    // Accepts the text with or without braces, any letter case; nullopt when malformed.
    static std::optional<Guid> parse(std::string_view text);
};

}  // namespace dokarscan::platform::com
