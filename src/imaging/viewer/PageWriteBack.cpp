#include "imaging/viewer/PageWriteBack.h"

#include <fstream>

#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/TJpegGraphic.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

void WriteBackPage(ViewerDocument& document) {
    const std::filesystem::path file = document.FileName();
    if (file.empty()) throw ImagingError("the page has no file to be written back to");
    if (document.Empty()) throw ImagingError("an empty page is not written over " + file.string());
    document.CheckWhole(file);
    if (ViewerDocument::FilePageCount(file) > 1)
        throw ImagingError(support::GetMsg("檔案中有多頁,轉向的頁面無法單獨存回"));
    FileGraphic& page = document.Graphic();
    if (page.format() == PixelFormat::Bw1) {
        // In the format the file holds, whatever its name says: a 1-bit TIFF
        // under a ".jpg" name stays a 1-bit TIFF with its annotation.
        std::ifstream in(file, std::ios::binary);
        const std::string content = in ? SignatureFormat(in) : std::string();
        in.close();
        document.SavePageFile(file, content.empty() ? file.extension().string() : content);
        return;
    }
    if (auto* jpeg = dynamic_cast<TJpegGraphic*>(&page)) jpeg->Quality = kWriteBackJpegQuality;
    page.SaveToFile(file);
}

}  // namespace dokarscan::imaging
