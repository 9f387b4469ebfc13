#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "workspace/check/CheckResultFiles.h"

namespace dokarscan::workspace {

// The open failures of one case's "Checkerr.ini" as the check-result dialog
// works on them: listing, reading one record, ignoring.
class CheckErrorList {
public:
    struct Row {
        std::string reason;
        std::string section;  // the record's number in decimal
    };

    // `checkDir` is the folder of the results (the case's upload folder).
    explicit CheckErrorList(std::filesystem::path checkDir);

    const std::filesystem::path& checkDir() const { return dir_; }

    // The records 1..Count whose "Del" is not set; none without a readable file.
    std::vector<Row> FillErrorListForm() const;
    // Section `section` of the file; "Anchor" and "RelaAnchor" default to "NONE".
    CheckRecord record(const std::string& section) const;
    // Sets "Del" of the section and appends its reason to "RemoveMemo.dat".
    void ignore(const std::string& section);
    // Ignores, in the order given, every section whose rule lets the operator
    // ignore it, in one rewrite of the file and one append to the memo; gives
    // the sections that could be ignored.
    std::vector<std::string> ignoreIgnorable(const std::vector<std::string>& sections);
    // Writes "OMRCheckOk.dat": every listed failure was ignored.
    void markAllIgnored();

private:
    std::filesystem::path dir_;
};

}  // namespace dokarscan::workspace
