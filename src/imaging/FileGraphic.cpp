/*
 * Default behaviour shared by the format readers: a page count of one, header queries that fall
 * back to loading the page, stream helpers that put the read position back, and file wrappers
 * around the stream reader and writer. On these defaults, PageSize and ReducedReadBytes call the
 * subclass's LoadPageFromStream, so they replace the object's page as a side effect.
 */
#include "imaging/FileGraphic.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "imaging/ETiffError.h"
#include "imaging/ImagingError.h"
#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

void FileGraphic::Assign(const Page& source) { setPage(Page(source)); }

int FileGraphic::PageCount(std::istream&) { return 1; }

// clear() comes before tellg because tellg reports failure on a stream with fail bits set. The
// second clear() lets a load that stopped at end-of-file still seek back.
FileGraphic::Size FileGraphic::PageSize(std::istream& stream, int page) {
    stream.clear();
    const auto start = stream.tellg();
    LoadPageFromStream(stream, page);
    stream.clear();
    stream.seekg(start);
    return {width(), height()};
}

// The target is not used here. Example: a 2000 x 3000 page gives 2000 * 3000 * 4 = 24,000,000
// bytes, and negative sides count as 0.
std::size_t FileGraphic::ReducedReadBytes(std::istream& stream, int page, const DecodeTarget&) {
    const Size size = PageSize(stream, page);
    return static_cast<std::size_t>(std::max(size.width, 0)) * static_cast<std::size_t>(std::max(size.height, 0)) * 4;
}

std::size_t FileGraphic::streamBytes(std::istream& stream) {
    stream.clear();
    const auto here = stream.tellg();
    stream.seekg(0, std::ios::end);
    const auto end = stream.tellg();
    stream.clear();
    stream.seekg(here);
    return end > here ? static_cast<std::size_t>(end - here) : 0;
}

// The size check follows each 64 KiB append, so up to one chunk past `limit` is read before the
// error. The loop condition also takes the last partial chunk, where read fails but gcount is
// positive.
std::string FileGraphic::readRest(std::istream& stream, std::size_t limit) {
    std::string bytes;
    char buffer[65536];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(stream.gcount()));
        if (bytes.size() > limit) throw ImagingError("the file is too large");
    }
    stream.clear();
    return bytes;
}

bool FileGraphic::startsWith(std::istream& stream, std::string_view signature) {
    stream.clear();
    auto here = stream.tellg();
    std::string head(signature.size(), '\0');
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    bool ok = stream.gcount() == static_cast<std::streamsize>(head.size()) && head == signature;
    stream.clear();
    stream.seekg(here);
    return ok;
}

// Only ETiffError is rethrown with the file name added; other errors pass out unchanged.
void FileGraphic::LoadPageFromFile(const std::filesystem::path& file, int page) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    try {
        LoadPageFromStream(in, page);
    } catch (const ETiffError& e) {
        throw e.inFile(file);
    }
}

// Encoding into memory before anything is written means a throwing SaveToStream leaves an existing
// file as it was.
void FileGraphic::SaveToFile(const std::filesystem::path& file) {
    std::ostringstream out(std::ios::binary);
    SaveToStream(out);
    support::writeFileAtomically(file, out.view());
}

}  // namespace dokarscan::imaging
