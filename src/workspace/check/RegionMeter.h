#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Page.h"
#include "imaging/PageMeasurement.h"
#include "workspace/check/BlackPixelTable.h"

namespace dokarscan::workspace {

// Counts the black pixels of form regions on page files. Each page is loaded
// once, made black and white and cleaned of straight lines, and its black
// pixels summed into a table, so that a region of any size costs the same;
// the pages measured are kept (within a memory budget) until Clear is called
// (after page files were rewritten), so a page the check returns to is not
// loaded again.
class RegionMeter {
public:
    // Memory the pages kept may take; the page in use is kept whatever its size.
    static constexpr std::size_t kBudgetBytes = std::size_t(512) << 20;

    // `cornerLimit` is the corner limit of the line removal.
    explicit RegionMeter(int cornerLimit = 4) : cornerLimit_(cornerLimit) {}

    // Forgets the pages held.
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

private:
    struct Held {
        std::filesystem::path path;
        imaging::Page bwLines;                                             // the black-and-white copy as scanned
        BlackPixelTable table;                                             // of the same with its lines removed
        std::map<std::string, imaging::AnchorMarks, std::less<>> anchors;  // by kind
        std::uint64_t lastUse = 0;
        std::size_t bytes() const;
    };
    Held& load(const std::filesystem::path& page);

    int cornerLimit_;
    std::vector<Held> held_;
    std::uint64_t uses_ = 0;
};

}  // namespace dokarscan::workspace
