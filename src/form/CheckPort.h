#pragma once

#include <filesystem>
#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the case check and its failure list see of the form beyond the basics:
// the busy panel with a text and the sending of one case.
class CheckPort : public virtual FormBasics {
public:
    // The busy panel on with `text` (kept when off), or off.
    virtual void showBusyText(bool on, const std::string& text) = 0;
    // While a case is checked: the busy panel names the case and the page in
    // hand and the window repaints, taking no input. Cheap when called often.
    virtual void showCheckProgress(const std::string& caseNo, const std::string& page) = 0;
    // The same while the pages of a case about to be sent are fitted to their form size.
    virtual void showFittingProgress(const std::string& caseNo, const std::string& page) = 0;
    // Sends one case's upload folder; false after the upload has shown its failure.
    virtual bool UploadCase(const std::filesystem::path& uploadDir, const std::string& caseNo) = 0;

protected:
    ~CheckPort() = default;
};

}  // namespace dokarscan::form
