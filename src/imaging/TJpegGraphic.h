#pragma once

#include "imaging/FileGraphic.h"

namespace dokarscan::imaging {

// JPEG files through libjpeg-turbo. Grey files read as 8-bit grey, all others
// as 24-bit colour. Writing takes 8-bit grey pages as grey and every other
// page as colour (1-bit and 4-bit grey pages as 8-bit grey).
// A Reduction is met by libjpeg's DCT scaling, down to 1/8.
class TJpegGraphic : public FileGraphic {
public:
    // Quality used by SaveToStream, 1..100.
    int Quality = 75;

    bool IsValidFormat(std::istream& stream) const override;
    void LoadPageFromStream(std::istream& stream, int page) override;
    Size PageSize(std::istream& stream, int page) override;
    void SaveToStream(std::ostream& stream) override;
};

}  // namespace dokarscan::imaging
