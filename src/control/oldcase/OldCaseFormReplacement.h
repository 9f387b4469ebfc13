#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

// Old cases of business line "HLN" marked old carry the direct-debit form
// under an identifier the current tables no longer know; before anything is
// offered it is renamed in the downloaded old case: page files, the flat lists
// "Context.dat", "DocDir.dat" and "FormCode_Name.dat", and the document lists
// "CaseDocNo.dat" and "DocNo_Name.dat" (all UTF-8).
class OldCaseFormReplacement {
public:
    static constexpr const char* kOldFormId = "10000001011112A";
    static constexpr const char* kNewFormId = "11000001011112A";

    // Whether an old case of these list values needs the replacement.
    static bool applies(const std::string& workNo, const std::string& isOldUpper);

    // Renames the pages of the old form in `oldDir` (never over another file)
    // and rewrites the lists after each change. Returns the pages renamed;
    // running it again finds nothing left. Throws std::runtime_error naming
    // the file when a name is unsafe or a step fails.
    static int run(const std::filesystem::path& oldDir);
};

}  // namespace dokarscan::control
