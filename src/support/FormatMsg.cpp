/*
 * Copies the text character by character and replaces each placeholder with the next argument's
 * text.
 */
#include "support/FormatMsg.h"

namespace dokarscan::support {

std::string FormatMsg(std::string_view text, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(text.size());
    auto next = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char kind = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c != '%' || kind == '\0') {
            out += c;
            continue;
        }
        if (kind == '%') {
            out += '%';
            ++i;
        } else if (kind == 's' || kind == 'S' || kind == 'd' || kind == 'D') {
            if (next != args.end()) out += (next++)->text();
            ++i;
        } else {
            // Only the "%" is copied here; the next character follows on the next pass.
            out += c;
        }
    }
    return out;
}

}  // namespace dokarscan::support
