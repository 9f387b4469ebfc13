#include "workspace/widgets/PagePrinter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "imaging/TWatermarkTransform.h"
#include "imaging/viewer/ViewRenderer.h"
#include "imaging/viewer/ViewerDocument.h"
#include "workspace/pages/PrintList.h"

namespace dokarscan::workspace {

namespace {

constexpr std::uint8_t kMarkOpacity = 70;
// Rendered pixels in one band of a printed page (4 MB at four bytes a pixel).
constexpr int kBandPixels = 1 << 20;

// Draws the page at the top-left of the printable area, as wide as it (or as
// high, when it would not fit), band by band. The picture is rendered at no
// more than the page's own pixels nor than the printer's, so neither a large
// page nor a fine printer makes a large copy.
void drawPage(QPainter& painter, QPrinter& printer, const imaging::Page& page) {
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    double w = area.width();
    double h = w * page.height() / page.width();
    if (h >= area.height()) {
        h = area.height();
        w = h * page.width() / page.height();
    }
    const double zoom = std::min(100.0, 100.0 * w / page.width());
    const int shownW = std::max(1, static_cast<int>(std::lround(page.width() * zoom / 100.0)));
    const int shownH = std::max(1, static_cast<int>(std::lround(page.height() * zoom / 100.0)));
    const double scaleY = h / shownH;
    const int band = std::max(1, kBandPixels / shownW);
    for (int top = 0; top < shownH; top += band) {
        // Each band but the last reaches one row into the next, which draws over
        // it, so no seam shows between bands.
        const int rows = std::min(band + 1, shownH - top);
        std::vector<std::uint32_t> px =
            imaging::RenderViewRect(page, static_cast<float>(zoom), true, 0, top, shownW, rows);
        const QImage img(reinterpret_cast<const uchar*>(px.data()), shownW, rows, static_cast<qsizetype>(shownW) * 4,
                         QImage::Format_RGB32);
        painter.drawImage(QRectF(0, top * scaleY, w, rows * scaleY), img);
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
        if (toFile) printer.setOutputFileName(QString::fromStdString(jobFile));
        QPainter painter;
        bool open = false;  // the job has begun
        // Ends printing at page k: the open job is aborted, and a job file that
        // holds only part of it, or that was made for it, goes.
        auto stopAt = [&](Stop why, int k) {
            if (painter.isActive()) {
                printer.abort();
                painter.end();
            }
            std::error_code ec;
            if (toFile && (open || reserved)) std::filesystem::remove(jobFile, ec);
            outcome.stop = why;
            outcome.failedPage = k;
            if (why != Stop::Page) outcome.target = toFile ? jobFile : printer.printerName().toStdString();
            return outcome;
        };
        for (int k = first; k <= last; ++k) {
            const std::string& file = files[static_cast<std::size_t>(k - 1)];
            imaging::ViewerDocument doc;
            try {
                doc.LoadPageFile(file, 1);
                if (doc.Empty()) throw std::runtime_error("the page is empty");
            } catch (const std::exception& e) {
                outcome.error = e.what();
                return stopAt(Stop::Page, k);
            }
            imaging::Page& page = doc.Graphic();
            imaging::WatermarkImage(mark, kMarkOpacity, "", page);
            if (!open) {
                if (!painter.begin(&printer)) return stopAt(toFile ? Stop::File : Stop::Printer, k);
                open = true;
            } else {
                printer.newPage();
            }
            drawPage(painter, printer, page);
        }
        if (open) {
            if (!painter.end()) return stopAt(toFile ? Stop::File : Stop::Printer, last);
            outcome.printed += last - first + 1;
            if (toFile) outcome.files.push_back(jobFile);
        }
    }
    return outcome;
}

}  // namespace dokarscan::workspace
