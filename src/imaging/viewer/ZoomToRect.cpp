#include "imaging/viewer/ZoomToRect.h"

#include "imaging/viewer/TImageScrollBox.h"

namespace dokarscan::imaging {

void ZoomToRect(TImageScrollBox& viewer, std::string_view fieldText, MarkPoint origin) {
    if (viewer.Document().Empty()) return;
    const FileGraphic::Whole page = viewer.Document().PageInFile();
    const FieldZoom z = MeasureFieldZoom(fieldText, origin, page.dpiX, page.dpiY, viewer.width(), viewer.height());
    viewer.SetAntiAliased(z.antiAliased);
    viewer.SetZoomPercent(z.zoom);
    // The render scrolls back to the top left, so the field is scrolled to after it.
    viewer.SetScrollPositions(z.scrollX, z.scrollY);
    // The frame stays with the page when the view scrolls.
    viewer.SetFieldFrame(QRect(z.frameLeft + z.scrollX, z.frameTop + z.scrollY, z.frameWidth, z.frameHeight));
}

}  // namespace dokarscan::imaging
