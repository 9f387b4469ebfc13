#include "control/server/ServerTable.h"

#include "support/CommaText.h"

namespace dokarscan::control {

ServerTable::ServerTable(std::vector<std::string> lines) : lines_(std::move(lines)) { indexColumns(); }

void ServerTable::clear() {
    lines_.clear();
    columns_.clear();
}

void ServerTable::store(const std::string& columns, const std::vector<std::string>& reply) {
    std::vector<std::string> lines;
    lines.reserve(reply.empty() ? 1 : reply.size());
    lines.push_back(columns);
    for (size_t i = 1; i < reply.size(); ++i) lines.push_back(reply[i]);
    lines_ = std::move(lines);
    indexColumns();
}

void ServerTable::indexColumns() {
    columns_ = lines_.empty() ? std::vector<std::string>{} : support::SplitCommaText(lines_[0]);
}

int ServerTable::columnIndex(std::string_view column) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == column) return static_cast<int>(i);
    return -1;
}

// A trailing separator adds no empty last field, and an empty line gives no fields at all.
std::vector<std::string> ServerTable::splitFields(std::string_view line) {
    std::vector<std::string> fields;
    while (!line.empty()) {
        size_t pos = line.find(kFieldSeparator);
        if (pos == std::string_view::npos) {
            fields.emplace_back(line);
            break;
        }
        fields.emplace_back(line.substr(0, pos));
        line.remove_prefix(pos + kFieldSeparator.size());
    }
    return fields;
}

// An empty string comes back for a row outside 0..lineCount()-1, for an unknown column, or for a
// line with fewer fields than the column's index, so a missing field reads the same as an empty
// one.
std::string ServerTable::value(std::string_view column, int row) const {
    if (row < 0 || row >= lineCount()) return {};
    int index = columnIndex(column);
    if (index < 0) return {};
    // Walk to field `index` without splitting the whole line.
    std::string_view rest = lines_[static_cast<size_t>(row)];
    for (int i = 0; !rest.empty(); ++i) {
        size_t pos = rest.find(kFieldSeparator);
        std::string_view field = pos == std::string_view::npos ? rest : rest.substr(0, pos);
        if (i == index) return std::string(field);
        if (pos == std::string_view::npos) break;
        rest.remove_prefix(pos + kFieldSeparator.size());
    }
    return {};
}

void StoreTableRows(const std::string& columns, const std::vector<std::string>& reply, ServerTable& table) {
    table.store(columns, reply);
}

std::string GetTableValue(const ServerTable& table, std::string_view column, int row) {
    return table.value(column, row);
}

bool SelectTableRow(const ServerTable& table, const std::string& resultColumns, SelectedRow& selected, int row,
                    const std::string& keyValues, const std::string& keyColumns) {
    selected.clear();
    if (keyValues.empty() || table.lineCount() < 2) return false;
    const std::vector<std::string> results = support::SplitCommaText(resultColumns);
    const std::vector<std::string> keys = support::SplitCommaText(keyColumns);
    const std::vector<std::string> values = support::SplitCommaText(keyValues);

    int chosen = 0;
    // Row 0 asks for a search: the first data row whose every key column equals the value at the
    // same position wins. Values beyond the keys are ignored, and with no key columns row 1
    // matches.
    if (row == 0) {
        // A key column without a paired value is a caller's mistake: nothing matches.
        if (values.size() < keys.size()) return false;
        for (int r = 1; r < table.lineCount() && chosen == 0; ++r) {
            bool match = true;
            for (size_t k = 0; k < keys.size() && match; ++k) match = table.value(keys[k], r) == values[k];
            if (match) chosen = r;
        }
    } else {
        // A given row is only checked: each value must appear as a whole field somewhere in it, in
        // any column. keyColumns plays no part here.
        if (row < 0 || row >= table.lineCount()) return false;
        // Wrapping the line in separators lets the first and last fields match the same way as the
        // inner ones.
        const std::string line = std::string(ServerTable::kFieldSeparator) + table.lines()[static_cast<size_t>(row)] +
                                 std::string(ServerTable::kFieldSeparator);
        bool match = true;
        for (const std::string& v : values) {
            const std::string field =
                std::string(ServerTable::kFieldSeparator) + v + std::string(ServerTable::kFieldSeparator);
            if (line.find(field) == std::string::npos) {
                match = false;
                break;
            }
        }
        if (match) chosen = row;
    }
    // chosen stays 0 when nothing matched, since row 0 is the header and never a candidate.
    if (chosen == 0) return false;
    for (const std::string& column : results) selected.add(column, table.value(column, chosen));
    return true;
}

// Each selected line is "name,value" and is split at its first comma, so the value may hold
// commas. The last line with the name wins, and a line without a comma gives an empty value.
std::string GetSelectedValue(const SelectedRow& selected, std::string_view column) {
    std::string value;
    for (const std::string& line : selected.lines()) {
        size_t comma = line.find(',');
        std::string_view name = std::string_view(line).substr(0, comma);
        if (name == column) value = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    }
    return value;
}

// An empty part counts as not contained.
bool ContainsText(std::string_view text, std::string_view part) {
    return !part.empty() && text.find(part) != std::string_view::npos;
}

}  // namespace dokarscan::control
