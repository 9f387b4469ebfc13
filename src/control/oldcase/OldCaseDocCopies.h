#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

class CustomDocs;

// The copies of an old case's document that the page names in `oldcaseinfo`
// (field 6 and on: name + "[" copies "]"), for an old case without its own
// copies list.
class OldCaseDocCopies {
public:
    // The number given for `docFolder` of old case `oldCaseNo`: compared by
    // the folder's document number, or for a custom document by its name in
    // the old case folder's "CustomDocNo.ini". The last match wins; 1 without
    // one (or when the number is no number).
    static int get(const std::string& oldCaseInfo, const CustomDocs& customDocs,
                   const std::filesystem::path& oldCaseFolder, const std::string& oldCaseNo,
                   const std::string& docFolder);
};

}  // namespace dokarscan::control
