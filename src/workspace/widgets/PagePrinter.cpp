#include "workspace/widgets/PagePrinter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/PageFaultWords.h"
#include "imaging/PictureSize.h"
#include "imaging/TWatermarkTransform.h"
#include "imaging/viewer/ViewRenderer.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/pages/PrintList.h"

namespace dokarscan::workspace {

namespace {

constexpr std::uint8_t kMarkOpacity = 70;
// Pixels of a page read for one band of its printout (4 MB as grey); what a
// band renders is no larger.
constexpr long long kBandPixels = 1 << 22;

// Where a page prints: as wide as the printable area with its proportions
// kept (or as high, when it would not fit), at its top-left corner; rendered
// at no more than the page's own pixels nor than the printer's.
struct Placement {
    QRect area;
    double width = 0, height = 0;  // printed, in device pixels
    double zoom = 100;             // percent of the page's own pixels rendered
    int shownW = 1, shownH = 1;    // rendered pixels
};

Placement placeOn(const QRect& area, int pageW, int pageH) {
    Placement p;
    p.area = area;
    p.width = area.width();
    p.height = p.width * pageH / pageW;
    if (p.height >= area.height()) {
        p.height = area.height();
        p.width = p.height * pageW / pageH;
    }
    p.zoom = std::min(100.0, 100.0 * p.width / pageW);
    p.shownW = std::max(1, static_cast<int>(std::lround(pageW * p.zoom / 100.0)));
    p.shownH = std::max(1, static_cast<int>(std::lround(pageH * p.zoom / 100.0)));
    return p;
}

// Draws rendered rows [first, last) of the page from `picture`.
void drawRows(QPainter& painter, const Placement& p, const imaging::PagePicture& picture, int first, int last) {
    const int rows = last - first;
    if (rows <= 0) return;
    std::vector<std::uint32_t> px =
        imaging::RenderPictureRect(picture, static_cast<float>(p.zoom), false, 0, first, p.shownW, rows);
    const QImage img(reinterpret_cast<const uchar*>(px.data()), p.shownW, rows, static_cast<qsizetype>(p.shownW) * 4,
                     QImage::Format_RGB32);
    const double scaleY = p.height / p.shownH;
    painter.drawImage(QRectF(p.area.left(), p.area.top() + first * scaleY, p.width, rows * scaleY), img);
}

// Reads the page file in bands of rows through the part reader, stamps the
// mark on each band it reaches and draws it, so no page is ever held whole.
// A reader that cannot read parts gives the page read for the printout at once.
void printPage(QPainter& painter, const QRect& area, const std::string& file, const imaging::Page& mark) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw imaging::ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file}));
    const imaging::FileGraphic::Size size = imaging::PageSizeOfStream(in, file, 1);
    if (size.width <= 0 || size.height <= 0) throw imaging::ImagingError("the page is empty");
    const Placement p = placeOn(area, size.width, size.height);
    const imaging::DecodeTarget target{p.shownW, p.shownH};
    const int k = imaging::ReductionFactor(size.width, size.height, target);
    const double step = 100.0 / p.zoom;  // page pixels per rendered pixel
    const long long partW = (size.width + k - 1) / k;
    const double rowsFit = static_cast<double>(kBandPixels) * k / (static_cast<double>(partW) * step);
    const int band = static_cast<int>(std::clamp(rowsFit, 1.0, static_cast<double>(p.shownH)));
    for (int first = 0; first < p.shownH; first += band) {
        // Each band but the last draws one row into the next, which draws over
        // it, so no seam shows; its part holds every page row those rows sample.
        const int last = std::min(first + band + 1, p.shownH);
        const int top = std::clamp(static_cast<int>(std::floor(first * step)), 0, size.height - 1);
        const int bottom = std::clamp(static_cast<int>(std::ceil(last * step)), top + 1, size.height);
        in.clear();
        in.seekg(0);
        std::unique_ptr<imaging::FileGraphic> part =
            imaging::LoadGraphicPart(in, file, 1, {0, top, size.width, bottom - top, k}, target);
        if (!part->PartRead()) {
            const int factor =
                std::max(1, static_cast<int>(std::lround(static_cast<double>(size.width) / part->width())));
            imaging::WatermarkPart(mark, kMarkOpacity, *part, 0, 0, factor);
            drawRows(painter, p, {part.get(), static_cast<double>(part->width()) / size.width, 0, 0}, 0, p.shownH);
            return;
        }
        const imaging::DecodePart read = *part->PartRead();
        imaging::WatermarkPart(mark, kMarkOpacity, *part, read.left, read.top, read.factor);
        drawRows(painter, p, {part.get(), 1.0 / read.factor, read.left, read.top}, first, last);
    }
}

// Creates the first free file name-N.pdf from `next` on (a file that is there is
// never taken) and returns its name; empty, with `next` at the name tried, when
// the folder refuses a new file.
std::string reserveJobFile(const std::string& chosen, int& next) {
    for (; next < 100000; ++next) {
        std::string name = PagePrinter::JobFileName(chosen, next);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            ++next;
            return name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

// A job's PDF file is whole only when the device took every byte: no write
// failed, the file was flushed, synced and closed without an error, and once
// closed it is as long as what was written and ends as a PDF ends.
bool closeWhole(QFile& file) {
    bool ok = file.error() == QFileDevice::NoError && file.flush();
    const qint64 written = file.pos();
    ok = ok && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok) return false;
    std::ifstream in(file.fileName().toStdString(), std::ios::binary | std::ios::ate);
    if (!in || in.tellg() != static_cast<std::streamoff>(written) || written < 16) return false;
    std::string tail(16, '\0');
    in.seekg(-16, std::ios::end);
    in.read(tail.data(), 16);
    return in && tail.find("%%EOF") != std::string::npos;
}

}  // namespace

PagePrinter::PagePrinter(QWidget* owner) {
    ChoosePrinter = [owner](QPrinter& printer) {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    };
}

imaging::Page PagePrinter::PrintMark() {
    // A grey band with a dark frame and cross stripes, 1 : 4 like the printout's 1.2 x 5 cm.
    imaging::Page mark(60, 250, imaging::PixelFormat::Grey8);
    for (int y = 0; y < mark.height(); ++y) {
        std::uint8_t* row = mark.row(y);
        for (int x = 0; x < mark.width(); ++x) {
            const bool frame = x < 4 || y < 4 || x >= mark.width() - 4 || y >= mark.height() - 4;
            const bool stripe = (x + y) % 24 < 6;
            row[x] = frame ? 40 : stripe ? 110 : 200;
        }
    }
    return mark;
}

std::string PagePrinter::JobFileName(const std::string& chosen, int n) {
    if (n <= 1) return chosen;
    const std::filesystem::path p(chosen);
    return (p.parent_path() / (p.stem().string() + "-" + std::to_string(n) + p.extension().string())).string();
}

PagePrinter::Outcome PagePrinter::PrintImages(const std::vector<std::string>& files, const std::string& jobTitle) {
    Outcome outcome;
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter || !ChoosePrinter(printer)) return outcome;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const std::string chosen = printer.outputFileName().toStdString();
    printer.setDocName(QString::fromStdString(jobTitle));
    const imaging::Page mark = PrintMark();
    int nextName = 2;
    bool firstJob = true;
    for (const auto& [first, last] : PrintJobs(static_cast<int>(files.size()))) {
        std::string jobFile = chosen;
        const bool reserved = toFile && !firstJob;
        firstJob = false;
        if (reserved) {
            jobFile = reserveJobFile(chosen, nextName);
            if (jobFile.empty()) {
                outcome.stop = Stop::File;
                outcome.failedPage = first;
                outcome.target = JobFileName(chosen, nextName);
                return outcome;
            }
        }
        // Into a file, the PDF goes through a file of our own, so that every
        // failed write is seen; a printer takes its job itself.
        QFile pdfFile(QString::fromStdString(jobFile));
        std::unique_ptr<QPdfWriter> pdf;
        QPagedPaintDevice* device = &printer;
        int resolution = printer.resolution();
        QPainter painter;
        bool written = false;  // the job file was opened for writing
        // Ends printing at page k: the open job is aborted, and a job file that
        // is not whole, or that was made for it, goes.
        auto stopAt = [&](Stop why, int k) {
            if (painter.isActive()) {
                if (!toFile) printer.abort();
                painter.end();
            }
            pdfFile.close();
            std::error_code ec;
            if (toFile && (written || reserved)) std::filesystem::remove(jobFile, ec);
            outcome.stop = why;
            outcome.failedPage = k;
            if (why != Stop::Page) outcome.target = toFile ? jobFile : printer.printerName().toStdString();
            return outcome;
        };
        if (toFile) {
            if (!pdfFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) return stopAt(Stop::File, first);
            written = true;
            pdf = std::make_unique<QPdfWriter>(&pdfFile);
            pdf->setTitle(QString::fromStdString(jobTitle));
            pdf->setResolution(resolution);
            pdf->setPageLayout(printer.pageLayout());
            device = pdf.get();
        }
        if (!painter.begin(device)) return stopAt(toFile ? Stop::File : Stop::Printer, first);
        const QRect area = device->pageLayout()
                               .paintRectPixels(resolution)
                               .translated(-device->pageLayout().paintRectPixels(resolution).topLeft());
        for (int k = first; k <= last; ++k) {
            if (k > first) device->newPage();
            try {
                printPage(painter, area, files[static_cast<std::size_t>(k - 1)], mark);
            } catch (const std::exception& e) {
                outcome.error = imaging::PageFaultWords(e, files[static_cast<std::size_t>(k - 1)]);
                return stopAt(Stop::Page, k);
            }
        }
        const bool ended = painter.end();
        if (toFile ? !ended || !closeWhole(pdfFile) : !ended) return stopAt(toFile ? Stop::File : Stop::Printer, first);
        outcome.printed += last - first + 1;
        if (toFile) outcome.files.push_back(jobFile);
    }
    return outcome;
}

}  // namespace dokarscan::workspace
