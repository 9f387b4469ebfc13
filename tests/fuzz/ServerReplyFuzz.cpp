// A server's answer to a table request: the reply rules first, then the first
// line as the column list and the rest as rows, every column looked up.
#include <exception>
#include <string>

#include "FuzzInput.h"
#include "control/server/HtmlReply.h"
#include "control/server/ReplyConventions.h"
#include "control/server/ServerTable.h"
#include "support/ReplyMemo.h"

using namespace dokarscan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        support::ReplyMemo memo;
        memo.setText(fuzz::asText(data, size));
        std::string lastError;
        (void)control::CheckReply(true, memo, lastError);
        (void)control::ReplyIsHtmlPage(memo);
        (void)control::FirstNonBlankLine(memo);
        (void)control::RefusalText(memo);

        const auto& lines = memo.lines();
        const std::string columns = lines.empty() ? std::string() : lines.front();
        control::ServerTable table;
        table.store(columns, lines);
        for (const auto& column : table.columns())
            for (int row = 0; row < table.rowCount() && row < 32; ++row) (void)table.value(column, row);
        // The first data row's fields as key values, against the column list.
        const std::string keys = lines.size() > 1 ? lines[1] : std::string();
        control::SelectedRow selected;
        if (control::SelectTableRow(table, columns, selected, 0, keys, columns))
            (void)control::GetSelectedValue(selected, table.columns().empty() ? "" : table.columns().front());
    } catch (const std::exception&) {
    }
    return 0;
}
