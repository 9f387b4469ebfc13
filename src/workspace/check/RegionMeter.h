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
// pixels summed into a table; the pages measured are kept until Clear is
// called (after page files were rewritten), so a page the check returns to is
// not loaded again. What the pages kept hold, with the page being loaded,
// stays within a budget: the pages used longest ago make room before a new
// page is built.
class RegionMeter {
public:
    // Memory the pages kept may take; the page in use is kept whatever its size.
    static constexpr std::size_t kBudgetBytes = std::size_t(512) << 20;

    // `cornerLimit` is the corner limit of the line removal.
    explicit RegionMeter(int cornerLimit = 4, std::size_t budgetBytes = kBudgetBytes)
        : cornerLimit_(cornerLimit), budget_(budgetBytes) {}

    // Forgets the pages held.
    void Clear();

    // Loads the page unless it is held. Throws CaseCheckError when it cannot be read.
    void Read(const std::filesystem::path& page);

    // The black pixels of `region` ("left,top,right,bottom" in centimetres
    // from `origin`) on page 1 of `page`, after line removal; the rectangle is
    // cut to the page. 0 for an empty path. Throws CaseCheckError when the page
    // cannot be read or the region is not four numbers.
    std::int64_t CountRegionPixels(const std::filesystem::path& page, std::string_view region,
                                   imaging::MarkPoint origin);

    // The anchor marks of `kind` on the page's black-and-white copy, taken
    // before its lines are removed (a frame would be gone after).
    imaging::AnchorMarks FindAnchors(const std::filesystem::path& page, std::string_view kind);

    // Bytes a page of that size holds while it is kept.
    static std::size_t pageBytes(int width, int height);
    // Pages loaded from their files since this meter was made: a cost figure.
    std::size_t loads() const { return loads_; }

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

    // Drops the pages used longest ago until `bytes` more fit the budget.
    void makeRoom(std::size_t bytes);

    int cornerLimit_;
    std::size_t budget_;
    std::vector<Held> held_;
    std::uint64_t uses_ = 0;
    std::size_t loads_ = 0;
};

}  // namespace dokarscan::workspace
