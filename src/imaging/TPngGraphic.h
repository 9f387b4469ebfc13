#pragma once

#include "imaging/FileGraphic.h"

namespace dokarscan::imaging {

// PNG files through libpng. Palette files keep their palette (1-, 2- and 4-bit
// as 4-bit palette pages), 1-bit grey reads as black and white, 2- and 4-bit
// grey as 4-bit grey, deeper samples are cut to 8 bits and transparent parts
// are laid on white. Every pixel format is written losslessly.
class TPngGraphic : public FileGraphic {
public:
    bool IsValidFormat(std::istream& stream) const override;
    void LoadPageFromStream(std::istream& stream, int page) override;
    Size PageSize(std::istream& stream, int page) override;
    // Pages in rows (not interlaced) are averaged down as they are read.
    std::size_t ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target) override;
    void SaveToStream(std::ostream& stream) override;
};

}  // namespace dokarscan::imaging
