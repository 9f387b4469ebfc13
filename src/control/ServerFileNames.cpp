/*
 * Finds files in a downloaded folder by name while ignoring ASCII letter case, and refuses
 * downloads where a name is ambiguous or where a list line is not a plain file name.
 */
#include "control/ServerFileNames.h"

#include "control/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// Only A–Z are folded, so non-ASCII bytes must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

}  // namespace

fs::path findServerFile(const fs::path& folder, std::string_view name) {
    // A name that is not plain gives an empty path instead of throwing.
    if (!support::isPlainComponent(name)) return {};
    const fs::path exact = folder / std::string(name);
    // An exact match is returned before the scan, even if files differing only in case also exist.
    if (isRegularNotLink(exact)) return exact;
    std::vector<fs::path> found;
    std::error_code ec;
    // An unreadable folder gives no entries, and so an empty result.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string entryName = entry.path().filename().string();
        if (equalsIgnoringCase(entryName, name) && isRegularNotLink(entry.path())) found.push_back(entry.path());
    }
    // Two or more case-only variants throw DownloadRefused, because picking one would be
    // arbitrary.
    if (found.size() > 1)
        throw DownloadRefused("The download holds several files named \"" + std::string(name) +
                              "\" that differ only in the case of their letters.");
    return found.empty() ? fs::path() : found.front();
}

void requirePlainLines(const std::vector<std::string>& lines, std::string_view listName, bool allowEmpty) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // With allowEmpty, blank lines pass; the message numbers lines from 1.
        if (allowEmpty && lines[i].empty()) continue;
        if (!support::isPlainComponent(lines[i]))
            throw DownloadRefused("The downloaded \"" + std::string(listName) + "\" is refused: line " +
                                  std::to_string(i + 1) + " (\"" + lines[i] + "\") is not a plain file name.");
    }
}

}  // namespace dokarscan::control
