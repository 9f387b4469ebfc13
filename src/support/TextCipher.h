#pragma once

#include <string>
#include <string_view>

#include "support/TKelEncryption.h"

namespace dokarscan::support {

// The text cipher shared with the server. "E": the text's UTF-8 bytes, base64 (with
// its CR LF breaks), then TKelEncryption with hexadecimal output. "D": the reverse.
// The control passes its `text_key` local setting as the key. Throws
// std::invalid_argument for another direction and ConversionError for cipher text
// that is not hexadecimal or too short.
std::string EncryptText(std::string_view direction, std::string_view text, std::string_view key,
                        TKelEncryption::SeedSource seed = {});

}  // namespace dokarscan::support
