#pragma once

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Straightens a black-and-white page fed in at a slant: measures the slant of the text
// lines by projecting black pixels along sheared lines, turns the page back by it and
// (unless ImageExpansion) crops it to its former size. Other pages pass through.
class TDeskewTransform {
public:
    // Largest slant looked for, in degrees; stored as an absolute value within 1..45.
    double MaxSkewAngle() const { return maxSkewAngle_; }
    void setMaxSkewAngle(double degrees);
    // Measure only the middle half of the page height.
    bool FastEstimation() const { return fastEstimation_; }
    void setFastEstimation(bool on) { fastEstimation_ = on; }
    // Keep the grown turned page instead of cropping it back to the original size.
    bool ImageExpansion() const { return imageExpansion_; }
    void setImageExpansion(bool on) { imageExpansion_ = on; }

    // The slant in degrees, rounded to 0.01: positive when the text lines rise to the
    // right, negative when they fall. Measured on the text lines; a page without them
    // (barcodes only, a frame) is measured on its straight vertical edges. 0 for pages
    // that are not 1-bit or are empty, and for pages where neither measure has a clear
    // maximum: those stay as scanned.
    double FindSkewAngle(const Page& page) const;

    // The destination becomes the page turned by FindSkewAngle (1-bit pages) or an
    // unchanged copy (any other page).
    void ApplyOnDest(const Page& page, Page& destination) const;
    // The same, in place.
    void Apply(Page& page) const;

private:
    double maxSkewAngle_ = 5.0;
    bool fastEstimation_ = false;
    bool imageExpansion_ = false;
};

// Deskews the page in place with the default settings (1-bit pages only change).
void DeskewImage(Page& page);

}  // namespace dokarscan::imaging
