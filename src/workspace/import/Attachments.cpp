/*
 * Manages a case's PDF attachments. Each is a file in the case folder named by the UTF-8
 * percent-encoding of the operator's name, with that encoded name as one line of the attachment
 * list kept through CaseStore. add copies each file through addOne, which checks the name, picks
 * the stored name, asks before overwriting and then lists the file. remove takes a line off the
 * list before deleting, and puts it back where it was if deletion fails. open turns a listed line
 * into a file path for the caller's opener. Failures are shown through PromptService rather than
 * thrown.
 */
#include "workspace/import/Attachments.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "platform/ui/PromptService.h"
#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/HttpEncoding.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using platform::ui::PromptService;
using support::FormatMsg;
using support::GetMsg;
using support::HexDigitValue;

namespace {

// Reads a file's bytes whole; throws when it cannot be opened or a read fails part way.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read \"" + file.string() + "\"");
    return out.str();
}

}  // namespace

Attachments::Attachments(control::CaseStore& store, PromptService& prompts) : store_(store), prompts_(prompts) {}

std::string Attachments::decodeName(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < line.size() && HexDigitValue(line[i + 1]) >= 0 &&
                   HexDigitValue(line[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(line[i + 1]) * 16 + HexDigitValue(line[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool Attachments::isPdfName(std::string_view name) {
    // The name must be longer than ".pdf" itself; case is ignored, so "A.PDF" counts.
    return name.size() > 4 && support::EqualsIgnoreAsciiCase(name.substr(name.size() - 4), ".pdf");
}

std::vector<AttachmentItem> Attachments::list(const std::string& caseNo) const {
    std::vector<AttachmentItem> items;
    const fs::path file = store_.caseFolder(caseNo) / control::kAttContextFile;
    std::error_code ec;
    // No list file gives an empty list rather than an error.
    if (!fs::exists(file, ec)) return items;
    for (const std::string& line : store_.readList(file)) items.push_back({line, decodeName(line)});
    return items;
}

int Attachments::add(const std::string& caseNo, const std::vector<fs::path>& files) {
    int added = 0;
    for (const fs::path& source : files) {
        try {
            // One file's failure is shown and the remaining files are still tried; only files
            // addOne accepts are counted.
            if (addOne(caseNo, source)) ++added;
        } catch (const std::exception& e) {
            prompts_.showMessage(FormatMsg(GetMsg("加入電子檔失敗:%s"), {source.filename().string()}) + "\n" +
                                 e.what());
        }
    }
    return added;
}

bool Attachments::addOne(const std::string& caseNo, const fs::path& source) {
    const std::string base = source.filename().string();
    // Only PDF files: a chosen list file of the case ("CaseDocNo.dat") must never replace the case's own.
    if (!isPdfName(base)) {
        prompts_.showMessage(FormatMsg(GetMsg("只能加入PDF檔:%s"), {base}));
        return false;
    }
    // A file of the case folder that bears a stored name (the encoding of the
    // name it stands for) is taken as it is; any other name is what the
    // operator calls the file, so it is encoded like a file from elsewhere.
    std::error_code ec;
    // With an error code, equivalent gives false when either path is missing, so a source it
    // cannot compare is taken as coming from elsewhere.
    const bool inCase = fs::equivalent(source.parent_path(), store_.caseFolder(caseNo), ec);
    // A name counts as stored when encoding its decoded form gives it back unchanged, so a stored
    // name is not encoded a second time.
    const bool storedName = inCase && support::UrlEncodeUtf8(decodeName(base)) == base;
    const std::string encoded = storedName ? base : support::UrlEncodeUtf8(base);
    // The length limit leaves room for the temporary name beside the target; isPlainComponent
    // keeps the name to a single path element.
    if (encoded.size() > kMaxNameBytes || !support::isPlainComponent(encoded)) {
        prompts_.showMessage(FormatMsg(GetMsg("檔名過長,無法加入:%s"), {base}));
        return false;
    }
    const fs::path target = store_.caseFolder(caseNo) / encoded;
    const std::vector<AttachmentItem> listed = list(caseNo);
    const bool isListed =
        std::any_of(listed.begin(), listed.end(), [&](const AttachmentItem& a) { return a.line == encoded; });
    const bool exists = fs::exists(target, ec);
    // A file picked from the case folder itself is already in place.
    if (exists && fs::equivalent(source, target, ec)) {
        if (!isListed) store_.editAttContext('A', 0, encoded, caseNo);
        return true;
    }
    if (exists && prompts_.confirm(FormatMsg(GetMsg("%s己存在,是否覆蓋??"), {encoded})) != PromptService::Answer::Yes)
        return false;
    // The copy is written whole through a temporary file, and the list line is added only after
    // the write returns.
    support::writeFileAtomically(target, readWhole(source));
    if (!isListed) store_.editAttContext('A', 0, encoded, caseNo);
    return true;
}

bool Attachments::remove(const std::string& caseNo, const std::vector<std::string>& lines) {
    bool all = true;
    for (const std::string& line : lines) {
        try {
            // A line must be a plain name before it is joined to the case folder.
            if (!support::isPlainComponent(line)) throw std::runtime_error("not a file name: " + line);
            const fs::path file = store_.caseFolder(caseNo) / line;
            // Off the list first, so the list never names a file that is gone;
            // a file that stays takes its line back where it was.
            const std::vector<std::string> listed =
                store_.readList(store_.caseFolder(caseNo) / control::kAttContextFile);
            // The position is found before the line is removed, so a failed deletion can reinsert
            // it at the same index.
            const auto at = std::find(listed.begin(), listed.end(), line);
            store_.editAttContext('D', -1, line, caseNo);
            std::error_code ec;
            fs::remove(file, ec);
            if (ec) {
                // The line is reinserted only if it had been listed; a line that was never on the
                // list is not added.
                if (at != listed.end()) store_.editAttContext('I', static_cast<int>(at - listed.begin()), line, caseNo);
                throw std::runtime_error(ec.message());
            }
        } catch (const std::exception& e) {
            all = false;
            prompts_.showMessage(FormatMsg(GetMsg("刪除電子檔失敗:%s"), {decodeName(line)}) + "\n" + e.what());
        }
    }
    return all;
}

void Attachments::open(const std::string& caseNo, const std::string& line, const Opener& opener) {
    std::error_code ec;
    const bool plain = support::isPlainComponent(line) && isPdfName(line);
    // No path is formed from a line that is not a plain ".pdf" name; such a line is reported as
    // not found.
    const fs::path file = plain ? store_.caseFolder(caseNo) / line : fs::path();
    if (!plain || !fs::is_regular_file(file, ec)) {
        prompts_.showMessage(FormatMsg(GetMsg("找不到檔案:%s"), {line}));
        return;
    }
    // An empty opener counts as failing to open.
    if (!opener || !opener(file)) prompts_.showMessage(FormatMsg(GetMsg("無法開啟檔案:%s"), {line}));
}

}  // namespace dokarscan::workspace
