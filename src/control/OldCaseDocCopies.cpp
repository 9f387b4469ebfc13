/*
 * Finds how many copies of a document an old case asks for. The old-case info is split into
 * tab-separated entries, and each entry is split into fields. Only entries whose first field is
 * the old case number and that have more than six fields are used, and from the seventh field on
 * each item reads "name[count]".
 */
#include "control/oldcase/OldCaseDocCopies.h"

#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

int OldCaseDocCopies::get(const std::string& oldCaseInfo, const CustomDocs& customDocs,
                          const std::filesystem::path& oldCaseFolder, const std::string& oldCaseNo,
                          const std::string& docFolder) {
    // Both custom prefixes name their document by the name it was given.
    const std::string wanted =
        isCustomDoc(docFolder) ? customDocs.name(oldCaseFolder, docFolder) : baseDocDir(docFolder);
    // One copy is assumed when no item matches.
    int copies = 1;
    for (const auto& entry : support::SplitToNewList("\t", oldCaseInfo)) {
        const std::vector<std::string> f = support::SplitToNewList("@#,", entry);
        // Fields 0 to 5 hold no document items, so an entry needs at least seven fields.
        if (f.size() <= 6 || f[0] != oldCaseNo) continue;
        for (size_t i = 6; i < f.size(); ++i) {
            const size_t open = f[i].find('[');
            const std::string name = f[i].substr(0, open);
            if (name != wanted) continue;
            const size_t close = open == std::string::npos ? open : f[i].find(']', open);
            // An item lacking '[' or a closing ']' is skipped and leaves the count unchanged.
            if (close == std::string::npos) continue;
            try {
                // Each matching item overwrites the count, so the last match wins; when the text
                // is not a number, the previous count is kept.
                copies = parseCopies(f[i].substr(open + 1, close - open - 1));
            } catch (const std::invalid_argument&) {
                // A count that is no number names no copies.
            }
        }
    }
    return copies;
}

}  // namespace dokarscan::control
