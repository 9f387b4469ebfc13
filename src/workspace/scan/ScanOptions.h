#pragma once

#include <cstdint>
#include <string>

namespace dokarscan::control {
struct ControlState;
struct ScanDefaults;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// What the scanner settings dialog shows and returns.
struct ScanOptionValues {
    bool blankDelete = true;
    int blankSize = 3072;
    std::string dpiText;  // the resolution box; empty when the resolution is none of its items
    bool duplex = false;
    bool reverse = false;
    bool boardClear = false;
    bool deskew = false;
    bool imgSetUse = false;
    int bright = 0;
    int contrast = 0;
    int rotateItem = 0;  // -1: no item
    int showItem = 2;    // -1: no item

    bool operator==(const ScanOptionValues&) const = default;
};

// The rules of the scanner settings: the dialog's values from and to the
// control's fields, the defaults button and the start-up defaults.
class ScanOptions {
public:
    static constexpr int kBrightLimit = 127;
    static constexpr int kMaxBlankSize = 10 * 1024 * 1024;
    static const int kDpiItems[11];

    static int rotateItemOf(int degrees);  // -1 outside the table
    static int rotateOfItem(int item);     // the degrees; -1 for no item
    static int showItemOf(int mode);       // -1 outside the table
    // The box's text for a resolution: empty unless it is one of the items.
    static std::string dpiTextOf(int dpi);

    static ScanOptionValues fromState(const control::ControlState& s);
    // The defaults button: the server's scan defaults, the resolution from
    // `imgdpi` or else 300 (the server names none). A rotation or display
    // default outside the tables keeps the current item.
    static ScanOptionValues defaults(const control::ScanDefaults& d, std::int32_t imgDpi,
                                     const ScanOptionValues& current);
    static int defaultDpi(std::int32_t imgDpi) { return imgDpi != 0 ? imgDpi : 300; }
    // OK: the fields take the values (an empty or unreadable resolution keeps
    // the old one; values are kept within their bounds).
    static void apply(const ScanOptionValues& v, control::ControlState& s);

    // The start-up defaults; true when the grey box is to be ticked.
    static bool ApplyScanDefaults(control::ControlState& s);
    // The pixel type after the grey box was ticked or cleared.
    static std::uint8_t pixelTypeForGrey(bool ticked, std::int32_t scanColor, std::uint8_t current);
};

}  // namespace dokarscan::workspace
