#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "control/properties/ScanMode.h"

namespace dokarscan::control {

// A mode text as it was written, parsed once into the mode it names. The text
// is what goes to the server, the folders and the logs; the rules ask the kind.
class ScanModeText {
public:
    ScanModeText() = default;
    ScanModeText(std::string text) : text_(std::move(text)), kind_(parseScanMode(text_)) {}
    ScanModeText(const char* text) : ScanModeText(std::string(text)) {}

    const std::string& text() const { return text_; }
    ScanMode kind() const { return kind_; }
    bool isOneOf(std::initializer_list<ScanMode> modes) const {
        for (ScanMode m : modes)
            if (m == kind_) return true;
        return false;
    }
    // Only against a kind: a comparison with a raw text would bypass the parse.
    bool operator==(ScanMode m) const { return kind_ == m; }

private:
    std::string text_;
    ScanMode kind_ = ScanMode::Other;
};

}  // namespace dokarscan::control
