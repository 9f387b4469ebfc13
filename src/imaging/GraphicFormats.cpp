/*
 * Maps file extensions to reader classes through a fixed table, and chooses a reader for a stream.
 * SignatureFormat asks each reader's IsValidFormat in a fixed order without decoding anything.
 * readerFor prefers that answer to the file name's extension, and every load or header query goes
 * through readerFor. ProbeGraphicFormat goes further and loads the first page with each candidate
 * whose signature matches. Page numbers below 1 are read as page 1.
 */
#include "imaging/GraphicFormats.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <istream>
#include <optional>

#include "imaging/ETiffError.h"
#include "imaging/ImagingError.h"
#include "imaging/TBitmapGraphic.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TPngGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"

namespace dokarscan::imaging {

namespace {

// One table row holds the upper-case extension without a dot, which is the lookup key, the text
// GraphicFormatDescription returns, and the factory.
struct Registration {
    const char* extension;
    const char* description;
    std::unique_ptr<FileGraphic> (*create)();
};

template <class T>
std::unique_ptr<FileGraphic> make() {
    return std::make_unique<T>();
}

// Row order matters: find returns the first match, and RegisteredGraphicExtensions lists the rows
// in this order. TIF and TIFF share a class, as do JPG and JPEG.
constexpr std::array<Registration, 6> kRegistry = {{
    {"TIF", "TIFF file", make<TTiffGraphic>},
    {"TIFF", "TIFF file", make<TTiffGraphic>},
    {"JPG", "JPEG file", make<TJpegGraphic>},
    {"JPEG", "JPEG file", make<TJpegGraphic>},
    {"PNG", "PNG file", make<TPngGraphic>},
    {"BMP", "Bitmap file", make<TBitmapGraphic>},
}};

// Example: ".tif" becomes "TIF" and "Jpeg" becomes "JPEG". Only one leading dot is removed.
std::string normalise(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    return support::AsciiUpper(extension);
}

const Registration* find(std::string_view extension) {
    std::string key = normalise(extension);
    for (const Registration& r : kRegistry)
        if (key == r.extension) return &r;
    return nullptr;
}

}  // namespace

std::unique_ptr<FileGraphic> CreateGraphicForExtension(std::string_view extension) {
    const Registration* r = find(extension);
    return r ? r->create() : nullptr;
}

bool IsGraphicExtensionRegistered(std::string_view extension) { return find(extension) != nullptr; }

std::string GraphicFormatDescription(std::string_view extension) {
    const Registration* r = find(extension);
    return r ? r->description : "";
}

std::vector<std::string> RegisteredGraphicExtensions() {
    std::vector<std::string> out;
    out.reserve(kRegistry.size());
    for (const Registration& r : kRegistry) out.emplace_back(r.extension);
    return out;
}

// The stream is rewound to `start` after each tried candidate, whether its load succeeded or
// threw, so the next candidate and the caller see the original position. Any std::exception from a
// load counts as not this format, and the next candidate is tried.
std::string ProbeGraphicFormat(std::istream& stream) {
    stream.clear();
    const auto start = stream.tellg();
    const std::pair<const char*, std::unique_ptr<FileGraphic>> candidates[] = {
        {".TIF", std::make_unique<TTiffGraphic>()},
        {".JPG", std::make_unique<TJpegGraphic>()},
        {".PNG", std::make_unique<TPngGraphic>()},
        {".BMP", std::make_unique<TBitmapGraphic>()},
    };
    std::string found;
    for (const auto& [extension, graphic] : candidates) {
        // A reader that does not know the signature cannot load the file, so
        // only those that do are asked to.
        if (!graphic->IsValidFormat(stream)) continue;
        try {
            graphic->LoadPageFromStream(stream, 1);
            found = extension;
        } catch (const std::exception&) {
        }
        stream.clear();
        stream.seekg(start);
        if (!found.empty()) break;
    }
    return found;
}

std::string ProbeGraphicFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? ProbeGraphicFormat(in) : std::string();
}

namespace {

// A reader by the format the content's first bytes announce, else by the name's extension.
std::unique_ptr<FileGraphic> readerFor(std::istream& stream, const std::filesystem::path& fileName) {
    // Example: a JPEG stored as "scan.tif" yields ".JPG" from its signature and gets the JPEG
    // reader. Content with no known signature named "x.gif" finds no row, and the error names
    // "GIF".
    const std::string own = fileName.extension().string();
    const std::string format = SignatureFormat(stream);
    std::unique_ptr<FileGraphic> graphic = CreateGraphicForExtension(format.empty() ? own : format);
    if (!graphic)
        throw ImagingError("Graphic files of " + normalise(own) + " format are not supported or not registered");
    return graphic;
}

}  // namespace

std::unique_ptr<FileGraphic> LoadGraphic(std::istream& stream, const std::filesystem::path& fileName, int page) {
    std::unique_ptr<FileGraphic> graphic = readerFor(stream, fileName);
    graphic->LoadPageFromStream(stream, page <= 0 ? 1 : page);
    return graphic;
}

std::unique_ptr<FileGraphic> LoadGraphicFile(const std::filesystem::path& file, int page) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    try {
        return LoadGraphic(in, file, page);
    } catch (const ETiffError& e) {
        throw e.inFile(file);
    }
}

namespace {

std::unique_ptr<FileGraphic> loadFor(std::istream& stream, const std::filesystem::path& fileName, int page,
                                     const DecodeTarget& target, const std::optional<DecodePart>& part) {
    std::unique_ptr<FileGraphic> graphic = readerFor(stream, fileName);
    // Reduction and Part are set before the load because the reader consults them while decoding.
    // With a null part, the reduced load reads only for `target`.
    graphic->Reduction = target;
    graphic->Part = part;
    graphic->LoadPageFromStream(stream, page <= 0 ? 1 : page);
    return graphic;
}

}  // namespace

std::unique_ptr<FileGraphic> LoadGraphicReduced(std::istream& stream, const std::filesystem::path& fileName, int page,
                                                const DecodeTarget& target) {
    return loadFor(stream, fileName, page, target, std::nullopt);
}

std::unique_ptr<FileGraphic> LoadGraphicPart(std::istream& stream, const std::filesystem::path& fileName, int page,
                                             const DecodePart& part, const DecodeTarget& target) {
    return loadFor(stream, fileName, page, target, part);
}

std::string SignatureFormat(std::istream& stream) {
    stream.clear();
    // clear() comes first so that a stale eof or fail bit does not spoil the signature reads. Each
    // of the four names is in the table, so the created reader is never null.
    for (const char* extension : {".TIF", ".JPG", ".PNG", ".BMP"})
        if (CreateGraphicForExtension(extension)->IsValidFormat(stream)) return extension;
    return {};
}

FileGraphic::Size PageSizeOfStream(std::istream& stream, const std::filesystem::path& fileName, int page) {
    // The reader is created for this one query and then dropped.
    return readerFor(stream, fileName)->PageSize(stream, page <= 0 ? 1 : page);
}

std::size_t ReducedReadBytesOfStream(std::istream& stream, const std::filesystem::path& fileName, int page,
                                     const DecodeTarget& target) {
    return readerFor(stream, fileName)->ReducedReadBytes(stream, page <= 0 ? 1 : page, target);
}

int PageCountOfStream(std::istream& stream, const std::filesystem::path& fileName) {
    // By what the file holds: a JPEG stored under a ".tif" name has one page.
    const std::string format = SignatureFormat(stream);
    std::unique_ptr<FileGraphic> graphic =
        CreateGraphicForExtension(format.empty() ? fileName.extension().string() : format);
    return graphic ? graphic->PageCount(stream) : 1;
}

}  // namespace dokarscan::imaging
