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

    // Empty when the case is whole; otherwise the operator's sentence: what is
    // missing or damaged, naming the case and the file or folder, and what to do.
    std::string fault(const std::string& caseNo) const;

private:
    const CaseStore& store_;
};

}  // namespace dokarscan::control
