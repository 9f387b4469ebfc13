#pragma once

#include <cmath>
#include <filesystem>
#include <vector>

#include "imaging/Page.h"
#include "imaging/TTiffGraphic.h"

namespace dokarscan::workspace::test {

// A 200-dpi form page, 1700 x 2300 pixels, with registration marks whose
// top-left one sits at `origin`: solid dots 1500 x 2100 pixels apart (19.05 x
// 26.67 cm, so a form of that size needs no fitting) or the corner lines of a
// frame. Marks are blocks 10 pixels wide holding exactly `pixels` black pixels,
// 5 pixels in from a region's top-left corner given in centimetres from the
// origin; they are small enough to survive the line removal.
struct SyntheticFormPage {
    enum class Marks { None, Dots, Frame };
    struct Block {
        double leftCm, topCm;
        int pixels;
    };

    Marks marks = Marks::Dots;
    int originX = 100, originY = 100;
    std::vector<Block> blocks;

    static int px(double cm) { return static_cast<int>(std::lround(cm * 200 / 2.54)); }

    imaging::Page page() const {
        imaging::Page p(1700, 2300, imaging::PixelFormat::Bw1, 200, 200);
        if (marks == Marks::Dots) {
            const int r = 12;
            for (auto [cx, cy] :
                 {std::pair{originX, originY}, std::pair{originX + 1500, originY}, std::pair{originX, originY + 2100}})
                for (int y = cy - r; y <= cy + r; ++y)
                    for (int x = cx - r; x <= cx + r; ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.setBlack(x, y, true);
        } else if (marks == Marks::Frame) {
            for (int t = 0; t < 3; ++t) {
                for (int x = originX; x < originX + 1500; ++x) p.setBlack(x, originY + t, true);
                for (int y = originY; y < originY + 2100; ++y) p.setBlack(originX + t, y, true);
            }
        }
        for (const Block& b : blocks) {
            const int x0 = originX + px(b.leftCm) + 5, y0 = originY + px(b.topCm) + 5;
            for (int i = 0; i < b.pixels; ++i) p.setBlack(x0 + i % 10, y0 + i / 10, true);
        }
        return p;
    }

    void write(const std::filesystem::path& file) const {
        imaging::TTiffGraphic tiff;
        tiff.Assign(page());
        tiff.SaveToFile(file);
    }
};

}  // namespace dokarscan::workspace::test
