#include "workspace/widgets/PageStripModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <optional>
#include <thread>

#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/PageFaultWords.h"
#include "imaging/PictureSize.h"
#include "imaging/viewer/ViewRenderer.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/ParallelFor.h"
#include "workspace/pages/PageReadQueue.h"
#include "workspace/pages/ShownPageName.h"

namespace dokarscan::workspace {

namespace {

// Pages read side by side hold together no more than the largest page read alone may.
constexpr std::size_t kDecodeBudget = 2 * imaging::Page::kMaxBytes;

// What reading a page for its thumbnail may hold at most, as far as its
// header tells (a page averaged down while decoded holds little). 0 when the
// header cannot be read (the read itself then fails with its reason).
std::size_t decodeBytesOf(const std::string& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        return std::min(kDecodeBudget,
                        imaging::ReducedReadBytesOfStream(
                            in, file, 1, {PageStripModel::kPictureWidth, PageStripModel::kPictureHeight}));
    } catch (...) {
        return 0;
    }
}

}  // namespace

PageStripModel::PageStripModel(QObject* parent) : QAbstractListModel(parent) {}

QImage PageStripModel::thumbnailOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw imaging::ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file}));
    std::unique_ptr<imaging::FileGraphic> page =
        imaging::LoadGraphicReduced(in, file, 1, {kPictureWidth, kPictureHeight});
    const imaging::FileGraphic::Whole whole = page->WholePage();
    const QSize size = pictureSize(whole);
    const bool reduced = page->width() < whole.size.width || page->height() < whole.size.height;
    if (reduced && (page->width() < size.width() || page->height() < size.height())) {
        // A page of unequal resolutions needs more rows (or columns) for its
        // picture than its pixels fitted into the cell: read it again for them.
        const double s = std::max(static_cast<double>(size.width()) / whole.size.width,
                                  static_cast<double>(size.height()) / whole.size.height);
        const imaging::DecodeTarget target{
            std::min(whole.size.width, static_cast<int>(std::ceil(whole.size.width * s))),
            std::min(whole.size.height, static_cast<int>(std::ceil(whole.size.height * s)))};
        page.reset();
        in.clear();
        in.seekg(0);
        page = imaging::LoadGraphicReduced(in, file, 1, target);
    }
    return pictureOf(*page, whole);
}

QImage PageStripModel::pictureOf(const imaging::Page& page) {
    return pictureOf(page, {{page.width(), page.height()}, page.format(), page.dpiX(), page.dpiY()});
}

QSize PageStripModel::pictureSize(const imaging::FileGraphic::Whole& whole) {
    const int width = whole.size.width, height = whole.size.height;
    if (width <= 0 || height <= 0) return {};
    if (whole.dpiX == whole.dpiY || whole.dpiX <= 0 || whole.dpiY <= 0) {
        const imaging::BoxFit fit = imaging::FitIntoBox(width, height, kPictureWidth, kPictureHeight);
        return {fit.width, fit.height};
    }
    const double inchesW = static_cast<double>(width) / whole.dpiX, inchesH = static_cast<double>(height) / whole.dpiY;
    const double scale = std::min(kPictureWidth / inchesW, kPictureHeight / inchesH);
    return {std::clamp(static_cast<int>(std::lround(inchesW * scale)), 1, kPictureWidth),
            std::clamp(static_cast<int>(std::lround(inchesH * scale)), 1, kPictureHeight)};
}

QImage PageStripModel::pictureOf(const imaging::Page& page, const imaging::FileGraphic::Whole& whole) {
    const int wholeWidth = whole.size.width, wholeHeight = whole.size.height;
    if (page.empty() || wholeWidth <= 0 || wholeHeight <= 0) return {};
    // The whole page is fitted straight into the thumbnail's cell, however
    // narrow, tall or coarse it is: a page is never enlarged first. A page
    // read reduced is drawn at the size the whole page's picture has.
    const QSize size = pictureSize(whole);
    const imaging::BoxFit fit = imaging::FitIntoBox(wholeWidth, wholeHeight, kPictureWidth, kPictureHeight);
    int w = fit.width, h = fit.height;
    float zoom = fit.zoomPercent;
    if (size != QSize(w, h)) {
        // Unequal resolutions: drawn at one zoom that gives each side at least
        // the picture's pixels (within reason for absurd resolutions), then
        // resampled to the picture's shape.
        const double zx = static_cast<double>(size.width()) / wholeWidth;
        const double zy = static_cast<double>(size.height()) / wholeHeight;
        const double z = std::min(std::max(zx, zy), 4 * std::min(zx, zy));
        zoom = static_cast<float>(100 * z);
        w = std::max(1, static_cast<int>(std::lround(wholeWidth * z)));
        h = std::max(1, static_cast<int>(std::lround(wholeHeight * z)));
    }
    if (page.width() != wholeWidth || page.height() != wholeHeight)
        zoom *= std::max(static_cast<float>(wholeWidth) / static_cast<float>(page.width()),
                         static_cast<float>(wholeHeight) / static_cast<float>(page.height()));
    const std::vector<std::uint32_t> px = imaging::RenderViewRect(page, zoom, true, 0, 0, w, h);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::copy_n(px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                    reinterpret_cast<std::uint32_t*>(img.scanLine(y)));
    if (img.size() != size) img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

std::vector<std::string> PageStripModel::setPages(const std::vector<std::string>& files) {
    beginResetModel();
    strip_.setPages(files);
    pictures_.assign(files.size(), QImage());
    endResetModel();
    // The pages are read side by side on threads of their own, those that fit
    // the budget first; each picture is shown as it arrives, and the faults
    // are told in the strip's order.
    std::vector<std::exception_ptr> faults(files.size());
    std::vector<QImage> read(files.size());
    std::vector<std::size_t> bytes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) bytes[i] = decodeBytesOf(files[i]);
    PageReadQueue queue(std::move(bytes), kDecodeBudget);
    {
        const std::jthread readers([&] {
            support::ParallelFor(std::max(1u, std::thread::hardware_concurrency()), [&](std::size_t) {
                while (const std::optional<std::size_t> i = queue.Take()) {
                    try {
                        read[*i] = thumbnailOf(files[*i]);
                    } catch (...) {
                        faults[*i] = std::current_exception();
                    }
                    queue.Done(*i);
                }
            });
        });
        for (std::vector<std::size_t> arrived = queue.WaitRead(); !arrived.empty(); arrived = queue.WaitRead()) {
            for (const std::size_t i : arrived) {
                if (i >= pictures_.size()) continue;  // the strip was emptied meanwhile
                pictures_[i] = std::move(read[i]);
                emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
            }
            // The strip is drawn while the rest are read; the operator's input waits.
            if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!faults[i]) continue;
        try {
            std::rethrow_exception(faults[i]);
        } catch (const std::exception& e) {
            errors.push_back(support::FormatMsg(support::GetMsg("影像檔%s無法顯示"), {ShownPageName(files[i])}) + "\n" +
                             imaging::PageFaultWords(e, files[i]));
        }
    }
    return errors;
}

void PageStripModel::clear() {
    beginResetModel();
    strip_.clear();
    pictures_.clear();
    endResetModel();
}

void PageStripModel::reload(int row) {
    if (row < 0 || row >= strip_.count()) return;
    const std::size_t i = static_cast<std::size_t>(row);
    pictures_[i] = QImage();
    pictures_[i] = thumbnailOf(strip_.file(row));
    emit dataChanged(index(row), index(row));
}

void PageStripModel::marksChanged() {
    if (strip_.count() > 0) emit dataChanged(index(0), index(strip_.count() - 1));
}

int PageStripModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : strip_.count(); }

QVariant PageStripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= strip_.count()) return {};
    const int row = index.row();
    switch (role) {
        case Qt::DecorationRole:
            return pictures_[static_cast<std::size_t>(row)];
        case Qt::ToolTipRole:
        case FileRole:
            return QString::fromStdString(strip_.file(row));
        case MarkedRole:
            return strip_.isMarked(row);
        case CurrentRole:
            return strip_.current() == row;
        case LoadedRole:
            return !pictures_[static_cast<std::size_t>(row)].isNull();
        default:
            return {};
    }
}

Qt::ItemFlags PageStripModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

}  // namespace dokarscan::workspace
