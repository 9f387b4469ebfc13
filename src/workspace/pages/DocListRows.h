#pragma once

#include <string>
#include <vector>

namespace dokarscan::workspace {

// One row of the document-choice list: the form identifier and its description.
struct DocListRow {
    std::string formId;
    std::string description;
    bool operator==(const DocListRow&) const = default;
};

// The rows of the document-choice dialog: every offered row ("id#@#description")
// is kept, the list shows those that contain the typed text, sorted by a column.
class DocListRows {
public:
    static constexpr const char* kSeparator = "#@#";

    void setAllRows(std::vector<std::string> rows) { allRows_ = std::move(rows); }
    const std::vector<std::string>& allRows() const { return allRows_; }

    // The rows in offered order, without filtering or sorting.
    std::vector<DocListRow> unsorted() const;
    // Rows whose whole text contains `text` (case-sensitive; all rows for an
    // empty text), sorted by the form identifier.
    std::vector<DocListRow> filtered(const std::string& text) const;

    // Sorts by a column (0 the form identifier, 1 the description), always
    // ascending, letters compared without regard to ASCII case; rows that
    // compare equal keep their order.
    static void sortByColumn(std::vector<DocListRow>& rows, int column);
    static DocListRow split(const std::string& row);

private:
    std::vector<std::string> allRows_;
};

}  // namespace dokarscan::workspace
