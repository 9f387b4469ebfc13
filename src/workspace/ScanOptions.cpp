/*
 * Moves scanner settings between the control state and the scan options dialog, and fills in
 * defaults. Brightness, contrast and blank size are clamped each way. A DPI, rotation or show mode
 * that is not among the offered items becomes empty text or -1 for the dialog, and leaves the
 * state unchanged when written back.
 */
#include "workspace/scan/ScanOptions.h"

#include <algorithm>
#include <charconv>

#include "control/properties/ControlState.h"

namespace dokarscan::workspace {

const int ScanOptions::kDpiItems[11] = {75, 100, 150, 180, 200, 240, 300, 360, 400, 600, 720};

namespace {

// Maps a dialog item index to degrees: item 1 is 270 and item 3 is 90.
constexpr int kRotations[4] = {0, 270, 180, 90};

int clampBright(int v) { return std::clamp(v, -ScanOptions::kBrightLimit, ScanOptions::kBrightLimit); }

}  // namespace

int ScanOptions::rotateItemOf(int degrees) {
    for (int i = 0; i < 4; ++i)
        if (kRotations[i] == degrees) return i;
    return -1;
}

int ScanOptions::rotateOfItem(int item) { return item >= 0 && item < 4 ? kRotations[item] : -1; }

int ScanOptions::showItemOf(int mode) { return mode >= 0 && mode <= 2 ? mode : -1; }

std::string ScanOptions::dpiTextOf(int dpi) {
    // A DPI not among the items, such as 250, gives empty text.
    for (int item : kDpiItems)
        if (item == dpi) return std::to_string(dpi);
    return {};
}

ScanOptionValues ScanOptions::fromState(const control::ControlState& s) {
    ScanOptionValues v;
    v.blankDelete = s.scanner.blankDelete;
    v.blankSize = std::clamp(s.scanner.blankSize, 0, kMaxBlankSize);
    v.dpiText = dpiTextOf(control::scanDpiOf(s.props));
    v.duplex = s.params.scanDuplex;
    v.reverse = s.scanner.scanReverse;
    v.boardClear = s.scanner.scanBoardClear;
    v.deskew = s.scanner.scanDeskew;
    v.imgSetUse = s.scanner.scanImgSetUse;
    v.bright = clampBright(s.scanner.scanBright);
    v.contrast = clampBright(s.scanner.scanContrast);
    v.rotateItem = rotateItemOf(s.scanner.scanRotate);
    v.showItem = showItemOf(s.scanner.scanShowMode);
    return v;
}

// Starts from the current values, so an invalid default rotation or show mode keeps the dialog's
// present choice; the DPI comes from defaultDpi of imgDpi.
ScanOptionValues ScanOptions::defaults(const control::ScanDefaults& d, std::int32_t imgDpi,
                                       const ScanOptionValues& current) {
    ScanOptionValues v = current;
    v.blankDelete = d.blankDelete;
    v.blankSize = std::clamp(d.blankSize, 0, kMaxBlankSize);
    v.dpiText = dpiTextOf(defaultDpi(imgDpi));
    v.duplex = d.scanDuplex;
    v.reverse = d.scanReverse;
    v.boardClear = d.boardClear;
    v.deskew = d.scanDeskew;
    v.imgSetUse = d.scanImgSetUse;
    v.bright = clampBright(d.scanBright);
    v.contrast = clampBright(d.scanContrast);
    if (const int item = rotateItemOf(d.scanRotate); item >= 0) v.rotateItem = item;
    if (const int item = showItemOf(d.scanShowMode); item >= 0) v.showItem = item;
    return v;
}

void ScanOptions::apply(const ScanOptionValues& v, control::ControlState& s) {
    s.scanner.blankDelete = v.blankDelete;
    s.scanner.blankSize = std::clamp(v.blankSize, 0, kMaxBlankSize);
    int dpi = 0;
    const char* end = v.dpiText.data() + v.dpiText.size();
    // The DPI is written only when the whole text is a positive number: "300" sets 300, while "",
    // "300 " or "0" leave scanDpi as it was.
    if (auto [p, ec] = std::from_chars(v.dpiText.data(), end, dpi); ec == std::errc() && p == end && dpi > 0)
        s.props.scanDpi = dpi;
    s.scanner.scanReverse = v.reverse;
    s.scanner.scanBoardClear = v.boardClear;
    s.scanner.scanDeskew = v.deskew;
    s.params.scanDuplex = v.duplex;
    s.scanner.scanImgSetUse = v.imgSetUse;
    s.scanner.scanBright = clampBright(v.bright);
    s.scanner.scanContrast = clampBright(v.contrast);
    if (const int r = rotateOfItem(v.rotateItem); r >= 0) s.scanner.scanRotate = r;
    if (v.showItem >= 0 && v.showItem <= 2) s.scanner.scanShowMode = v.showItem;
}

// A file size limit of 0 becomes 5120, and the scan DPI follows imgDpi, with both becoming 300
// when imgDpi is 0. scanColor 0, 1 and 2 set pixelType to 0, 2 and 5, and any other value leaves
// it; returns true only for scanColor 1.
bool ScanOptions::ApplyScanDefaults(control::ControlState& s) {
    auto& p = s.props;
    if (p.fileSizeLimit == 0) p.fileSizeLimit = 5120;
    if (p.imgDpi != 0) {
        p.scanDpi = p.imgDpi;
    } else {
        p.imgDpi = 300;
        p.scanDpi = 300;
    }
    switch (p.scanColor) {
        case 0:
            p.pixelType = 0;
            return false;
        case 1:
            p.pixelType = 2;
            return true;
        case 2:
            p.pixelType = 5;
            return false;
        default:
            return false;
    }
}

// A ticked box gives 2. Otherwise scanColor 0 and 1 both give 0 and 2 gives 5, so unlike
// ApplyScanDefaults colour 1 gives 0 here; other colours keep the current type.
std::uint8_t ScanOptions::pixelTypeForGrey(bool ticked, std::int32_t scanColor, std::uint8_t current) {
    if (ticked) return 2;
    if (scanColor == 0 || scanColor == 1) return 0;
    if (scanColor == 2) return 5;
    return current;
}

}  // namespace dokarscan::workspace
