#pragma once

#include "imaging/FileGraphic.h"

namespace dokarscan::imaging {

// Windows bitmap files (".BMP"): a 14-byte file header and a packed bitmap.
class TBitmapGraphic : public FileGraphic {
public:
    bool IsValidFormat(std::istream& stream) const override;
    void LoadPageFromStream(std::istream& stream, int page) override;
    // From the header alone, before any pixel is read.
    Size PageSize(std::istream& stream, int page) override;
    // The file is held while its rows are averaged down.
    std::size_t ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target) override;
    void SaveToStream(std::ostream& stream) override;
};

}  // namespace dokarscan::imaging
