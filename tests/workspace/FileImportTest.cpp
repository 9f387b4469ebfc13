// File import of the tree menu: fixtures are made here, the pages read back
// with the project's TIFF reader.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>

#include "BarcodeTestPages.h"
#include "DamagedPages.h"
#include "ScanningFixture.h"
#include "imaging/GraphicFormats.h"
#include "imaging/TBitmapGraphic.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TPngGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "support/StringHelpers.h"
#include "workspace/import/FileImport.h"
#include "workspace/import/FileImportUi.h"
#include "workspace/scan/FreePageName.h"

namespace dokarscan::workspace::test {

using imaging::Page;
using imaging::PixelFormat;
using imaging::TTiffCompression;

namespace {

// Stands in for the tree menu's interface and records what the import shows: busy texts and case
// nodes in call order, messages, and a count of viewer clears. processEvents does nothing, so a
// run never waits on a real event loop. Tests read these records after a run, for example the last
// busy text or the list of case nodes.
struct RecordingUi : FileImportUi {
    void setBusyText(const std::string& t) override { busy.push_back(t); }
    void clearViewers() override { ++cleared; }
    void addCaseNode(const std::string& c) override { caseNodes.push_back(c); }
    void processEvents() override {}
    void showMessage(const std::string& t) override { messages.push_back(t); }
    Lines busy, caseNodes, messages;
    int cleared = 0;
};

// A 1-bit page narrower than four inches with Code 39 symbols, one under the other.
Page barcodePage(const Lines& texts) {
    // At 200 dpi the 760-pixel width is 3.8 inches. The height is 200 rows plus 150 per symbol, so
    // two symbols give 500 rows. An empty list gives a blank 200-row page, which is used below as
    // placeholder content.
    Page page(760, 200 + 150 * static_cast<int>(texts.size()), PixelFormat::Bw1, 200, 200);
    int y = 60;
    // Each symbol starts 150 rows below the one before it, at rows 60, 210, 360 and so on, so the
    // symbols never overlap.
    for (const auto& t : texts) {
        dokarscan::test::paintSymbol(page, dokarscan::test::code39Modules(t), 40, y, 1, 80);
        y += 150;
    }
    return page;
}

// Each pixel is (x + y) mod 256, a gradient, so the page has varied content rather than one flat
// grey. For example, pixel (300, 10) is 310 mod 256 = 54.
Page greyPage(int w = 400, int h = 300) {
    Page p(w, h, PixelFormat::Grey8, 150, 150);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.row(y)[x] = static_cast<std::uint8_t>((x + y) % 256);
    return p;
}

template <class G>
void save(const Page& page, const fs::path& file) {
    G g;
    g.Assign(page);
    g.SaveToFile(file);
}

// Loads page 1 of a TIFF so its compression, pixel format and resolution can be checked.
imaging::TTiffGraphic readTiff(const fs::path& file) {
    imaging::TTiffGraphic t;
    t.LoadPageFromFile(file, 1);
    return t;
}

// Counts the directories in the file from an opened stream; the import tests expect exactly 1 for
// every file they write.
int tiffPages(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    imaging::TTiffGraphic t;
    return t.PageCount(in);
}

}  // namespace

// Each test works in the fixture's temporary tree. The same RecordingUi is passed to every run in
// a test, so its records build up across runs.
class FileImportTest : public ScanningFixture {
protected:
    // Builds fresh settings and a fresh FileImport on every call. The default limitKb of 0 is
    // passed through unchanged; the size test shows a run with 0 still refusing a file one byte
    // over 5120 KB. Compression is fixed at 60 for every run.
    FileImportResult run(const fs::path& file, ImportTarget target, const std::string& caseNo = "",
                         const std::string& docDir = "", const std::string& formId = "", std::int32_t limitKb = 0) {
        FileImportSettings s;
        s.filing = filingSettingsOf(controlState);
        s.fileSizeLimitKb = limitKb;
        s.fileCompression = 60;
        FileImport import(parts, ui, s);
        return import.importFile(file, target, caseNo, docDir, formId);
    }
    // Appends three single-symbol pages to one file. Two carry form C0000001 (sequences 01 and 02)
    // and one carries D0000001, so filing by barcode has to split them across two documents.
    fs::path threePageTiff() {
        const fs::path file = tmp.path() / "three.tif";
        for (const auto& id : {"C0000001010001A", "D0000001010001A", "C0000001020001A"}) {
            imaging::TTiffGraphic t;
            t.Assign(barcodePage({id}));
            t.AppendToFile(file);
        }
        return file;
    }
    // Gives the case both a directory on disk and an entry in the case list before anything is
    // imported into it.
    void makeCase(const std::string& caseNo) {
        fs::create_directories(root / caseNo);
        store.editCaseList('A', 0, caseNo);
    }
    RecordingUi ui;
};

TEST_F(FileImportTest, CaseNodeFilesEachPageIntoTheDocumentOfItsForm) {
    makeCase("CASE000000000001");
    // On a case node each page is filed by its barcode. The document is the first eight characters
    // of the ID, so C0000001010001A goes to C0000001, and the name is a per-document counter plus
    // the ID.
    const auto r = run(threePageTiff(), ImportTarget::Case, "CASE000000000001");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.pageCount, 3);
    const fs::path c = root / "CASE000000000001";
    EXPECT_EQ(store.readList(c / "C0000001" / "Context.dat"),
              (Lines{"001_C0000001010001A.tif", "002_C0000001020001A.tif"}));
    EXPECT_EQ(store.readList(c / "D0000001" / "Context.dat"), (Lines{"001_D0000001010001A.tif"}));
    // Documents are listed in the order their first page was filed: C before D.
    EXPECT_EQ(store.readList(c / "CaseDocNo.dat"), (Lines{"C0000001", "D0000001"}));
    // Every written file holds one page, and the 1-bit pages come out as Group 4.
    for (const auto& f : r.written) {
        EXPECT_EQ(tiffPages(f), 1) << f;
        EXPECT_EQ(readTiff(f).Compression(), TTiffCompression::tcCcittG4) << f;
    }
    // The last busy text counts done pages over total pages, here 3 of 3.
    EXPECT_EQ(ui.busy.back(), "檔案加入中,請稍候(3/3)");
}

TEST_F(FileImportTest, FormNodeNamesEveryPageWithTheSelectedForm) {
    makeCase("CASE000000000001");
    fs::create_directories(root / "CASE000000000001" / "E0000001");
    // On a form node the barcodes are ignored and every page takes the given form ID. Numbering
    // still counts up in the chosen document, giving 001 to 003.
    const auto r = run(threePageTiff(), ImportTarget::Form, "CASE000000000001", "E0000001", "E0000001010001A");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(store.readList(root / "CASE000000000001" / "E0000001" / "Context.dat"),
              (Lines{"001_E0000001010001A.tif", "002_E0000001010001A.tif", "003_E0000001010001A.tif"}));
    // Filing on a form node records the document directory in EditedDocDir.dat.
    EXPECT_EQ(store.readList(root / "CASE000000000001" / "EditedDocDir.dat"), (Lines{"E0000001"}));
}

// Grey, palette and colour pages stay JPEG files on a case node and become
// JPEG-compressed TIFF pages on a form node; the format is read from the content.
TEST_F(FileImportTest, ExtensionsAndCompressionsFollowTheNodeAndThePixelFormat) {
    makeCase("CASE000000000001");
    fs::create_directories(root / "CASE000000000001" / "E0000001");
    Page palette(300, 200, PixelFormat::Palette8, 100, 100);
    std::vector<imaging::PaletteEntry> colours(256);
    // Entry i is red i, green 0, blue 255 - i, so all 256 entries differ. The assertions below
    // expect this page to come out as Grey8 all the same.
    for (int i = 0; i < 256; ++i) colours[i] = {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)};
    palette.setPalette(colours);
    const fs::path jpg = tmp.path() / "grey.jpg", png = tmp.path() / "palette.png", disguised = tmp.path() / "jpeg.tif";
    save<imaging::TJpegGraphic>(greyPage(), jpg);
    save<imaging::TPngGraphic>(palette, png);
    // JPEG content saved under a .tif name. The expected .jpg output on the case node shows that
    // the content decides the format, not the extension.
    save<imaging::TJpegGraphic>(greyPage(), disguised);
    // Each file is run twice, once on the case node and once on the form node. The case runs carry
    // no barcode and land in S_Attach.
    for (const fs::path& file : {jpg, png, disguised}) {
        SCOPED_TRACE(file.filename().string());
        const auto onCase = run(file, ImportTarget::Case, "CASE000000000001");
        ASSERT_EQ(onCase.error, "");
        ASSERT_EQ(onCase.written.size(), 1u);
        EXPECT_EQ(onCase.written[0].extension(), ".jpg");
        // ProbeGraphicFile reads the written file's content, so this checks what was really
        // encoded, not just the extension.
        EXPECT_EQ(imaging::ProbeGraphicFile(onCase.written[0]), ".JPG");
        EXPECT_EQ(imaging::LoadGraphicFile(onCase.written[0])->format(), PixelFormat::Grey8);
        const auto onForm = run(file, ImportTarget::Form, "CASE000000000001", "E0000001", "E0000001010001A");
        ASSERT_EQ(onForm.written.size(), 1u);
        const auto tiff = readTiff(onForm.written[0]);
        EXPECT_EQ(tiff.Compression(), TTiffCompression::tcJpeg);
        EXPECT_EQ(tiff.format(), PixelFormat::Grey8);
    }
    // Three entries, one per file in loop order, named by number only with no form ID. The form
    // runs added nothing here.
    EXPECT_EQ(store.readList(root / "CASE000000000001" / "S_Attach" / "Context.dat"),
              (Lines{"001.jpg", "002.jpg", "003.jpg"}));
}

TEST_F(FileImportTest, FourBitPagesAreLzwOnACaseAndPackBitsOnAForm) {
    makeCase("CASE000000000001");
    fs::create_directories(root / "CASE000000000001" / "E0000001");
    const fs::path png = tmp.path() / "grey4.png";
    // A blank Grey4 page. The two runs below check that the compression depends only on the node
    // type.
    save<imaging::TPngGraphic>(Page(300, 200, PixelFormat::Grey4, 100, 100), png);
    const auto onCase = run(png, ImportTarget::Case, "CASE000000000001");
    ASSERT_EQ(onCase.written.size(), 1u);
    EXPECT_EQ(readTiff(onCase.written[0]).Compression(), TTiffCompression::tcLzw);
    const auto onForm = run(png, ImportTarget::Form, "CASE000000000001", "E0000001", "E0000001010001A");
    ASSERT_EQ(onForm.written.size(), 1u);
    EXPECT_EQ(readTiff(onForm.written[0]).Compression(), TTiffCompression::tcPackBits);
}

TEST_F(FileImportTest, AFileWithoutResolutionGetsTheDefault) {
    makeCase("CASE000000000001");
    const fs::path jpg = tmp.path() / "nores.tif";
    save<imaging::TJpegGraphic>(greyPage(), jpg);
    // JFIF units 0 with density 1:1 carry an aspect ratio only.
    std::fstream f(jpg, std::ios::in | std::ios::out | std::ios::binary);
    // In a file that opens with a JFIF APP0 segment, offset 13 is the units byte: SOI 2 + marker 2
    // + length 2 + identifier 5 + version 2. The five bytes written set units 0, X density 1 and Y
    // density 1.
    f.seekp(13);
    const char noUnits[5] = {0, 0, 1, 0, 1};
    f.write(noUnits, 5);
    f.close();
    fs::create_directories(root / "CASE000000000001" / "E0000001");
    const auto r = run(jpg, ImportTarget::Form, "CASE000000000001", "E0000001", "E0000001010001A");
    ASSERT_EQ(r.written.size(), 1u);
    // With no real resolution in the file, the filed TIFF page takes Page::kDefaultDpi.
    EXPECT_EQ(readTiff(r.written[0]).dpiX(), Page::kDefaultDpi);
}

// A gap in the numbering: the next position is held by a listed page, which
// is neither replaced nor extended.
TEST_F(FileImportTest, APageNeverLandsOnAListedPage) {
    makeCase("CASE000000000001");
    const fs::path doc = root / "CASE000000000001" / "C0000001";
    fs::create_directories(doc);
    // Registers C0000001 as a document of the case before its pages are listed.
    store.editCaseDocList('A', 0, "1", "C0000001", "CASE000000000001");
    for (const char* name : {"001_C0000001010001A.tif", "003_C0000001010001A.tif"}) {
        // Pages 001 and 003 exist and are listed, while 002 is free. The new page must still go
        // after the highest, to 004.
        save<imaging::TTiffGraphic>(barcodePage({}), doc / name);
        store.editDocContext('A', 0, name, "C0000001", "CASE000000000001");
    }
    // The size and page count of 003 are taken before the import, to show afterwards that the file
    // was neither overwritten nor appended to.
    const auto before = fs::file_size(doc / "003_C0000001010001A.tif");
    const fs::path one = tmp.path() / "one.tif";
    save<imaging::TTiffGraphic>(barcodePage({"C0000001010001A"}), one);
    const auto r = run(one, ImportTarget::Case, "CASE000000000001");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(store.readList(doc / "Context.dat"),
              (Lines{"001_C0000001010001A.tif", "003_C0000001010001A.tif", "004_C0000001010001A.tif"}));
    EXPECT_EQ(fs::file_size(doc / "003_C0000001010001A.tif"), before);
    EXPECT_EQ(tiffPages(doc / "003_C0000001010001A.tif"), 1);
}

// Each case gives the listed names, a form ID and an extension, and expects the name chosen, or an
// empty name on refusal.
TEST(FreePageNameTest, ChoosesTheNextFreePositionOrRefuses) {
    struct Case {
        Lines listed;
        std::string formId, ext, expected;
    };
    const std::vector<Case> cases = {
        {{}, "F", ".tif", "001_F.tif"},
        {{"001_F.tif", "002_F.tif"}, "F", ".tif", "003_F.tif"},
        {{"001_F.tif", "003_F.tif"}, "F", ".jpg", "004_F.jpg"},  // gap: after the highest
        {{"002_F.tif"}, "", ".tif", "003.tif"},                  // the next position is held
        {{"003.tif", "001.tif"}, "", ".tif", "004.tif"},
        {{"003_F.tif", "999_F.tif"}, "F", ".tif", ""},  // no fourth digit
        {{}, "../x", ".tif", ""},                       // never a path
    };
    for (const auto& c : cases) {
        const auto r = FreePageName::choose(c.listed, c.formId, c.ext);
        EXPECT_EQ(r.name, c.expected) << c.formId << " after " << c.listed.size();
        // ok() must agree with an empty refusal for every case, both accepted and refused.
        EXPECT_EQ(r.ok(), r.refusal.empty());
    }
}

TEST_F(FileImportTest, SizeLimitAtAndOver) {
    makeCase("CASE000000000001");
    // Settings are given directly here. The limit reported back is 5120 KB.
    FileImport import(parts, ui, {filingSettingsOf(controlState), 0, 50});
    EXPECT_EQ(import.fileSizeLimitKb(), 5120);
    // Exactly 5120 × 1024 = 5242880 bytes passes; one byte more is refused. The message shows
    // 5.000 MB because 5242881 / 1048576 rounds to 5.000 at three decimals.
    EXPECT_EQ(import.sizeRefusal(5120u * 1024u), "");
    EXPECT_EQ(import.sizeRefusal(5120u * 1024u + 1), "目前檔案大小為 5.000 MB,已超過單一檔案匯入限制5 MB");
    const fs::path big = tmp.path() / "big.tif";
    save<imaging::TTiffGraphic>(barcodePage({"C0000001010001A"}), big);
    // Pads a small valid TIFF to one byte over the limit. The refusal comes from the file size,
    // and no document directory is created.
    fs::resize_file(big, 5120u * 1024u + 1);
    const auto r = run(big, ImportTarget::Case, "CASE000000000001");
    EXPECT_TRUE(r.sizeRefused);
    EXPECT_TRUE(r.written.empty());
    EXPECT_FALSE(fs::exists(root / "CASE000000000001" / "C0000001"));
}

TEST_F(FileImportTest, RootNodeOpensCasesByDividingForms) {
    const fs::path file = tmp.path() / "root.tif";
    // G is no form of the mode; A is.
    for (const Lines& codes : {Lines{"G0000001010001A"}, Lines{"A0000001010001A", "1234567890123456"},
                               Lines{"G0000001010001A"}, Lines{"A0000001010001A"}}) {
        imaging::TTiffGraphic t;
        t.Assign(barcodePage(codes));
        t.AppendToFile(file);
    }
    const auto r = run(file, ImportTarget::Root);
    ASSERT_EQ(r.error, "");
    // A page is filed in the case that is open. The first G page, with no case open, opens
    // 未配號0001. The A page with a number opens a case under that number, and the second G page is
    // filed into it. The final A page has no number and opens 未配號0002.
    EXPECT_EQ(ui.caseNodes, (Lines{"未配號0001", "1234567890123456", "未配號0002"}));
    // CaseList.dat holds the same cases in the same order as the nodes added to the tree.
    EXPECT_EQ(store.readList(root / "CaseList.dat"), ui.caseNodes);
    EXPECT_EQ(store.readList(root / "1234567890123456" / "G0000001" / "Context.dat"),
              (Lines{"001_G0000001010001A.tif"}));
    EXPECT_EQ(store.readList(root / "未配號0001" / "G0000001" / "Context.dat"), (Lines{"001_G0000001010001A.tif"}));
    // The viewers are cleared twice over this import.
    EXPECT_EQ(ui.cleared, 2);
}

// A failing page ends the import; pages before it stay filed and the failure is returned.
TEST_F(FileImportTest, AFailureEndsTheImportAndKeepsEarlierPages) {
    makeCase("CASE000000000001");
    // A plain file named D0000001 sits where the D document's directory would go, so filing the
    // second page fails.
    std::ofstream(root / "CASE000000000001" / "D0000001") << "in the way";
    const auto r = run(threePageTiff(), ImportTarget::Case, "CASE000000000001");
    EXPECT_NE(r.error, "");
    // Only the first page, from C0000001, is written. The third page is never tried after the
    // failure.
    EXPECT_EQ(r.written.size(), 1u);
    EXPECT_EQ(store.readList(root / "CASE000000000001" / "C0000001" / "Context.dat"),
              (Lines{"001_C0000001010001A.tif"}));
}

}  // namespace dokarscan::workspace::test

namespace dokarscan::workspace::test {

namespace {

// A white CCITT Group 4 TIFF of any size, written row by row, so that the
// test never holds the page: a few kilobytes on disk for 46000 x 46000.
void writeWhiteG4(const fs::path& file, std::uint32_t width, std::uint32_t height, int pages = 1) {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // Rows are packed eight pixels to a byte, rounded up: 46000 pixels take 5750 bytes and 1 pixel
    // takes 1 byte. With MINISWHITE, zero bits are white.
    std::vector<std::uint8_t> row((width + 7) / 8, 0);  // white is zero
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        // One strip holds the whole page.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // The same all-white buffer is written for every row, so memory stays at one row whatever
        // the height.
        for (std::uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
        // Closes the current directory, so the next pass of the loop starts a new page in the same
        // file.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// A small real file whose header is made to announce another size: the
// pixels are never reached when the size is checked first.
void patchBigEndian16(std::string& bytes, std::size_t at, int value) {
    // Writes the high byte first. For example, 9921 = 0x26C1 becomes 0x26 then 0xC1.
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

std::string readAll(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

fs::path jpegAnnouncing(const fs::path& file, int width, int height) {
    save<imaging::TJpegGraphic>(greyPage(16, 16), file);
    std::string b = readAll(file);
    // The search starts past the SOI marker and looks for baseline SOF0. After its marker come a
    // 2-byte length and a 1-byte precision, so the height is at +5 and the width at +7.
    const std::size_t sof = b.find("\xFF\xC0", 2);
    patchBigEndian16(b, sof + 5, height);
    patchBigEndian16(b, sof + 7, width);
    writeAll(file, b);
    return file;
}

fs::path pngAnnouncing(const fs::path& file, std::uint32_t width, std::uint32_t height) {
    save<imaging::TPngGraphic>(greyPage(16, 16), file);
    std::string b = readAll(file);
    // After the 8-byte PNG signature and the IHDR length and type fields, the width sits at offset
    // 16 and the height at 20, both big-endian. Shift 24 - 8i writes the top byte first.
    for (int i = 0; i < 4; ++i) {
        b[16 + static_cast<std::size_t>(i)] = static_cast<char>(width >> (24 - 8 * i));
        b[20 + static_cast<std::size_t>(i)] = static_cast<char>(height >> (24 - 8 * i));
    }
    writeAll(file, b);
    return file;
}

fs::path bmpAnnouncing(const fs::path& file, std::int32_t width, std::int32_t height) {
    save<imaging::TBitmapGraphic>(greyPage(16, 16), file);
    std::string b = readAll(file);
    // After the 14-byte file header and the 4-byte info-header size, the width sits at offset 18
    // and the height at 22, both as little-endian signed 32-bit values. A negative height marks
    // rows stored top-down.
    for (int i = 0; i < 4; ++i) {
        b[18 + static_cast<std::size_t>(i)] = static_cast<char>(width >> (8 * i));
        b[22 + static_cast<std::size_t>(i)] = static_cast<char>(height >> (8 * i));
    }
    writeAll(file, b);
    return file;
}

}  // namespace

// Every reader gives a page's size from its header alone, whatever the file's
// name: a page at the bound passes the check, one a row over it is refused
// and nothing is filed. The files are small: their pixels are never decoded.
TEST_F(FileImportTest, EachReaderSizesAPageFromItsHeaderAtAndOverTheBound) {
    makeCase("CASE000000000001");
    const fs::path dir = tmp.path();
    // kRows rounds down, so kSide × kRows stays within the pixel bound and one more row goes over
    // it. Several cases swap the two sides to test both orientations.
    constexpr int kSide = FileImport::kMaxPageSide;
    constexpr int kRows = static_cast<int>(FileImport::kMaxPagePixels / kSide);
    struct Case {
        fs::path file;
        int width, height;
    };
    writeWhiteG4(dir / "at.tif", kSide, kRows);
    writeWhiteG4(dir / "over.tif", kSide, kRows + 1);
    const Case cases[] = {
        {dir / "at.tif", kSide, kRows},
        {dir / "over.tif", kSide, kRows + 1},
        {jpegAnnouncing(dir / "at.jpg", kSide, kRows), kSide, kRows},
        {jpegAnnouncing(dir / "over.jpg", kRows + 1, kSide), kRows + 1, kSide},
        {pngAnnouncing(dir / "at.png", kRows, kSide), kRows, kSide},
        {pngAnnouncing(dir / "over.png", kSide + 1, 100), kSide + 1, 100},
        {bmpAnnouncing(dir / "at.bmp", kSide, kRows), kSide, kRows},
        {bmpAnnouncing(dir / "over.bmp", kSide, kRows + 1), kSide, kRows + 1},
        // Bitmap content under other names is still sized by its own header.
        {bmpAnnouncing(dir / "bitmap-named.png", kSide, -(kRows + 1)), kSide, kRows + 1},
        {bmpAnnouncing(dir / "bitmap-named.tif", kRows, kSide), kRows, kSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // Each file stays under 64 KB, so the size being tested can only come from the header.
        EXPECT_LT(fs::file_size(c.file), 64u * 1024u);
        std::ifstream in(c.file, std::ios::binary);
        const auto size = imaging::PageSizeOfStream(in, c.file, 1);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        // Recomputes the expected verdict from both rules, area and longest side, in 64-bit so the
        // product cannot overflow.
        const bool over = static_cast<long long>(c.width) * c.height > FileImport::kMaxPagePixels || c.width > kSide ||
                          c.height > kSide;
        EXPECT_EQ(FileImport::pageSizeRefusal(size.width, size.height).empty(), !over);
        // Only refused pages are imported. A page at the bound is only size-checked.
        if (!over) continue;
        const auto r = run(c.file, ImportTarget::Case, "CASE000000000001");
        EXPECT_TRUE(r.written.empty());
        EXPECT_NE(r.error.find("過大"), std::string::npos) << r.error;
    }
    // No refused page left an unclassified document behind.
    EXPECT_FALSE(fs::exists(root / "CASE000000000001" / "S_Attach"));
}

// Damaged JPEG data, in a .jpg or in a strip of a JPEG-compressed TIFF page,
// ends the import with an error naming the page, as damaged Group 4 data
// does: nothing is filed.
TEST_F(FileImportTest, DamagedJpegDataIsAnErrorAndNothingIsFiled) {
    makeCase("CASE000000000001");
    const fs::path cut = tmp.path() / "cut.jpg", strip = tmp.path() / "strip.tif";
    dokarscan::test::writeCutJpeg(cut);
    // The expected damage text comes from the same helpers that wrote the damaged strip.
    const std::string stripText = dokarscan::test::damageInOperatorsWords(dokarscan::test::writeDamagedJpegTiff(strip));
    const std::pair<fs::path, std::string> cases[] = {{cut, "Premature end of JPEG file"}, {strip, stripText}};
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file.filename().string());
        const auto r = run(file, ImportTarget::Case, "CASE000000000001");
        EXPECT_TRUE(r.written.empty());
        // rfind at position 0 tests for a prefix: the error must begin by naming page 1.
        EXPECT_EQ(r.error.rfind("第1頁", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(text), std::string::npos) << r.error;
        // The error text must not contain ETiffError.
        EXPECT_EQ(r.error.find("ETiffError"), std::string::npos) << r.error;
    }
    EXPECT_FALSE(fs::exists(root / "CASE000000000001" / "S_Attach"));
}

// Pages no scanner makes are refused from their header, before their pixels
// cost memory or time, with the size named; nothing is filed.
TEST_F(FileImportTest, APageLargerThanAnyScannerPageIsRefusedBeforeItIsDecoded) {
    makeCase("CASE000000000001");
    struct Case {
        fs::path file;
        std::string size;
    };
    const fs::path dir = tmp.path();
    writeWhiteG4(dir / "g4.tif", 46000, 46000);
    // Tall and one pixel wide: the area is only 20000 pixels, but the page is still refused.
    writeWhiteG4(dir / "thin.tif", 1, 20000);
    const Case cases[] = {
        {dir / "g4.tif", "46000x46000"},
        {dir / "thin.tif", "1x20000"},
        {jpegAnnouncing(dir / "big.jpg", 16000, 16000), "16000x16000"},
        {pngAnnouncing(dir / "big.png", 12000, 9000), "12000x9000"},  // each side fits, the area does not
        {jpegAnnouncing(dir / "jpeg-named.tif", 30000, 2000), "30000x2000"},
    };
    for (const Case& c : cases) {
        EXPECT_LT(fs::file_size(c.file), 16u * 1024u) << c.file;
        // Clears earlier messages so each case checks only its own run.
        ui.messages.clear();
        const auto r = run(c.file, ImportTarget::Case, "CASE000000000001");
        EXPECT_TRUE(r.written.empty()) << c.file;
        EXPECT_NE(r.error.find("過大"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.size), std::string::npos) << r.error;
        // For a failed run, the stop message is the failure heading followed by the error on its
        // own line.
        EXPECT_EQ(FileImport::stopMessage(r), "檔案加入失敗\n" + r.error);
        // The run itself shows no message; the text comes only from stopMessage.
        EXPECT_TRUE(ui.messages.empty());
    }
    // The largest page a scanner makes (A3 at 600 dpi) is within the bound.
    EXPECT_EQ(FileImport::pageSizeRefusal(7016, 9921), "");
    EXPECT_EQ(FileImport::pageSizeRefusal(9921, 7016), "");
    EXPECT_NE(FileImport::pageSizeRefusal(10001, 100), "");
    EXPECT_FALSE(fs::exists(root / "CASE000000000001" / "S_Attach"));
}

// The first page that cannot be filed ends the import: one message says how
// many pages were filed and why the rest were not.
TEST_F(FileImportTest, AnImportEndsAtTheFirstPageThatCannotBeFiledWithOneMessage) {
    makeCase("CASE000000000001");
    // The unclassified document holds 997 pages: two more fit.
    const fs::path attach = root / "CASE000000000001" / "S_Attach";
    fs::create_directories(attach);
    Lines listed;
    // Lists 001.tif to 997.tif without writing any page files, so 998 and 999 are the only free
    // positions.
    for (int i = 1; i <= 997; ++i) listed.push_back(support::ZeroPad(i, 3) + ".tif");
    store.writeList(attach / "Context.dat", listed);
    const fs::path file = tmp.path() / "many.tif";
    // Six small white pages: the third would need position 1000 and is refused.
    writeWhiteG4(file, 64, 64, 6);
    const auto r = run(file, ImportTarget::Case, "CASE000000000001");
    // pageCount counts every page in the file, 6, not just the 2 that were filed.
    EXPECT_EQ(r.pageCount, 6);
    EXPECT_EQ(r.written.size(), 2u);
    EXPECT_TRUE(ui.messages.empty()) << "no message per page";
    const std::string message = FileImport::stopMessage(r);
    // The message begins with the number of pages filed and then names page 3, the first page that
    // was not filed.
    EXPECT_EQ(message.rfind("已加入2頁,其餘頁面未加入\n第3頁:", 0), 0u) << message;
    EXPECT_EQ(store.readList(attach / "Context.dat").size(), 999u);
}

// A Group 4 page whose data is cut short is an error, not a blank page.
TEST_F(FileImportTest, ATruncatedGroup4PageIsAnError) {
    makeCase("CASE000000000001");
    const fs::path whole = tmp.path() / "whole.tif";
    // Three symbols give the page real coded data, so cutting it in half removes content.
    save<imaging::TTiffGraphic>(barcodePage({"C0000001010001A", "D0000001010001A", "C0000001020001A"}), whole);
    // The page's coded data, of which only the first half is written again.
    TIFF* in = TIFFOpen(whole.c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::uint32_t width = 0, height = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    // Reads strip 0 as raw coded bytes, without decoding them.
    std::vector<std::uint8_t> coded(static_cast<std::size_t>(TIFFRawStripSize(in, 0)));
    ASSERT_GT(TIFFReadRawStrip(in, 0, coded.data(), static_cast<tmsize_t>(coded.size())), 0);
    TIFFClose(in);
    const fs::path file = tmp.path() / "cut.tif";
    TIFF* out = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The tags describe a full-height page, but only half of its coded bytes are written, so
    // decoding runs out of data before the last row.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    TIFFWriteRawStrip(out, 0, coded.data(), static_cast<tmsize_t>(coded.size() / 2));
    TIFFClose(out);
    const auto r = run(file, ImportTarget::Case, "CASE000000000001");
    EXPECT_TRUE(r.written.empty());
    // The cut page must not be filed as a page, blank or otherwise.
    EXPECT_NE(r.error, "");
}

}  // namespace dokarscan::workspace::test
