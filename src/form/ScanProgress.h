#pragma once

#include <cstddef>

namespace dokarscan::form {

class DocTreePort;

// What the window shows of a running scan: the run's case node in the tree
// counts its pages, renewed as a page is filed, so that a long batch shows its
// progress beside the source's own indicator (the page stays in view: no busy
// panel covers it).
class ScanProgress {
public:
    explicit ScanProgress(DocTreePort& tree) : tree_(tree) {}

    // `count` more pages were filed.
    void pagesFiled(std::size_t count);

private:
    DocTreePort& tree_;
};

}  // namespace dokarscan::form
