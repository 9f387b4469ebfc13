/*
 * Splits page file names shaped like "<page>_<formCode>.<ext>" into page number, form code and
 * suffix, cuts fixed-position fields out of form codes, and builds such names back. findFileOfForm
 * and docNoOfForm build on formCodeOfFile and on the first kDocNoLength characters of a form code.
 */
#include "control/server/FormIdentifiers.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "support/StringHelpers.h"

namespace dokarscan::control {

// Both '/' and '\\' count as separators, so Windows-style and POSIX-style paths give the same
// name.
std::string_view fileNameOf(std::string_view nameOrPath) {
    size_t slash = nameOrPath.find_last_of("/\\");
    return slash == std::string_view::npos ? nameOrPath : nameOrPath.substr(slash + 1);
}

// For "003_AB12.jpg" the result is "AB12". A name without '_' gives an empty string, and one
// without a dot after the '_' gives everything after the '_'.
std::string formCodeOfFile(std::string_view nameOrPath) {
    std::string_view name = fileNameOf(nameOrPath);
    size_t underscore = name.find('_');
    if (underscore == std::string_view::npos) return {};
    size_t dot = name.find('.', underscore + 1);
    return std::string(
        name.substr(underscore + 1, dot == std::string_view::npos ? std::string_view::npos : dot - underscore - 1));
}

// The number ends at the first '_', or else at the first '.', or else at the end of the name:
// "003_X.jpg" gives 3 and "012.jpg" gives 12. An empty number, a non-digit, or a value too large
// for int throws invalid_argument.
int pageNoOfFile(std::string_view nameOrPath) {
    std::string_view name = fileNameOf(nameOrPath);
    size_t end = name.find('_');
    if (end == std::string_view::npos) end = name.find('.');
    std::string_view digits = name.substr(0, end);
    int value = 0;
    bool allDigits =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (allDigits) {
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && ptr == digits.data() + digits.size()) return value;
    }
    throw std::invalid_argument("'" + std::string(digits) + "' is not a valid page number (" + std::string(name) + ")");
}

// "003_X.jpg" gives "_X.jpg", "003.jpg" gives ".jpg", and a name with neither '_' nor '.' is
// returned whole.
std::string fileSuffixOf(std::string_view nameOrPath) {
    std::string_view name = fileNameOf(nameOrPath);
    size_t start = name.find('_');
    if (start == std::string_view::npos) start = name.find('.');
    if (start == std::string_view::npos) return std::string(name);
    return std::string(name.substr(start));
}

std::string formPartOfCode(std::string_view formCode) {
    // Takes characters 8–9; a 9-character code yields a single character, and shorter codes yield
    // an empty string.
    return formCode.size() > 8 ? std::string(formCode.substr(8, 2)) : std::string();
}

std::string docVersionOfForm(std::string_view formCode) {
    // Takes characters 10–14; the result is shorter when the code ends earlier.
    return formCode.size() > 10 ? std::string(formCode.substr(10, 5)) : std::string();
}

std::string makePageFileName(long long position, std::string_view formId, std::string_view extension) {
    // The position is passed to ZeroPad with width 3. The '_' separator is added only when there
    // is a form id, which matches the form-less names that findFileOfForm looks for.
    std::string name = support::ZeroPad(position, 3);
    if (!formId.empty()) {
        name += '_';
        name += formId;
    }
    name += extension;
    return name;
}

// The first match in list order wins. An empty formCode matches the first name with no '_', and an
// empty string means nothing matched.
std::string findFileOfForm(std::string_view formCode, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (formCode.empty()) {
            if (name.find('_') == std::string::npos) return name;
        } else if (formCodeOfFile(name) == formCode) {
            return name;
        }
    }
    return {};
}

std::string docNoOfForm(std::string_view formCode, const std::vector<std::string>& formIds,
                        const std::vector<std::string>& formDocNos) {
    // A listed id takes the doc number at the same index, or an empty string when formDocNos is
    // shorter. An unlisted id falls back to its leading kDocNoLength characters.
    if (formCode.empty()) return {};
    auto it = std::find(formIds.begin(), formIds.end(), formCode);
    if (it != formIds.end()) {
        size_t i = static_cast<size_t>(it - formIds.begin());
        return i < formDocNos.size() ? formDocNos[i] : std::string();
    }
    return std::string(formCode.substr(0, kDocNoLength));
}

// Drops a copy suffix: "AB12(2)" gives "AB12", and a folder without '(' is returned whole.
std::string baseDocDir(std::string_view folder) { return std::string(folder.substr(0, folder.find('('))); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace dokarscan::control
