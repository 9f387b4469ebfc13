#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::control {
class CaseStore;
}
namespace dokarscan::platform::ui {
class PromptService;
}

namespace dokarscan::workspace {

// One line of a case's attachment list and the name the operator sees.
struct AttachmentItem {
    std::string line;         // as stored: the percent-encoded file name
    std::string displayName;  // decoded
};

// The PDF attachments of a case: files in the case folder named by their
// percent-encoded names and listed in "AttContext.dat". Only ".pdf" files are
// taken and opened; a list line changes only after its file step worked.
class Attachments {
public:
    // Opens a file with the desktop's viewer; false when nothing could open it.
    using Opener = std::function<bool(const std::filesystem::path&)>;

    // Longest encoded name: the file system takes 255 bytes, and the copy's
    // temporary name beside it adds ".part" and up to ten digits.
    static constexpr std::size_t kMaxNameBytes = 255 - 15;

    Attachments(control::CaseStore& store, platform::ui::PromptService& prompts);

    // "+" becomes a blank, "%" and two hexadecimal digits the byte they give.
    static std::string decodeName(std::string_view line);
    static bool isPdfName(std::string_view name);

    // The listed attachments of the case in file order (empty without a list).
    std::vector<AttachmentItem> list(const std::string& caseNo) const;
    // Copies the chosen files into the case, asking before one replaces an
    // attachment of the same name. Refusals and failures are shown. Returns
    // the number of files added or replaced.
    int add(const std::string& caseNo, const std::vector<std::filesystem::path>& files);
    // Deletes the listed attachments (by their stored lines); true when every
    // one is gone. A failure is shown and leaves that line listed.
    bool remove(const std::string& caseNo, const std::vector<std::string>& lines);
    // Opens a listed attachment; says so when it is missing or cannot be opened.
    void open(const std::string& caseNo, const std::string& line, const Opener& opener);

private:
    bool addOne(const std::string& caseNo, const std::filesystem::path& source);

    control::CaseStore& store_;
    platform::ui::PromptService& prompts_;
};

}  // namespace dokarscan::workspace
