#pragma once

#include <cstddef>

namespace dokarscan::form {

class TLN_DOKARScanX;
class FormTree;

// What the window shows of a running scan: the busy panel counts the pages
// filed in the run and the run's case node in the tree counts its pages, each
// renewed as a page is filed, so that a long batch shows its progress.
class ScanProgress {
public:
    explicit ScanProgress(TLN_DOKARScanX& form) : form_(form) {}

    // `count` more pages were filed; the busy panel shows from the first on.
    void pagesFiled(std::size_t count);
    // The run is over: the busy panel goes.
    void end();

private:
    TLN_DOKARScanX& form_;
    int filed_ = 0;
    bool showing_ = false;
};

}  // namespace dokarscan::form
