#pragma once

#include <cstddef>

namespace dokarscan::form {

class FormBasics;

// What the window shows of a running scan: the run's case node in the tree
// counts its pages, renewed as a page is filed, so that a long batch shows its
// progress beside the source's own indicator (the page stays in view: no busy
// panel covers it).
class ScanProgress {
public:
    explicit ScanProgress(FormBasics& form) : form_(form) {}

    // `count` more pages were filed.
    void pagesFiled(std::size_t count);

private:
    FormBasics& form_;
};

}  // namespace dokarscan::form
