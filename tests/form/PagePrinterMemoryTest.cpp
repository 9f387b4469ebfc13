// Printing a huge black-and-white page into a PDF file holds no copy of it:
// the page is read and drawn in bands, so the process stays far below what
// the page alone takes whole (a program of its own, so its peak is its own).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <QImage>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/QtApplication.h"
#include "testsupport/TempDir.h"
#include "workspace/widgets/PagePrinter.h"

namespace dokarscan::test {
namespace {

constexpr int kBar = 300;  // thick enough to be seen at a print's scale

// A white square one-strip Group 4 page with a black bar across it from row
// `barY` and an upright bar from column `barX`, 3000 rows above and below it.
std::filesystem::path barsPage(const std::filesystem::path& file, int side, int barX, int barY) {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif) throw std::runtime_error("TIFFOpen " + file.string());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, side);
    const std::size_t bytes = static_cast<std::size_t>(side + 7) / 8;
    std::vector<std::uint8_t> white(bytes, 0), black(bytes, 0xFF), upright(bytes, 0);
    for (int x = barX; x < barX + kBar; ++x) upright[static_cast<std::size_t>(x) / 8] |= 0x80 >> (x % 8);
    for (int y = 0; y < side; ++y) {
        const bool across = y >= barY && y < barY + kBar, near = y >= barY - 3000 && y < barY + kBar + 3000;
        std::vector<std::uint8_t>& row = across ? black : near ? upright : white;
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            throw std::runtime_error("TIFFWriteScanline " + file.string());
    }
    TIFFClose(tif);
    return file;
}

double peakMegabytes() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_maxrss) / 1024.0;
}

TEST(PagePrinterMemory, AHugePageIsPrintedInBandsWithinItsBound) {
    ensureApplication();
    TempDir dir;
    // 30000 x 30000 pixels: 112 MB as one bit a pixel, more as a picture.
    constexpr int kSide = 30000, kLineX = 9000, kLineY = 21000;
    const std::filesystem::path page = barsPage(dir / "page.tif", kSide, kLineX, kLineY);
    const std::filesystem::path pdf = dir / "out.pdf";
    workspace::PagePrinter printer;
    printer.ChoosePrinter = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    const workspace::PagePrinter::Outcome out = printer.PrintImages({page.string()}, "huge");
    EXPECT_EQ(out.printed, 1) << out.error;
    // The sanitizers' own memory would be measured too: there the picture alone is checked.
    const double peak = peakMegabytes();
#if defined(__SANITIZE_ADDRESS__)
    std::cout << "[  NOTE    ] peak " << peak << " MB under the sanitizers, not measured against the bound\n";
#else
    EXPECT_LT(peak, 100.0) << "the page was held whole";
#endif

    // The bands make one picture: the bar across the page runs from edge to
    // edge, and the upright bar crosses it where it does on the page, whole
    // above and below it through the seams between bands.
    const std::string base = (dir / "p").string();
    ASSERT_EQ(std::system(("pdftoppm -r 50 -gray '" + pdf.string() + "' '" + base + "'").c_str()), 0);
    QImage img(QString::fromStdString(base + "-1.pgm"));
    ASSERT_FALSE(img.isNull());
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 160; };
    int lineY = -1, most = 0;  // the first row of the bar across
    for (int y = 0; y < img.height(); ++y) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x) n += dark(x, y);
        if (n > most + 10) most = n, lineY = y;
    }
    ASSERT_GT(most, img.width() / 2) << "no bar across the page";
    int xL = 0, xR = img.width() - 1;
    while (!dark(xL, lineY)) ++xL;
    while (!dark(xR, lineY)) --xR;
    const double width = xR - xL + 1;
    const int xV = xL + static_cast<int>(width * (kLineX + kBar / 2) / kSide);
    const int reach = static_cast<int>(width * 3000 / kSide);
    lineY += static_cast<int>(width * kBar / kSide / 2);  // the middle of the bar
    auto darkNear = [&](int y) {
        for (int x = xV - 2; x <= xV + 2; ++x)
            if (qGray(img.pixel(x, y)) < 200) return true;
        return false;
    };
    for (int y = lineY - reach + 2; y <= lineY + reach - 2; ++y) EXPECT_TRUE(darkNear(y)) << "row " << y;
    EXPECT_FALSE(darkNear(lineY - reach - 8)) << "the upright bar ends where it ends";
    EXPECT_FALSE(darkNear(lineY + reach + 8)) << "the upright bar ends where it ends";
}

}  // namespace
}  // namespace dokarscan::test
