#pragma once

#include <string>
#include <vector>

namespace dokarscan::form {

// The thumbnail strip's marks as the tree asks them (FormPages implements it).
class PageMarksPort {
public:
    // The files of the marked thumbnails, in strip order.
    virtual std::vector<std::string> markedPageFiles() const = 0;

protected:
    ~PageMarksPort() = default;
};

}  // namespace dokarscan::form
