// Reads the sample pages under tests/data/barcodes (made by make_fixtures.py):
// every page must read exactly the texts and directions its .txt file lists,
// and the pages under none/ must read nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "BarcodeTestPages.h"
#include "imaging/BarcodeReader.h"
#include "testsupport/TempDir.h"

namespace dokarscan::imaging {
namespace {

namespace fs = std::filesystem;

// Only .png files count. The list is sorted because directory_iterator gives no set order, so
// pages are read and reported in the same order every run.
std::vector<fs::path> pagesIn(const std::string& folder) {
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(test::testDataPath("barcodes/" + folder)))
        if (entry.path().extension() == ".png") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Reads the page's sibling .txt file and skips blank lines. A multiset keeps repeated text@angle
// lines, so a barcode printed twice must be read twice. A missing file gives an empty set.
std::multiset<std::string> expectedOf(const fs::path& page) {
    std::multiset<std::string> expected;
    std::ifstream in(fs::path(page).replace_extension(".txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) expected.insert(line);
    return expected;
}

// Builds entries as "text@angle", the form the .txt files use. It also checks that the returned
// count matches info.Count.
std::multiset<std::string> readOf(const Page& page) {
    TQtxBarcodeinf info;
    int count = ReadPageBarcodes(page, info);
    EXPECT_EQ(count, info.Count);
    std::multiset<std::string> read;
    for (int i = 0; i < info.Count; ++i)
        read.insert(info.Texts[static_cast<std::size_t>(i)] + "@" +
                    std::to_string(info.Angles[static_cast<std::size_t>(i)]));
    return read;
}

class SampleFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleFolder, EveryPageReadsItsExpectedTexts) {
    auto pages = pagesIn(GetParam());
    // An empty or missing folder must fail; otherwise the loop would pass without reading
    // anything.
    ASSERT_FALSE(pages.empty());
    for (const auto& file : pages) {
        SCOPED_TRACE(file.filename().string());
        auto expected = expectedOf(file);
        // A page without a .txt file, or with an empty one, fails here instead of passing as a
        // page that reads nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(readOf(test::loadPngPage(file)), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Barcodes, SampleFolder, ::testing::Values("clean", "skewed", "noisy", "bordered", "hard"));

TEST(BarcodeFixtures, PagesWithoutBarcodesReadNothing) {
    auto pages = pagesIn("none");
    ASSERT_FALSE(pages.empty());
    for (const auto& file : pages) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(readOf(test::loadPngPage(file)).empty());
    }
}

TEST(BarcodeFixtures, SamplesCoverBothResolutionsAndAllDirections) {
    std::set<std::string> seen;
    for (const auto& file : pagesIn("clean")) {
        Page page = test::loadPngPage(file);
        for (const auto& line : expectedOf(file))
            seen.insert(std::to_string(page.dpiX()) + "/" + line.substr(line.find('@') + 1));
    }
    // Two resolutions times four directions gives eight keys.
    EXPECT_EQ(seen, (std::set<std::string>{"200/0", "200/90", "200/180", "200/270", "300/0", "300/90", "300/180",
                                           "300/270"}));
}

}  // namespace
}  // namespace dokarscan::imaging
