#include "imaging/FileGraphic.h"

#include <fstream>
#include <sstream>

#include "imaging/ImagingError.h"
#include "support/AtomicFile.h"

namespace dokarscan::imaging {

void FileGraphic::Assign(const Page& source) { setPage(Page(source)); }

int FileGraphic::PageCount(std::istream&) { return 1; }

void FileGraphic::LoadPageFromFile(const std::filesystem::path& file, int page) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImagingError("cannot open " + file.string());
    LoadPageFromStream(in, page);
}

void FileGraphic::SaveToFile(const std::filesystem::path& file) {
    std::ostringstream out(std::ios::binary);
    SaveToStream(out);
    support::writeFileAtomically(file, out.view());
}

}  // namespace dokarscan::imaging
