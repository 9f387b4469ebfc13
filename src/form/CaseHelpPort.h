#pragma once

namespace dokarscan::form {

// The check-help button as the tree asks it (FormCheck implements it).
class CaseHelpPort {
public:
    virtual void setCaseHelpVisible(bool visible) = 0;

protected:
    ~CaseHelpPort() = default;
};

}  // namespace dokarscan::form
