#include "support/TXMLToolNodeList.h"

#include "support/TXMLTool.h"

namespace dokarscan::support {

TXMLToolNodeList::TXMLToolNodeList(std::weak_ptr<TXMLTool*> owner, std::string basePath)
    : owner_(std::move(owner)), basePath_(std::move(basePath)) {}

void TXMLToolNodeList::fill(std::vector<std::string> names) {
    names_ = std::move(names);
    index_ = names_.empty() ? -1 : 0;
}

bool TXMLToolNodeList::First() {
    if (names_.empty()) return false;
    index_ = 0;
    return true;
}

bool TXMLToolNodeList::Next() {
    if (names_.empty() || index_ + 1 >= static_cast<int>(names_.size())) return false;
    ++index_;
    return true;
}

std::string TXMLToolNodeList::CurrentName() const {
    return HasCurrent() ? names_[static_cast<std::size_t>(index_)] : "";
}

std::string TXMLToolNodeList::CurrentPath() const { return HasCurrent() ? basePath_ + CurrentName() : ""; }

bool TXMLToolNodeList::CurrentIsAttribute() const {
    if (!HasCurrent()) return false;
    auto owner = owner_.lock();
    return owner && *owner && (*owner)->IsAttribute(CurrentPath());
}

}  // namespace dokarscan::support
