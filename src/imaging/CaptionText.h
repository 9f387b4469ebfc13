#pragma once

#include <filesystem>
#include <string>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Writes a line of text in black on a 24-bit page, through FreeType.
class CaptionText {
public:
    // `font` empty: the CJK font the project installs, else DejaVu Sans Bold.
    // Throws ImagingError when no font can be opened.
    explicit CaptionText(const std::filesystem::path& font = {});
    ~CaptionText();
    CaptionText(const CaptionText&) = delete;
    CaptionText& operator=(const CaptionText&) = delete;

    // Size in points as a screen canvas takes them (96 pixels per inch).
    void setPointSize(int points);
    void setBold(bool bold) { bold_ = bold; }

    // Width of the text and height of the line, in pixels.
    int textWidth(const std::string& utf8);
    int textHeight() const;

    // Draws the text with the top of its line at (left, top).
    void draw(Page& canvas, int left, int top, const std::string& utf8);

private:
    struct Impl;
    Impl* impl_;
    bool bold_ = false;
};

}  // namespace dokarscan::imaging
