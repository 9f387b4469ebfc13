/*
 * Picks the file name for a new page of a document from the names already listed for it. The
 * position is one past the listed count, or one past the highest three-digit prefix when that
 * position is taken. The choice is refused with an operator message when the form and extension
 * cannot make a plain name, when the position passes kMaxPosition, or when the built name is
 * already listed.
 */
#include "workspace/scan/FreePageName.h"

#include <algorithm>

#include "control/server/FormIdentifiers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

using support::GetMsg;

// Reads the first three characters as a decimal position, so "012_A.tif" gives 12. A name shorter
// than three characters, or with a non-digit among them, gives 0, which no chosen position equals.
int FreePageName::positionOf(std::string_view pageName) {
    if (pageName.size() < 3) return 0;
    int n = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = pageName[i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    // "0012.tif" is no three-digit name.
    if (pageName.size() > 3 && pageName[3] >= '0' && pageName[3] <= '9') return 0;
    return n;
}

FreePageName::Result FreePageName::choose(const std::vector<std::string>& listedPages, std::string_view formId,
                                          std::string_view extension) {
    Result r;
    const std::string tail = std::string(formId) + std::string(extension);
    if (!support::isPlainComponent("000_" + tail)) {
        r.refusal = support::FormatMsg(GetMsg("影像檔名不正確(%s),此頁未存檔"), {tail});
        return r;
    }
    int highest = 0;
    bool nextTaken = false;
    // With pages "001" and "003" listed, next is 3; since 3 is taken, the position becomes highest
    // + 1 = 4.
    const int next = static_cast<int>(listedPages.size()) + 1;
    for (const std::string& page : listedPages) {
        const int pos = positionOf(page);
        highest = std::max(highest, pos);
        if (pos == next) nextTaken = true;
    }
    const int position = nextTaken ? highest + 1 : next;
    std::string name;
    if (position <= kMaxPosition) name = control::makePageFileName(position, formId, extension);
    // Listed names are compared ignoring case: the server's file system does so.
    const bool listed = std::any_of(listedPages.begin(), listedPages.end(), [&](const std::string& page) {
        return support::EqualsIgnoreAsciiCase(page, name);
    });
    if (name.empty() || listed) {
        r.refusal = support::FormatMsg(GetMsg("此文件已無可用的頁次(%d),此頁未存檔"), {position});
        return r;
    }
    r.name = std::move(name);
    return r;
}

}  // namespace dokarscan::workspace
