/*
 * Keeps loaded pages within a byte budget and counts black pixels in regions and finds anchor
 * marks on them. Each held page keeps a black-and-white copy plus a black pixel table built after
 * line removal. load is the common path: a page already held is marked as used now; otherwise the
 * least recently used pages are dropped to make room before it is built. Any failure to load
 * becomes a CaseCheckError naming the file.
 */
#include "workspace/check/RegionMeter.h"

#include <algorithm>
#include <memory>

#include "imaging/FileGraphic.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/LineRemoval.h"
#include "imaging/PageFaultWords.h"
#include "support/FormatMsg.h"
#include "support/Measure.h"
#include "support/MessageLookup.h"
#include "workspace/check/CaseCheckError.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

void RegionMeter::Clear() { held_.clear(); }

std::size_t RegionMeter::Held::bytes() const {
    // Rows times stride for the black-and-white image, plus the table.
    return bwLines.stride() * static_cast<std::size_t>(bwLines.height()) + table.bytes();
}

std::size_t RegionMeter::pageBytes(int width, int height) {
    // The same sum as Held::bytes, worked out from the size before anything is built.
    return imaging::Page::strideFor(width, imaging::PixelFormat::Bw1) * static_cast<std::size_t>(height) +
           BlackPixelTable::bytesFor(width, height);
}

void RegionMeter::makeRoom(std::size_t bytes) {
    // Counts the incoming bytes with what is held. If a single page exceeds the budget, everything
    // is dropped and it is still loaded.
    std::size_t total = bytes;
    for (const Held& k : held_) total += k.bytes();
    while (total > budget_ && !held_.empty()) {
        auto oldest = std::min_element(held_.begin(), held_.end(),
                                       [](const Held& a, const Held& b) { return a.lastUse < b.lastUse; });
        total -= oldest->bytes();
        held_.erase(oldest);
    }
}

RegionMeter::Held& RegionMeter::load(const fs::path& page) {
    // uses_ serves as the clock for lastUse.
    ++uses_;
    for (Held& h : held_)
        if (h.path == page) {
            h.lastUse = uses_;
            return h;
        }
    Held h;
    try {
        std::unique_ptr<imaging::FileGraphic> graphic = imaging::LoadGraphicFile(page, 1);
        // Room for what the page will hold and for the copy the line removal
        // works on, made before any of it is built.
        makeRoom(pageBytes(graphic->width(), graphic->height()) +
                 imaging::Page::strideFor(graphic->width(), imaging::PixelFormat::Bw1) *
                     static_cast<std::size_t>(graphic->height()));
        // Takes the pixels out of the file graphic and frees the graphic before converting them.
        imaging::Page copy = std::move(static_cast<imaging::Page&>(*graphic));
        graphic.reset();
        if (copy.format() != imaging::PixelFormat::Bw1) imaging::ToBlackWhite(copy);
        // bwLines is copied before the lines are removed, so anchors are found on the full page
        // and counts on the cleaned one.
        h.bwLines = copy;
        imaging::RemoveLines(copy, cornerLimit_);
        h.table = BlackPixelTable(std::move(copy));
    } catch (const std::exception& e) {
        // h is dropped, so a failed page is never held.
        throw CaseCheckError(support::FormatMsg(support::GetMsg("影像檔%s無法讀取:"), {page.filename().string()}) +
                             "\n" + imaging::PageFaultWords(e, page));
    }
    // Counts real loads only, not cache hits.
    ++loads_;
    h.path = page;
    h.lastUse = uses_;
    held_.push_back(std::move(h));
    // The reference lasts only until the next load, which may drop or move held pages.
    return held_.back();
}

void RegionMeter::Read(const fs::path& page) { load(page); }

std::int64_t RegionMeter::CountRegionPixels(const fs::path& page, std::string_view region, imaging::MarkPoint origin) {
    // An empty page counts 0 and is not loaded.
    if (page.empty()) return 0;
    const Held& h = load(page);
    support::PixelRect r;
    try {
        r = support::CmRectToPixels(region, h.bwLines.dpiX(), {origin.x, origin.y});
    } catch (const std::exception&) {
        throw CaseCheckError(support::FormatMsg(support::GetMsg("區域%s不是四個數字,無法檢核"), {std::string(region)}));
    }
    return h.table.count(r.left, r.top, r.right, r.bottom);
}

imaging::AnchorMarks RegionMeter::FindAnchors(const fs::path& page, std::string_view kind) {
    Held& h = load(page);
    const auto known = h.anchors.find(kind);
    if (known != h.anchors.end()) return known->second;
    imaging::AnchorMarks marks;
    // Marks are found once per kind and page, while the page stays held.
    imaging::FindAnchors(h.bwLines, kind, marks);
    h.anchors.emplace(std::string(kind), marks);
    return marks;
}

}  // namespace dokarscan::workspace
