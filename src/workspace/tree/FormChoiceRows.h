#pragma once

#include <string>
#include <vector>

namespace dokarscan::control {
class ServerTable;
class WarehouseScope;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// Rows the document-choice dialog offers when pages are classified ("form
// id#@#description", in the order of the form table): forms in the side's
// scope, except the form of `pageFile` (the current page).
std::vector<std::string> formChoiceRows(const control::ServerTable& forms, const control::WarehouseScope& scope,
                                        const std::string& pageFile);

}  // namespace dokarscan::workspace
