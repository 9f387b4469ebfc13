/*
 * Checks names that arrive in downloads before they touch the disk. findServerFile looks a name up
 * in a folder, first exactly and then ignoring ASCII case, and refuses a lookup that matches more
 * than one file. requirePlainLines vets every line of a downloaded list before any page is copied.
 * shown() makes a line fit for its error message.
 */
#include "control/store/ServerFileNames.h"

#include "control/store/CaseFileNames.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// A name as a message shows it: cut after kMaxNameBytes, its unsafe characters written visibly.
std::string shown(std::string name) {
    // A 300-byte name shows as its first 255 bytes followed by "...".
    if (name.size() > kMaxNameBytes) name = name.substr(0, kMaxNameBytes) + "...";
    return support::VisibleControls(name);
}

}  // namespace

fs::path findServerFile(const fs::path& folder, std::string_view name) {
    // A name that is not one plain component finds nothing, before any path is built from it.
    if (!support::isPlainComponent(name)) return {};
    fs::path exact = folder / std::string(name);
    // An exact match wins even when case variants also exist, so no refusal is raised then.
    if (isRegularNotLink(exact)) return exact;
    std::vector<fs::path> found;
    std::error_code ec;
    // A folder that cannot be read ends the walk at once, and the result is empty.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string entryName = entry.path().filename().string();
        if (support::EqualsIgnoreAsciiCase(entryName, name) && isRegularNotLink(entry.path()))
            found.push_back(entry.path());
    }
    if (found.size() > 1)
        throw DownloadRefused("The download holds several files named \"" + std::string(name) +
                              "\" that differ only in the case of their letters.");
    return found.empty() ? fs::path() : found.front();
}

bool isDownloadedName(std::string_view name) { return support::isPlainComponent(name) && name.size() <= kMaxNameBytes; }

void requirePlainLines(const std::vector<std::string>& lines, std::string_view listName, bool allowEmpty) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (allowEmpty && lines[i].empty()) continue;
        // Only the first kMaxNameBytes bytes are judged here, so an overlong line that is
        // otherwise plain gets the length message below instead; line numbers in the messages
        // count from 1.
        if (!isDownloadedName(std::string_view(lines[i]).substr(0, kMaxNameBytes)))
            throw DownloadRefused("The downloaded \"" + std::string(listName) + "\" is refused: line " +
                                  std::to_string(i + 1) + " (\"" + shown(lines[i]) + "\") is not a plain file name.");
        // Refused here, before any page is copied, rather than half-way through.
        if (lines[i].size() > kMaxNameBytes)
            throw DownloadRefused("The downloaded \"" + std::string(listName) + "\" is refused: line " +
                                  std::to_string(i + 1) + " is a name longer than " + std::to_string(kMaxNameBytes) +
                                  " bytes.");
    }
}

}  // namespace dokarscan::control
