#pragma once

namespace dokarscan::form {

// The add-credit choice as the scan and the transfer ask it (FormImport
// implements it).
class AddCreditPort {
public:
    // The choice disabled with no item chosen.
    virtual void ResetAddCreditChoice() = 0;
    // Item 0 ("是") or 1 ("否") chosen; others change nothing.
    virtual void showAddCreditChoice(int item) = 0;

protected:
    ~AddCreditPort() = default;
};

}  // namespace dokarscan::form
