#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::control {

// One reference table of the server as the control keeps it: line 0 is the
// column list the control asked for (names separated by commas, "T1."/"T2."
// prefixes included), lines 1..n are the server's rows with fields separated
// by "!@!". Row numbers are line numbers; row 0 never matches a lookup.
class ServerTable {
public:
    static constexpr std::string_view kFieldSeparator = "!@!";

    ServerTable() = default;
    // A table holding these lines as they stand (line 0 the column list).
    explicit ServerTable(std::vector<std::string> lines);

    void clear();
    // Replaces the table: the column list, then the reply's lines 1 to the last
    // (line 0 of a reply is its status line and is not kept).
    void store(const std::string& columns, const std::vector<std::string>& reply);

    // The field of `column` in line `row`; empty for a missing column, a short
    // row or a row past the table.
    std::string value(std::string_view column, int row) const;

    const std::vector<std::string>& lines() const { return lines_; }
    // Number of lines, column line included.
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // Number of data rows (lines after the column line).
    int rowCount() const { return lines_.empty() ? 0 : lineCount() - 1; }
    const std::vector<std::string>& columns() const { return columns_; }
    // Index of the first column with exactly this name, or -1.
    int columnIndex(std::string_view column) const;

    // The fields of one line: the text before each "!@!" is a field and the
    // rest is split again; a line ending in "!@!" has no empty last field, two
    // separators in a row give an empty field, an empty line has no fields.
    static std::vector<std::string> splitFields(std::string_view line);

private:
    void indexColumns();

    std::vector<std::string> lines_;
    std::vector<std::string> columns_;
};

// The result of the last row selection: one "column,value" line per result
// column, in the order asked for.
class SelectedRow {
public:
    void clear() { lines_.clear(); }
    void add(const std::string& column, const std::string& value) { lines_.push_back(column + "," + value); }
    const std::vector<std::string>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }

private:
    std::vector<std::string> lines_;
};

// Replaces `table` with the column list and the reply's data lines.
void StoreTableRows(const std::string& columns, const std::vector<std::string>& reply, ServerTable& table);

// The field of `column` in line `row` of `table`, or an empty text.
std::string GetTableValue(const ServerTable& table, std::string_view column, int row);

// Selects one row and copies its `resultColumns` (comma text) into `selected`.
// row 0: the first data row whose every key column (comma text) equals its
// paired key value (comma text). row n: row n itself, when every key value is
// one of its fields, whatever the column. False (and `selected` empty) when no
// row qualifies, the key values are empty or the table has no data row.
bool SelectTableRow(const ServerTable& table, const std::string& resultColumns, SelectedRow& selected, int row,
                    const std::string& keyValues, const std::string& keyColumns);

// The value of `column` in `selected` (a later line of the same name wins), or an empty text.
std::string GetSelectedValue(const SelectedRow& selected, std::string_view column);

// True when `part` occurs in `text`, compared exactly; an empty part gives false.
bool ContainsText(std::string_view text, std::string_view part);

}  // namespace dokarscan::control
