/*
 * Turns an exception from the page readers into text for the operator: a first line in the
 * operator's words and, where there is one, a reason line below it. ImagingError supplies a
 * message and a separate reason; other exceptions supply only what(). Known reader texts map to
 * looked-up messages. Unknown ASCII text gets a general message and moves into the reason, while
 * text with any non-ASCII byte is passed through as already worded for the operator.
 */
#include "imaging/PageFaultWords.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/ImagingError.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

namespace {

// Searching backwards from position 0 can only match at the start.
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The readers' own texts that an operator can meet, in the operator's words.
std::string inOperatorsWords(const std::string& what) {
    using support::FormatMsg;
    using support::GetMsg;
    if (startsWith(what, "damaged page data at row "))
        return FormatMsg(GetMsg("影像資料自第%d列起已損壞"), {std::atoi(what.c_str() + 25)});
    if (startsWith(what, "damaged page directory")) return GetMsg("影像檔記載資料位置的欄位已損壞");
    if (what == "TIFFOpen") return GetMsg("檔案不是可讀取的TIFF影像");
    if (what == "JPEG") return GetMsg("JPEG影像資料已損壞");
    if (startsWith(what, "無法開啟檔案")) return GetMsg("無法開啟檔案");
    // The tests run in order, so the prefix matches above take precedence over these substring
    // tests.
    if (what.find("too large") != std::string::npos) return GetMsg("影像尺寸過大");
    if (what.find("not found") != std::string::npos && what.find("page") != std::string::npos)
        return GetMsg("檔案中沒有此頁");
    if (what.find("format are not supported") != std::string::npos) return GetMsg("不支援此影像格式");
    return {};
}

bool plainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string PageFaultWords(const std::exception& e, const std::filesystem::path& file) {
    const auto* imaging = dynamic_cast<const ImagingError*>(&e);
    std::string what = imaging ? imaging->message() : std::string(e.what());
    std::string reason = imaging ? imaging->reason() : std::string();
    // The sentence names the page: the full path a reader added goes.
    if (!file.empty()) {
        const std::string named = " in \"" + file.string() + "\"";
        // Only the first occurrence is removed.
        if (const auto at = what.find(named); at != std::string::npos) what.erase(at, named.size());
    }
    std::string words = inOperatorsWords(what);
    if (words.empty()) {
        // Text with any byte at 0x80 or above, such as UTF-8 CJK text, is returned as it stands,
        // with any reason on the next line.
        if (!plainAscii(what)) return reason.empty() ? what : what + "\n" + reason;
        // Our own text without words of the operator's follows as the reason.
        words = support::GetMsg("影像資料無法讀取");
        reason = reason.empty() ? what : what + ": " + reason;
    }
    return reason.empty() ? words : words + "\n" + reason;
}

}  // namespace dokarscan::imaging
