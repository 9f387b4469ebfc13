#pragma once

// Slanted A4 black-and-white pages of several kinds for the deskew test and deskew_bench,
// drawn here from a seed: every shape is laid out level and each page pixel is looked up
// in that layout turned by the slant, so the true angle comes from geometry, not from a
// rotation of pixels. Pages may carry salt-and-pepper noise, dust and a scanner border
// (the dark scanner lid showing around the slanted sheet).

#include <string>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::test {

enum class SkewedKind {
    DenseText,   // a full page of paragraphs
    SparseForm,  // a title and a few labelled fields with underlines, sometimes a ruled frame
    Table,       // a ruled grid of short cell texts under a heading
    PhotoBox,    // paragraphs around a large dithered picture
    Divider,     // one or two large barcodes and nothing else (some turned a quarter turn)
    Checker,     // a checkerboard
};

// Text-bearing kinds: measured by their lines. The others have no text lines.
bool hasTextLines(SkewedKind kind);
const char* kindName(SkewedKind kind);

struct SkewedPageSpec {
    SkewedKind kind;
    int dpi;
    double degrees;  // positive: the lines rise to the right (rows counted downwards)
    bool noise;
    bool border;
    unsigned seed;
    std::string name() const;
};

imaging::Page makeSkewedPage(const SkewedPageSpec& spec);

// The angles of the set: 0, then 0.1 to 5 degrees both ways.
const std::vector<double>& skewedAngles();

// Every kind at every angle at 200 and 300 dpi, with noise and border by turns.
// `every` > 1 keeps every n-th page of each kind (an even spread of angles, signs,
// resolutions and troubles).
std::vector<SkewedPageSpec> skewedPageSet(int every = 1);

}  // namespace dokarscan::test
