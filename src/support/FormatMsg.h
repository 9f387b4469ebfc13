#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dokarscan::support {

// One argument of FormatMsg: a text or an integer.
class FormatArg {
public:
    FormatArg(std::string_view text) : text_(text) {}
    FormatArg(const std::string& text) : text_(text) {}
    FormatArg(const char* text) : text_(text ? text : "") {}
    template <std::integral T>
    FormatArg(T value) : text_(std::to_string(value)) {}

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Fills "%s" and "%d" in a message text from the server or the language file with
// the arguments in order. Such texts are never handed to printf: a placeholder
// without an argument becomes empty, arguments without a placeholder are dropped,
// "%%" gives "%" and any other "%" stays as it is.
std::string FormatMsg(std::string_view text, std::initializer_list<FormatArg> args = {});

}  // namespace dokarscan::support
