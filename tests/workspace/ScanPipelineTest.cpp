/*
 * Feeds single pages straight into ScanPipeline::ScannerPageAcquired and checks the files it
 * writes, the pages it drops and the actions it returns. Pages are batch fixture images made black
 * and white, then converted to other pixel types through the TWAIN transfer conversion where a
 * test needs them. For grey pages, the JPEG quality is recovered from the written file. The
 * luminance quantization table is read out of the TIFF's JPEG tables, then qualities 1 to 100 are
 * searched for the one libjpeg builds that same table for. Every test shares the fixture's state,
 * store and lookup through one PageFiling and pipeline.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <csetjmp>
#include <fstream>
#include <optional>
#include <sstream>

#include "ScanningFixture.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/JpegErrorManager.h"
#include "imaging/PixelAccess.h"
#include "platform/twain/DataSource.h"

namespace dokarscan::workspace::test {
namespace {

namespace twain = platform::twain;

imaging::Page fixturePage(const std::string& name) {
    auto g = imaging::LoadGraphicFile(dokarscan::test::testDataPath("scanning/batch/" + name));
    imaging::Page p = *g;
    imaging::ToBlackWhite(p);
    return p;
}

using QuantTable = std::array<unsigned, DCTSIZE2>;

// The luminance table libjpeg makes for a quality, as libtiff asks it to.
QuantTable lumaTableOfQuality(int quality) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_GRAYSCALE;
    c.input_components = 1;
    jpeg_set_defaults(&c);
    // FALSE keeps table entries above 255 at low qualities instead of clamping them to baseline.
    jpeg_set_quality(&c, quality, FALSE);
    QuantTable table{};
    for (int i = 0; i < DCTSIZE2; ++i) table[i] = c.quant_tbl_ptrs[0]->quantval[i];
    jpeg_destroy_compress(&c);
    return table;
}

// The first luminance table in a JPEG stream (tables only or whole); false
// with the reader's message when it holds none.
bool readLumaTable(const std::string& jpeg, QuantTable& table, std::string& message) {
    jpeg_decompress_struct d{};
    imaging::JpegErrorManager err{};
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = imaging::jpegErrorExit;
    // libjpeg errors end in jpegErrorExit, which jumps back here; the reader's message is kept and
    // the struct destroyed.
    if (setjmp(err.jump)) {
        message = err.message;
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    // FALSE lets a tables-only stream, with no image, be read without error.
    jpeg_read_header(&d, FALSE);
    // Table slot 0 stays null when the stream defines no table there.
    const bool found = d.quant_tbl_ptrs[0] != nullptr;
    if (found)
        for (int i = 0; i < DCTSIZE2; ++i) table[i] = d.quant_tbl_ptrs[0]->quantval[i];
    jpeg_destroy_decompress(&d);
    if (!found) message = "no luminance table";
    return found;
}

// The JPEG quality a JPEG-compressed TIFF page was written at: the quality
// whose luminance table its JPEG tables hold (none when no quality gives it).
std::optional<int> tiffJpegQuality(const std::filesystem::path& file) {
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) {
        ADD_FAILURE() << "cannot open " << file;
        return std::nullopt;
    }
    std::uint32_t count = 0;
    const void* data = nullptr;
    std::string tables;
    // Without a JPEGTABLES tag, tables stays empty and the read below fails with the reader's
    // message.
    if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &data) && data)
        tables.assign(static_cast<const char*>(data), count);
    TIFFClose(tif);
    QuantTable written{};
    std::string message;
    if (!readLumaTable(tables, written, message)) {
        ADD_FAILURE() << file << ": " << message;
        return std::nullopt;
    }
    // Returns the lowest quality whose table matches; a page written at 35 gives 35 unless a lower
    // quality builds the same table.
    for (int quality = 1; quality <= 100; ++quality)
        if (lumaTableOfQuality(quality) == written) return quality;
    return std::nullopt;
}

class ScanPipelineTest : public ScanningFixture {
protected:
    PageAcquiredResult scan(const imaging::Page& page) { return pipeline.ScannerPageAcquired(run, page, 0, 0); }

    static Lines names(const PageAcquiredResult& r) {
        Lines out;
        for (const auto& f : r.written) out.push_back(f.filename().string());
        return out;
    }

    // Size of the page saved as a TIFF in memory, used to put the blank threshold exactly at a
    // page's own size.
    static std::int64_t g4Size(const imaging::Page& page) {
        imaging::TTiffGraphic g;
        g.Assign(page);
        std::ostringstream out;
        g.SaveToStream(out);
        return static_cast<std::int64_t>(out.str().size());
    }

    // Declared before pipeline, which takes it by reference, so member order must stay as it is.
    PageFiling filing{state, store, lookup, ops, scope, filingSettings};
    // The fixture pages are small: their Group 4 files lie between 1.5 and 3 KB.
    ScanPipeline pipeline{state, filing, lookup, PipelineSettings{.blankSize = 1500}};
    imaging::TTiffGraphic run;
};

TEST_F(ScanPipelineTest, BlankTestIsStrictlyBelowTheThresholdAndOnlyWhenSwitchedOn) {
    imaging::Page blank(800, 1000, imaging::PixelFormat::Bw1, 200, 200);
    for (int x = 100; x < 140; ++x) blank.setBlack(x, 500, true);
    const std::int64_t size = g4Size(blank);
    // At size S the page is kept; at S + 1 the same page is dropped, so blank means strictly below
    // the threshold.
    pipeline.settings().blankSize = size;
    EXPECT_EQ(scan(blank).written.size(), 1u) << "a page exactly at the threshold is kept";
    pipeline.settings().blankSize = size + 1;
    auto r = scan(blank);
    EXPECT_EQ(r.dropped, 1);
    EXPECT_TRUE(r.written.empty());
    // The first kept page counts; the dropped one does not.
    EXPECT_EQ(state.pageCount, 1) << "a dropped page is not counted";
    pipeline.settings().blankDelete = false;
    EXPECT_EQ(scan(blank).written.size(), 1u);
}

TEST_F(ScanPipelineTest, DoubleWidthSheetSplitsRightHalfFirstOnlyWithTwoValidForms) {
    const imaging::Page sheet = fixturePage("p10.png");
    auto r = scan(sheet);
    EXPECT_EQ(names(r), (Lines{"001_E0000001010001A.tif", "001_D0000001010001A.tif"}));
    // One of the two form barcodes is not in the form table: one page.
    tables.formInf = control::ServerTable(Lines{tables.formInf.lines().begin(), tables.formInf.lines().end() - 3});
    // The form and document lists are rebuilt from the shortened table.
    control::BuildFormDocLists(tables);
    state = ScanState{};
    r = scan(sheet);
    ASSERT_EQ(r.written.size(), 1u);
    EXPECT_EQ(r.written[0].parent_path().filename(), "D0000001") << "the one valid form files the whole sheet";
    imaging::TTiffGraphic whole;
    whole.LoadPageFromFile(r.written[0]);
    EXPECT_EQ(whole.width(), 1600);
}

TEST_F(ScanPipelineTest, GreyPagesAreTiffPagesWithJpegAtTheConfiguredQuality) {
    const imaging::Page grey = twain::ConvertForTransfer(fixturePage("p05.png"), twain::TWPT_GRAY, 8);
    pipeline.settings().fileCompression = 35;
    auto r = scan(grey);
    // The barcodes are read from a black-and-white copy of the grey page.
    ASSERT_EQ(names(r), Lines{"001_C0000001010001A.tif"}) << "barcodes of the black-and-white copy, turned";
    imaging::TTiffGraphic written;
    written.LoadPageFromFile(r.written[0]);
    EXPECT_EQ(written.Compression(), imaging::TTiffCompression::tcJpeg);
    EXPECT_EQ(written.format(), imaging::PixelFormat::Grey8);
    EXPECT_EQ(written.width(), 800) << "the grey page is turned upright before filing";
    EXPECT_EQ(tiffJpegQuality(r.written[0]), 35);
}

TEST_F(ScanPipelineTest, FourBitAndPalettePagesReadTheirOwnBarcodes) {
    const imaging::Page sheet = fixturePage("p10.png");
    for (auto [type, depth] :
         {std::pair{twain::TWPT_GRAY, 4}, std::pair{twain::TWPT_PALETTE, 4}, std::pair{twain::TWPT_PALETTE, 8}}) {
        state = ScanState{};
        // A record left by an earlier page must not decide anything.
        state.barcodeInfo = barcodes({"B0000001010001A", "C0000001010001A"});
        const imaging::Page page = twain::ConvertForTransfer(sheet, type, depth);
        auto r = scan(page);
        ASSERT_EQ(r.written.size(), 2u) << type << "/" << depth;
        EXPECT_EQ(r.written[0].parent_path().filename(), "E0000001");
        imaging::TTiffGraphic written;
        written.LoadPageFromFile(r.written[1]);
        EXPECT_EQ(written.Compression(),
                  depth == 4 ? imaging::TTiffCompression::tcPackBits : imaging::TTiffCompression::tcJpeg);
    }
    // A wide sheet without barcodes is not split by a stale record either.
    state = ScanState{};
    state.barcodeInfo = barcodes({"D0000001010001A", "E0000001010001A"});
    imaging::Page plain(1600, 1000, imaging::PixelFormat::Grey4, 200, 200);
    for (int x = 0; x < 1600; x += 2) imaging::setPixelIndex(plain, x, 500, 0);
    // The sparse dotted page would otherwise be dropped as blank.
    pipeline.settings().blankDelete = false;
    EXPECT_EQ(scan(plain).written.size(), 1u);
}

TEST_F(ScanPipelineTest, ShownPagesFollowTheScanKindAndDisplaySetting) {
    const imaging::Page page = fixturePage("p03.png");
    // Returns the first ShowPage action of a result, or null when there is none.
    auto showOf = [](const PageAcquiredResult& r) -> const ScanAction* {
        for (const auto& a : r.actions)
            if (a.kind == ScanAction::Kind::ShowPage) return &a;
        return nullptr;
    };
    pipeline.settings().scanShowMode = 2;
    // Mode 2 shows nothing for new-case pages.
    EXPECT_EQ(showOf(scan(page)), nullptr);
    EXPECT_EQ(state.pageCount, 1) << "counted even when not shown";
    for (int mode : {0, 1}) {
        pipeline.settings().scanShowMode = mode;
        auto r = scan(page);
        const ScanAction* show = showOf(r);
        ASSERT_NE(show, nullptr);
        EXPECT_TRUE(show->setAntiAliased);
        // Both modes set the anti-aliasing flag; only mode 0 turns it on.
        EXPECT_EQ(show->antiAliased, mode == 0);
        EXPECT_EQ(show->file, r.written[0]);
    }
    state.kind = ScanKind::AddPages;
    // Ensures the add-pages run has a case number.
    state.caseNo = state.caseNo.empty() ? "X" : state.caseNo;
    pipeline.settings().scanShowMode = 2;
    auto r = scan(page);
    // Add-pages pages are shown even in mode 2, but leave the anti-aliasing setting alone.
    ASSERT_NE(showOf(r), nullptr);
    EXPECT_FALSE(showOf(r)->setAntiAliased);
}

TEST_F(ScanPipelineTest, TemplateRunAppendsEveryPageToOneFile) {
    const fs::path folder = tmp.path() / "Sample";
    fs::create_directories(folder);
    state.kind = ScanKind::Template;
    // The trailing separator makes docPath a folder path.
    state.docPath = folder / "";
    state.pageFile = "G0000001010001A.tif";
    for (const char* p : {"p03.png", "p01.png", "p09.png"}) scan(fixturePage(p));
    imaging::TTiffGraphic g;
    std::ifstream in(folder / "G0000001010001A.tif", std::ios::binary);
    // Three scans append three pages to the one template file.
    EXPECT_EQ(g.PageCount(in), 3);
    EXPECT_EQ(state.pageCount, 3);
}

TEST_F(ScanPipelineTest, NewCasePagesAreWrittenFreshOverAStaleFile) {
    fs::create_directories(root / "未配號0001" / "G0000001");
    // A page file left behind without its list line.
    imaging::TTiffGraphic stale;
    stale.Assign(imaging::Page(100, 100, imaging::PixelFormat::Bw1));
    stale.SaveToFile(root / "未配號0001" / "G0000001" / "001_G0000001010001A.tif");
    state.caseNo = "未配號0001";
    // With one page counted, the next page is written where the stale file lies; a page count of 1
    // shows it was replaced, not appended to.
    state.pageCount = 1;
    auto r = scan(fixturePage("p03.png"));
    ASSERT_EQ(r.written.size(), 1u);
    imaging::TTiffGraphic g;
    std::ifstream in(r.written[0], std::ios::binary);
    EXPECT_EQ(g.PageCount(in), 1);
}

}  // namespace
}  // namespace dokarscan::workspace::test
