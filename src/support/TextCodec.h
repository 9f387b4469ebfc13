#pragma once

#include <string>
#include <string_view>

namespace dokarscan::support {

// Conversion between the control's internal text (UTF-8) and bytes on disk.
// The "ANSI code page" of the original platform is the `codepage` local setting.
class TextCodec {
public:
    enum class Bom { None, Utf8, Utf16LE, Utf16BE };

    // codepage: an iconv name such as "CP950"; empty means the local setting.
    explicit TextCodec(std::string codepage = {});

    const std::string& codepage() const { return codepage_; }

    // Bytes read from a file: a byte-order mark selects UTF-8 or UTF-16,
    // otherwise the bytes are in the code page. Unconvertible bytes throw.
    std::string decode(std::string_view bytes) const;
    // Like decode, and tells which byte-order mark was found.
    std::string decode(std::string_view bytes, Bom& found) const;

    // UTF-8 text to bytes in the code page (no byte-order mark). Characters the
    // code page lacks become "?".
    std::string encode(std::string_view utf8) const;
    // UTF-8 text to bytes with the given byte-order mark and its encoding.
    std::string encode(std::string_view utf8, Bom bom) const;

    // Plain iconv conversion; throws std::runtime_error on invalid input.
    static std::string convert(std::string_view bytes, const std::string& from, const std::string& to,
                               bool lossy = false);

private:
    std::string codepage_;
};

}  // namespace dokarscan::support
