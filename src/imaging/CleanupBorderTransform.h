#pragma once

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Whitens the dark margin a scanner leaves around the paper of a black-and-white page.
// Lines walk in from every edge, painting black pixels with the fill colour, and stop at
// the paper after six white pixels in a row or at their depth.
class TNBCleanupBorderTransform {
public:
    // How deep the lines may reach, in inches (times the resolution).
    double DepthFactor() const { return depthFactor_; }
    void setDepthFactor(double inches) { depthFactor_ = inches; }
    // Colour painted over the margin; white unless set otherwise.
    bool FillWhite() const { return fillWhite_; }
    void setFillWhite(bool white) { fillWhite_ = white; }

    // Cleans a 1-bit page in place; other pages are left untouched.
    void Apply(Page& page) const;
    // The destination becomes a copy of the page, then is cleaned.
    void ApplyOnDest(const Page& page, Page& destination) const;

private:
    double depthFactor_ = 1.0;
    bool fillWhite_ = true;
};

// The border clean-up of a 1-bit page in place (other pages unchanged).
void CleanupBorder(Page& page, bool fillWhite, double depthFactor);

// The clean-up the scan pipeline runs: white fill, depth factor 5.0.
void CleanBorderImage(Page& page);

}  // namespace dokarscan::imaging
