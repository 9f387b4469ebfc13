#pragma once

#include <string>
#include <vector>

namespace dokarscan::platform::twain {

// One setting of a source as its own dialog shows it: a switch, a number in a
// range, a choice among texts, or free text. Sources fill it from the device's
// own descriptions and read the operator's value back.
struct SourceOption {
    enum class Kind { Toggle, Number, Choice, Text };
    std::string name;   // the device's own name of the setting
    std::string title;  // what the dialog shows
    std::string group;  // the heading it is shown under (may be empty)
    std::string unit;   // "dpi", "mm", "%", ... (may be empty)
    Kind kind = Kind::Text;
    bool on = false;   // Toggle
    double value = 0;  // Number
    double min = 0;
    double max = 0;
    double step = 1;
    int decimals = 0;
    std::vector<std::string> choices;  // Choice
    std::string text;                  // Choice (one of choices) and Text
};

using SourceOptions = std::vector<SourceOption>;

}  // namespace dokarscan::platform::twain
