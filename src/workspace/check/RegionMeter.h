#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "imaging/Page.h"
#include "imaging/PageMeasurement.h"

namespace dokarscan::workspace {

// Counts the black pixels of form regions on a page file. The page is loaded
// once, made black and white and cleaned of straight lines; further regions of
// the same page reuse that copy until another page is measured or Clear is
// called (after the page file was rewritten).
class RegionMeter {
public:
    // `cornerLimit` is the corner limit of the line removal.
    explicit RegionMeter(int cornerLimit = 4) : cornerLimit_(cornerLimit) {}

    // Forgets the page held.
    void Clear();

    // The black pixels of `region` ("left,top,right,bottom" in centimetres
    // from `origin`) on page 1 of `page`, after line removal; the rectangle is
    // cut to the page. 0 for an empty path. Throws CaseCheckError when the page
    // cannot be read or the region is not four numbers.
    std::int64_t CountRegionPixels(const std::filesystem::path& page, std::string_view region,
                                   imaging::MarkPoint origin);

    // The anchor marks of `kind` on the page's black-and-white copy, taken
    // before its lines are removed (a frame would be gone after).
    imaging::AnchorMarks FindAnchors(const std::filesystem::path& page, std::string_view kind);

    const std::filesystem::path& PagePath() const { return path_; }

private:
    void load(const std::filesystem::path& page);

    int cornerLimit_;
    std::filesystem::path path_;  // the page held; empty when none
    imaging::Page bwLines_;       // its black-and-white copy as scanned
    imaging::Page bw_;            // the same with its lines removed
};

}  // namespace dokarscan::workspace
