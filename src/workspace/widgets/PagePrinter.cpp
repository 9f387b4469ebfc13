#include "workspace/widgets/PagePrinter.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "imaging/TWatermarkTransform.h"
#include "imaging/viewer/ViewRenderer.h"
#include "imaging/viewer/ViewerDocument.h"
#include "workspace/pages/PrintList.h"

namespace dokarscan::workspace {

namespace {

constexpr std::uint8_t kMarkOpacity = 70;

// The page's own pixels, unscaled.
QImage pageImage(const imaging::Page& page) {
    const int w = page.width(), h = page.height();
    const std::vector<std::uint32_t> px = imaging::RenderViewRect(page, 100.0f, false, 0, 0, w, h);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::copy_n(px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                    reinterpret_cast<std::uint32_t*>(img.scanLine(y)));
    img.setDotsPerMeterX(static_cast<int>(page.dpiX() / 0.0254));
    img.setDotsPerMeterY(static_cast<int>(page.dpiY() / 0.0254));
    return img;
}

void drawPage(QPainter& painter, QPrinter& printer, const QImage& img) {
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    double w = area.width();
    double h = w * img.height() / img.width();
    if (h >= area.height()) {
        h = area.height();
        w = h * img.width() / img.height();
    }
    painter.drawImage(QRectF(0, 0, w, h), img);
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

std::string PagePrinter::JobFileName(const std::string& chosen, int job) {
    if (job <= 1) return chosen;
    const std::filesystem::path p(chosen);
    return (p.parent_path() / (p.stem().string() + "-" + std::to_string(job) + p.extension().string())).string();
}

PagePrinter::Outcome PagePrinter::PrintImages(const std::vector<std::string>& files, const std::string& jobTitle) {
    Outcome outcome;
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter || !ChoosePrinter(printer)) return outcome;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const std::string chosen = printer.outputFileName().toStdString();
    printer.setDocName(QString::fromStdString(jobTitle));
    const imaging::Page mark = PrintMark();
    int job = 0;
    for (const auto& [first, last] : PrintJobs(static_cast<int>(files.size()))) {
        ++job;
        const std::string jobFile = JobFileName(chosen, job);
        if (toFile) printer.setOutputFileName(QString::fromStdString(jobFile));
        QPainter painter;
        bool open = false;
        for (int k = first; k <= last; ++k) {
            const std::string& file = files[static_cast<std::size_t>(k - 1)];
            imaging::ViewerDocument doc;
            try {
                doc.LoadPageFile(file, 1);
                if (doc.Empty()) throw std::runtime_error("the page is empty");
            } catch (const std::exception& e) {
                if (open) {
                    printer.abort();
                    painter.end();
                    // An aborted job's file holds only part of it.
                    std::error_code ec;
                    if (toFile) std::filesystem::remove(jobFile, ec);
                }
                outcome.failedPage = k;
                outcome.error = e.what();
                return outcome;
            }
            imaging::Page page = doc.Graphic();
            imaging::WatermarkImage(mark, kMarkOpacity, "", page);
            const QImage img = pageImage(page);
            if (!open) {
                if (!painter.begin(&printer)) {
                    outcome.failedPage = k;
                    outcome.error = "the printer cannot start the job";
                    return outcome;
                }
                open = true;
            } else {
                printer.newPage();
            }
            drawPage(painter, printer, img);
        }
        if (open) {
            painter.end();
            outcome.printed += last - first + 1;
            if (toFile) outcome.files.push_back(jobFile);
        }
    }
    return outcome;
}

}  // namespace dokarscan::workspace
