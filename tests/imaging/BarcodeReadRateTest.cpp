// Read rates over the sample folders: each folder must give at least its number
// of reads, and never a text (or a direction) its pages do not carry. The
// minimums are what the reader reads today; a drop fails, a rise is welcome
// (raise the minimum with it).
//
// Folders: the sample pages of make_fixtures.py; hard/ and small/ (200-dpi
// symbols of 1.5 to 2.5 pixels a module) and mixed/ (the first 40 pages of
// "make_hard_fixtures.py barcodes OUT 40 18") of make_hard_fixtures.py; a4/
// holds pages 0, 1, 4, 6 and 7 of "bench/barcode_pages.py OUT 1".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BarcodeTestPages.h"
#include "imaging/BarcodeReader.h"
#include "imaging/GraphicFormats.h"
#include "testsupport/TempDir.h"

namespace dokarscan::imaging {
namespace {

namespace fs = std::filesystem;

struct FolderRate {
    const char* folder;
    int minimumReads;
};

void PrintTo(const FolderRate& rate, std::ostream* os) {
    *os << rate.folder << " (at least " << rate.minimumReads << ")";
}

struct Tally {
    int expected = 0, read = 0;
    std::vector<std::string> misreads, falseReads;
};

Page loadPage(const fs::path& file) {
    if (file.extension() == ".png") return test::loadPngPage(file);
    auto graphic = LoadGraphicFile(file);
    return static_cast<const Page&>(*graphic);
}

void score(const fs::path& file, Tally& tally) {
    std::vector<std::string> left;
    std::ifstream in(fs::path(file).replace_extension(".txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) left.push_back(line);
    const bool carriesNone = left.empty();
    tally.expected += static_cast<int>(left.size());

    TQtxBarcodeinf info;
    ReadPageBarcodes(loadPage(file), info);
    for (int i = 0; i < info.Count; ++i) {
        const std::string entry =
            info.Texts[static_cast<std::size_t>(i)] + "@" + std::to_string(info.Angles[static_cast<std::size_t>(i)]);
        auto it = std::find(left.begin(), left.end(), entry);
        if (it != left.end()) {
            ++tally.read;
            left.erase(it);
        } else {
            (carriesNone ? tally.falseReads : tally.misreads).push_back(file.filename().string() + ": " + entry);
        }
    }
}

class ReadRate : public ::testing::TestWithParam<FolderRate> {};

TEST_P(ReadRate, ReadsAtLeastItsMinimumAndNothingWrong) {
    const fs::path folder = test::testDataPath(std::string("barcodes/") + GetParam().folder);
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (ext == ".png" || ext == ".tif") pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    ASSERT_FALSE(pages.empty());

    Tally tally;
    for (const auto& page : pages) score(page, tally);
    EXPECT_GE(tally.read, GetParam().minimumReads) << "of " << tally.expected << " barcodes";
    EXPECT_TRUE(tally.misreads.empty()) << ::testing::PrintToString(tally.misreads);
    EXPECT_TRUE(tally.falseReads.empty()) << ::testing::PrintToString(tally.falseReads);
    RecordProperty("reads", tally.read);
    RecordProperty("barcodes", tally.expected);
}

INSTANTIATE_TEST_SUITE_P(Barcodes, ReadRate,
                         ::testing::Values(FolderRate{"clean", 32}, FolderRate{"skewed", 16}, FolderRate{"noisy", 16},
                                           FolderRate{"bordered", 16}, FolderRate{"none", 0}, FolderRate{"hard", 14},
                                           FolderRate{"mixed", 57}, FolderRate{"small", 48}, FolderRate{"a4", 10}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
}  // namespace dokarscan::imaging
