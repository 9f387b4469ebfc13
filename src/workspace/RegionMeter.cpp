/*
 * Counts black pixels in regions of a page and finds its anchor marks, caching one page at a time
 * keyed by its path. It keeps two black-and-white copies: one with lines kept, used for anchors,
 * and one with lines removed, used for counting.
 */
#include "workspace/check/RegionMeter.h"

#include <algorithm>

#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/LineRemoval.h"
#include "support/FormatMsg.h"
#include "support/Measure.h"
#include "support/MessageLookup.h"
#include "workspace/check/CaseCheckError.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

void RegionMeter::Clear() {
    path_.clear();
    bwLines_ = {};
    bw_ = {};
}

void RegionMeter::load(const fs::path& page) {
    // path_ is set only after a successful load, so a page that failed is read again on the next
    // call.
    if (page == path_) return;
    Clear();
    try {
        imaging::Page copy = *imaging::LoadGraphicFile(page, 1);
        if (copy.format() != imaging::PixelFormat::Bw1) imaging::ToBlackWhite(copy);
        bwLines_ = copy;
        imaging::RemoveLines(copy, cornerLimit_);
        bw_ = std::move(copy);
    } catch (const std::exception& e) {
        Clear();
        throw CaseCheckError(
            support::FormatMsg(support::GetMsg("影像檔%s無法讀取:%s"), {page.filename().string(), e.what()}));
    }
    path_ = page;
}

std::int64_t RegionMeter::CountRegionPixels(const fs::path& page, std::string_view region, imaging::MarkPoint origin) {
    if (page.empty()) return 0;
    load(page);
    support::PixelRect r;
    try {
        // The region text is converted to pixels with the horizontal DPI and offset by the origin;
        // text that fails to convert becomes a CaseCheckError. Parts outside the image are then
        // clipped, and a region wholly outside counts 0.
        r = support::CmRectToPixels(region, bw_.dpiX(), {origin.x, origin.y});
    } catch (const std::exception&) {
        throw CaseCheckError(support::FormatMsg(support::GetMsg("區域%s不是四個數字,無法檢核"), {std::string(region)}));
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, bw_.width());
    r.bottom = std::min(r.bottom, bw_.height());
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    return imaging::CountBlackPixels(bw_, r.left, r.top, r.right, r.bottom);
}

imaging::AnchorMarks RegionMeter::FindAnchors(const fs::path& page, std::string_view kind) {
    load(page);
    imaging::AnchorMarks marks;
    imaging::FindAnchors(bwLines_, kind, marks);
    return marks;
}

}  // namespace dokarscan::workspace
