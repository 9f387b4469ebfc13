#pragma once

#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the document tree sees of the form beyond the basics: the prefix of
// its log lines. What it asks of the helpers made after it comes through
// their ports (FormTree::connectPeers).
class TreePort : public virtual FormBasics {
public:
    virtual std::string GetLogPrefix() const = 0;

protected:
    ~TreePort() = default;
};

}  // namespace dokarscan::form
