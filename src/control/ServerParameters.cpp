/*
 * Turns the server's parameter table (PARA_NO and PARA_CONTENT columns) into ServerParameters and
 * ScanDefaults. ParseWholeNumber accepts leading spaces, an optional sign, and a "$" or "0x" hex
 * prefix, and every integer key goes through it. ReadServerParameters fills copies and assigns
 * them only after all rows are read, so when a bad number throws ServerParameterError both outputs
 * stay as they were. ScanDefaults::shared hands out one process-wide instance.
 */
#include "control/server/ServerParameters.h"

#include <charconv>
#include <limits>

#include "support/CommaText.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace {

// Case-insensitive, so "y" also counts as yes; any other text is no.
bool isYes(const std::string& value) { return support::AsciiUpper(value) == "Y"; }

int wholeNumber(const std::string& key, const std::string& value) {
    int n = 0;
    if (!ParseWholeNumber(value, n)) throw ServerParameterError(key, value);
    return n;
}

// SCAN_BRIGHT and SCAN_CONTRAST: empty is 0, a number outside -255..255 is 0.
int brightness(const std::string& key, const std::string& value) {
    if (value.empty()) return 0;
    int n = wholeNumber(key, value);
    return n > 255 || n < -255 ? 0 : n;
}

}  // namespace

ScanDefaults& ScanDefaults::shared() {
    // A function-local static, created on the first call and shared by every later caller.
    static ScanDefaults defaults;
    return defaults;
}

ServerParameterError::ServerParameterError(std::string key, std::string value)
    : std::runtime_error(key + ": '" + value + "' " + support::GetMsg("is not a valid integer value")),
      key_(std::move(key)),
      value_(std::move(value)) {}

// " -$1F" gives -31 and "0x10" gives 16. Trailing spaces, an empty text, or a bare sign or prefix
// return false and leave value untouched.
bool ParseWholeNumber(const std::string& text, int& value) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
    int base = 10;
    if (p < text.size() && text[p] == '$') {
        base = 16;
        ++p;
    } else if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    // A sign or prefix with no digits after it is rejected here.
    if (p >= text.size()) return false;
    long long magnitude = 0;
    const char* first = text.data() + p;
    const char* last = text.data() + text.size();
    // from_chars must consume the whole rest of the text; a magnitude beyond long long reports an
    // error and returns false.
    auto [end, ec] = std::from_chars(first, last, magnitude, base);
    if (ec != std::errc() || end != last) return false;
    // from_chars accepts '-' for a signed type, so "--5" would otherwise parse as 5.
    if (magnitude < 0) return false;  // a second sign after ours
    long long n = negative ? -magnitude : magnitude;
    // The check is made in long long, so "2147483648" is rejected and "-2147483648" is accepted.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(n);
    return true;
}

void ReadServerParameters(const ServerTable& workInf, ServerParameters& params, ScanDefaults& defaults) {
    // Work on copies so that a bad value leaves nothing half-applied.
    ServerParameters p = params;
    // Scan keys missing from the table fall back to built-in values, not to a previous reading. By
    // contrast, p starts from params, so missing non-scan keys keep their earlier values.
    ScanDefaults d;  // every reading starts from the built-in defaults

    for (int row = 0; row < workInf.lineCount(); ++row) {
        const std::string key = workInf.value("PARA_NO", row);
        if (key.empty()) continue;
        const std::string upperKey = support::AsciiUpper(key);
        // Read lazily, so rows with an unknown key never fetch their content.
        auto content = [&] { return workInf.value("PARA_CONTENT", row); };

        // The scan and path keys must match exactly in case, while the later keys are compared
        // upper-cased, so "guideFormId" also matches.
        if (key == "SCAN_BLANKDEL_USE") {
            d.blankDelete = isYes(content());
        } else if (key == "SCAN_BLANKDEL_SIZE") {
            const std::string v = content();
            // An empty size gives 0 rather than the built-in default.
            d.blankSize = v.empty() ? 0 : wholeNumber(key, v);
        } else if (key == "SCAN_REVERSE") {
            d.scanReverse = isYes(content());
        } else if (key == "SCAN_BOARDCLEAR") {
            d.boardClear = isYes(content());
        } else if (key == "SCAN_DUPLEX") {
            d.scanDuplex = isYes(content());
        } else if (key == "SCAN_ROTATE_MODE") {
            const std::string v = content();
            // "1" gives 270, "2" gives 180, "3" gives 90, and anything else gives 0 degrees.
            d.scanRotate = v == "1" ? 270 : v == "2" ? 180 : v == "3" ? 90 : 0;
        } else if (key == "SCAN_DESKEW") {
            d.scanDeskew = isYes(content());
        } else if (key == "SCAN_IMGSET_USE") {
            d.scanImgSetUse = isYes(content());
        } else if (key == "SCAN_BRIGHT") {
            d.scanBright = brightness(key, content());
        } else if (key == "SCAN_CONTRAST") {
            d.scanContrast = brightness(key, content());
        } else if (key == "SCAN_SHOW_MODE") {
            const std::string v = content();
            // Any value other than "1" or "2" selects mode 0.
            d.scanShowMode = v == "1" ? 1 : v == "2" ? 2 : 0;
        } else if (key == "CASE_IN_TIME") {
            p.caseInTime = content();
        } else if (key == "SCAN_HINT") {
            p.scanHint = content();
        } else if (key == "NO_SAVE_FORM_ID") {
            p.noSaveFormIdList = support::SplitCommaText(content());
        } else if (key == "LOCAL_PATH") {
            p.localPath = content();
        } else if (upperKey == "GUIDEFORMID") {
            p.guideFormIdList = support::SplitCommaText(content());
        } else if (upperKey == "DIVPAGEFORMID") {
            p.divPageFormIdList = support::SplitCommaText(content());
        } else if (upperKey == "FILE_COMPRESSION") {
            // Unlike the size and brightness keys, an empty value here throws.
            p.fileCompression = wholeNumber(key, content());
        } else if (upperKey == "MAX_UPLOAD_SIZE") {
            p.maxUploadSize = content();
        }
    }
    // The duplex setting is kept in both outputs.
    p.scanDuplex = d.scanDuplex;
    params = std::move(p);
    defaults = d;
}

}  // namespace dokarscan::control
