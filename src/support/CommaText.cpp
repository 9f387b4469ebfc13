/*
 * Scans the text once, reading a quoted or a bare item at each position, then skipping blanks and
 * at most one comma.
 */
#include "support/CommaText.h"

namespace dokarscan::support {

namespace {

// Blank or control character (bytes of UTF-8 sequences are above the blank).
bool isSpace(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view text) {
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    auto skipSpaces = [&] {
        while (p < n && isSpace(text[p])) ++p;
    };
    skipSpaces();
    while (p < n) {
        std::string item;
        // An unclosed quote takes the rest of the text. Text that follows a closing quote directly
        // starts a new item.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;  // closing quote
                    break;
                }
                item += text[p++];
            }
        } else {
            // Starting on a comma gives an empty item, which is how ",," yields one.
            size_t start = p;
            while (p < n && !isSpace(text[p]) && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        skipSpaces();
        if (p < n && text[p] == ',') {
            // Trace of `a, "b,""c"" ",`: it gives a, then b,"c" with its trailing blank, then the
            // empty item added here.
            if (p + 1 == n) items.emplace_back();  // "a," ends with an empty item
            do {
                ++p;
            } while (p < n && isSpace(text[p]));
        }
    }
    return items;
}

}  // namespace dokarscan::support
