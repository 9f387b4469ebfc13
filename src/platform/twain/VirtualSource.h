#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/twain/DataSource.h"
#include "platform/twain/FaultScript.h"

namespace dokarscan::platform::twain {

// A source that plays back the page images of a folder (TIFF, every page of
// it, PNG and BMP, in file-name order) and the faults of its "faults.txt".
// Each batch starts again from the first page. Its dialog offers the folder
// to play and how many of its pages.
class VirtualSource : public DataSource {
public:
    VirtualSource(const TW_IDENTITY& identity, std::filesystem::path folder);

    bool open() override;

    // The pages of the folder as (file, page number) in playing order.
    static std::vector<std::pair<std::filesystem::path, int>> listPages(const std::filesystem::path& folder);

protected:
    bool refusesCapability(TW_UINT16 cap) const override { return faults_.refusedCaps.count(cap) > 0; }
    int duplexKind() const override { return faults_.duplex; }
    bool offersImageAdjust() const override { return !faults_.noAdjust; }
    SourceOptions dialogOptions() override;
    void applyDialogOptions(const SourceOptions& options) override;
    bool startBatch(TW_UINT16& notice) override;
    bool refusesImageInfo() override;
    std::optional<imaging::Page> nextPage() override;
    Outcome transferOutcome(int index) override;
    bool morePages(int transferred, TW_UINT16& notice) override;

private:
    std::filesystem::path folder_;
    std::filesystem::path playFolder_;  // the folder of this batch's pages
    int pageLimit_ = 0;                 // 0: every page, -1: none
    int offeredPages_ = 0;              // the count the dialog offered
    FaultScript faults_;
    std::vector<std::pair<std::filesystem::path, int>> pages_;
    std::size_t next_ = 0;
    int infoRefusalsLeft_ = 0;
};

}  // namespace dokarscan::platform::twain
