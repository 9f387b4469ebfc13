#include "imaging/PictureSize.h"

#include <algorithm>
#include <cmath>

namespace dokarscan::imaging {

int SideAtDpi(int size, int from, int dpi) {
    return std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(size) * dpi / from)));
}

BoxFit FitIntoBox(int width, int height, int boxWidth, int boxHeight) {
    BoxFit fit;
    fit.zoomPercent = 100.0f * std::min(static_cast<float>(boxWidth) / static_cast<float>(width),
                                        static_cast<float>(boxHeight) / static_cast<float>(height));
    fit.width = std::clamp(static_cast<int>(std::lround(width * fit.zoomPercent / 100.0f)), 1, boxWidth);
    fit.height = std::clamp(static_cast<int>(std::lround(height * fit.zoomPercent / 100.0f)), 1, boxHeight);
    return fit;
}

}  // namespace dokarscan::imaging
