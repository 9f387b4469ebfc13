#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/PageMeasurement.h"
#include "workspace/check/RegionMeter.h"

namespace dokarscan::workspace {

// The region counts a check will ask for, gathered before it runs and then
// measured page by page, so that each page is read once however the check's
// items move between pages. An origin is the top-left mark of a kind on the
// page ("" for the page's corner, without reading it). What was not gathered
// is measured when asked; a page that cannot be read fails when it is asked
// for, as it would have without the gathering.
class RegionCounts {
public:
    explicit RegionCounts(RegionMeter& meter) : meter_(meter) {}

    // The page will be read, and its origin of `kind` taken.
    void wantOrigin(const std::filesystem::path& page, const std::string& kind);
    // The region on the page, measured from the origin of `kind`.
    void wantRegion(const std::filesystem::path& page, const std::string& kind, const std::string& region);
    // Reads the pages wanted in the order first wanted, each once, and counts
    // their regions; `progress` is told each page before it is read.
    void measure(const std::function<void(const std::filesystem::path&)>& progress);

    // Throws the page's failure to be read, if any.
    void read(const std::filesystem::path& page);
    imaging::MarkPoint origin(const std::filesystem::path& page, const std::string& kind);
    // As RegionMeter::CountRegionPixels from the origin of `kind`.
    std::int64_t count(const std::filesystem::path& page, const std::string& kind, std::string_view region);

private:
    struct Page {
        std::filesystem::path path;
        std::vector<std::string> kinds;                           // of the origins wanted
        std::vector<std::pair<std::string, std::string>> wanted;  // kind, region
        std::map<std::string, imaging::MarkPoint, std::less<>> origins;
        std::map<std::string, std::map<std::string, std::int64_t, std::less<>>, std::less<>> counts;  // by kind, region
        std::exception_ptr failure;
        bool measured = false;
    };
    Page& page(const std::filesystem::path& path);

    RegionMeter& meter_;
    std::vector<Page> pages_;
    std::map<std::filesystem::path, std::size_t> index_;
};

}  // namespace dokarscan::workspace
