/*
 * Holds a list of child names with an int cursor: fill loads the names and places the cursor,
 * First and Next move it, and the Current accessors read through it. The tool's attribute test is
 * asked only when CurrentIsAttribute is called.
 */
#include "support/TXMLToolNodeList.h"

namespace dokarscan::support {

TXMLToolNodeList::TXMLToolNodeList(AttributeTest isAttribute, std::string basePath)
    : isAttribute_(std::move(isAttribute)), basePath_(std::move(basePath)) {}

void TXMLToolNodeList::fill(std::vector<std::string> names) {
    names_ = std::move(names);
    // -1 marks "no current entry", so CurrentName and CurrentPath give "" for an empty list.
    index_ = names_.empty() ? -1 : 0;
}

bool TXMLToolNodeList::First() {
    if (names_.empty()) return false;
    index_ = 0;
    return true;
}

bool TXMLToolNodeList::Next() {
    // At the last entry the cursor stays put and false is returned: with three names Next moves 0
    // to 1 to 2, then fails.
    if (names_.empty() || index_ + 1 >= static_cast<int>(names_.size())) return false;
    ++index_;
    return true;
}

std::string TXMLToolNodeList::CurrentName() const {
    return HasCurrent() ? names_[static_cast<std::size_t>(index_)] : "";
}

std::string TXMLToolNodeList::CurrentPath() const { return HasCurrent() ? basePath_ + CurrentName() : ""; }

bool TXMLToolNodeList::CurrentIsAttribute() const {
    // An empty test function answers false here instead of throwing std::bad_function_call.
    return HasCurrent() && isAttribute_ && isAttribute_(CurrentPath());
}

}  // namespace dokarscan::support
