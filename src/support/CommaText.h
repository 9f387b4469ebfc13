#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::support {

// Splits comma text, the list format of server values and parameters:
// commas separate items; outside double quotes a blank or any control
// character separates too; a quoted item may hold commas and blanks, and a
// doubled quote inside it stands for one quote; empty items between two commas
// count, as does an empty item after a final comma. Leading blanks are skipped,
// so an empty or all-blank text gives no items.
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace dokarscan::support
