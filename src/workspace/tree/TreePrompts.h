#pragma once

#include <exception>
#include <string>

namespace dokarscan::workspace {

// The operator as the tree's helpers and the page commands address them: a
// question, a message, a text asked for, the log and an operation's error.
// The tree's workspace implements it.
class TreePrompts {
public:
    // True on Yes.
    virtual bool confirm(const std::string& question) = 0;
    virtual void tell(const std::string& text) = 0;
    virtual std::string askText(const std::string& caption, const std::string& prompt,
                                const std::string& defaultText) = 0;
    virtual void log(const std::string& text) = 0;
    // Logged and shown.
    virtual void reportError(const std::string& what, const std::exception& e) = 0;

protected:
    ~TreePrompts() = default;
};

}  // namespace dokarscan::workspace
