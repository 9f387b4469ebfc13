#pragma once

#include <string>

namespace dokarscan::control {

class CaseStore;

// Whether a listed case can leave the store as it is: a case is sent (and
// then deleted) only when everything its lists name is there and every
// folder that holds listed pages is named by its document list.
class CaseWholeness {
public:
    explicit CaseWholeness(const CaseStore& store);

    // Empty when the case is whole; otherwise what is missing or damaged,
    // naming the case and the file or folder.
    std::string fault(const std::string& caseNo) const;
    // Whether some page list of the case names a page; a case listed before its
    // first page (a crash or a full disk between) is kept, never sent empty.
    bool hasPages(const std::string& caseNo) const;

private:
    const CaseStore& store_;
};

}  // namespace dokarscan::control
