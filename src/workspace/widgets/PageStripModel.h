#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <string>
#include <vector>

#include "imaging/FileGraphic.h"
#include "imaging/Page.h"
#include "workspace/pages/PageStrip.h"

namespace dokarscan::workspace {

// The thumbnail strip as an item model: one row per page of the strip, its
// picture the whole page fitted into the thumbnail's cell, and whether it is
// marked or current. The marking rules are the strip's.
class PageStripModel : public QAbstractListModel {
public:
    // Width of a thumbnail's picture (the strip's panels are 150 wide).
    static constexpr int kPictureWidth = 146;
    // Tallest picture a thumbnail shows (its panel is at most 250 high).
    static constexpr int kPictureHeight = 246;

    enum Role { FileRole = Qt::UserRole + 1, MarkedRole, CurrentRole, LoadedRole };

    explicit PageStripModel(QObject* parent = nullptr);

    PageStrip& strip() { return strip_; }
    const PageStrip& strip() const { return strip_; }

    // Shows the pages, each fitted straight into its cell whatever its
    // resolution. A page that cannot be read keeps an empty placeholder; the
    // returned texts name each such page and why.
    std::vector<std::string> setPages(const std::vector<std::string>& files);
    void clear();
    // Reads one thumbnail's page again (after it was written).
    void reload(int row);
    // The marks or the current thumbnail changed.
    void marksChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The picture of a page file as a thumbnail shows it (throws when the page
    // cannot be read). Only as much of the page is decoded as the picture
    // needs, where its format allows: the memory is bounded by the picture.
    static QImage thumbnailOf(const std::string& file);
    // The thumbnail's picture of a page already read.
    static QImage pictureOf(const imaging::Page& page);
    // The same of a page read reduced from `whole`, the page in its file.
    static QImage pictureOf(const imaging::Page& page, const imaging::FileGraphic::Whole& whole);
    // The size of a page's picture: the page's size in inches fitted into the
    // thumbnail's cell, so a page of unequal resolutions keeps its shape on paper.
    static QSize pictureSize(const imaging::FileGraphic::Whole& whole);

private:
    PageStrip strip_;
    std::vector<QImage> pictures_;
};

}  // namespace dokarscan::workspace
