#pragma once

#include "imaging/Page.h"

namespace dokarscan::imaging {

// One-call operations on a page; each changes the page in place.

// Turns the page by `angle` degrees clockwise (270 is a quarter turn to the
// left). The canvas grows to hold the turned page; uncovered corners are white.
// Multiples of 90 degrees are exact.
void RotateImage(Page& page, double angle);

// Inverts every pixel; palette pages invert their palette.
void NegativeImage(Page& page);

// Converts the page to grey levels: 1-bit and grey pages stay as they are,
// palette and colour pages become 8-bit grey.
void GrayImage(Page& page);

// Resamples the page to width x height pixels; resolutions are kept.
void ResizeImage(Page& page, int width, int height);

// Scales the page to `dpi`. With onlyReduce, nothing happens unless dpi is
// below both resolutions.
void SetImageDpi(Page& page, int dpi, bool onlyReduce);

// Converts the page to 1-bit without dithering (grey level below 128 is black).
void ToBlackWhite(Page& page);

// Floyd-Steinberg dithered 1-bit copy of a page.
Page DitheredBlackWhite(const Page& page);

struct CropRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};
// Keeps only the rectangle (clipped to the page). Throws ImagingError when
// nothing of it lies on the page.
void CropImage(Page& page, const CropRect& rect);

// Converts the page to 24-bit colour.
void TrueColorImage(Page& page);

// Smooths the page with a 3x3 weighted mean; 1-bit pages become 8-bit grey.
void SmoothImage(Page& page);

}  // namespace dokarscan::imaging
