#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/DecodeTarget.h"
#include "imaging/FileGraphic.h"

namespace dokarscan::imaging {

// The registry of format classes by file extension: "TIF" and "TIFF" (TIFF),
// "JPG" and "JPEG", "PNG", "BMP". Extensions are matched ignoring case, with or
// without the leading dot.

// A new instance of the class registered for the extension; nullptr when none.
std::unique_ptr<FileGraphic> CreateGraphicForExtension(std::string_view extension);
bool IsGraphicExtensionRegistered(std::string_view extension);
// "TIFF file", ...; empty when not registered.
std::string GraphicFormatDescription(std::string_view extension);
// Upper-case extensions without dots, in registration order.
std::vector<std::string> RegisteredGraphicExtensions();

// The format the content of the stream really has: ".TIF", ".JPG", ".PNG" or
// ".BMP" (tried in that order, each by loading the first page), or "" when
// none can read it. The stream position is kept.
std::string ProbeGraphicFormat(std::istream& stream);
std::string ProbeGraphicFile(const std::filesystem::path& file);

// Reads page `page` (1-based; 0 also means the first) of a file named
// `fileName` from the stream: by the class of the format its first bytes
// announce (nothing is decoded twice), else by the class of its extension. Throws ImagingError "Graphic files of <ext>
// format are not supported or not registered" when neither applies, or the reader's error.
std::unique_ptr<FileGraphic> LoadGraphic(std::istream& stream, const std::filesystem::path& fileName, int page);
std::unique_ptr<FileGraphic> LoadGraphicFile(const std::filesystem::path& file, int page = 1);

// As LoadGraphic, for a picture of no more than `target` (FileGraphic::Reduction):
// the page then serves that picture only. A page that cannot be read fails as
// LoadGraphic fails, with its error.
std::unique_ptr<FileGraphic> LoadGraphicReduced(std::istream& stream, const std::filesystem::path& fileName, int page,
                                                const DecodeTarget& target);

// As LoadGraphicReduced, asking for `part` of the page (FileGraphic::Part);
// a reader that cannot read parts reads the page for `target`, and the
// result's PartRead stays unset.
std::unique_ptr<FileGraphic> LoadGraphicPart(std::istream& stream, const std::filesystem::path& fileName, int page,
                                             const DecodePart& part, const DecodeTarget& target);

// The format the stream's first bytes announce (".TIF", ".JPG", ".PNG",
// ".BMP"), without decoding anything; "" when none. The position is kept.
std::string SignatureFormat(std::istream& stream);

// Width and height of page `page` from its header, by the class of the
// content's signature (else of the extension), before any pixel is decoded.
// Throws the reader's error; ImagingError when no class applies.
FileGraphic::Size PageSizeOfStream(std::istream& stream, const std::filesystem::path& fileName, int page);

// What reading page `page` for a picture of no more than `target` may hold at
// most (FileGraphic::ReducedReadBytes), by the class of the content's
// signature, else of the extension. Throws as PageSizeOfStream.
std::size_t ReducedReadBytesOfStream(std::istream& stream, const std::filesystem::path& fileName, int page,
                                     const DecodeTarget& target);

// Page count of a file by the class of its content's signature, else of its
// extension; 1 when neither names a registered class.
int PageCountOfStream(std::istream& stream, const std::filesystem::path& fileName);

}  // namespace dokarscan::imaging
