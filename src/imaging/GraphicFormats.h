#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
// `fileName` from the stream: by the class of its probed content, else by the
// class of its extension. Throws ImagingError "Graphic files of <ext> format are
// not supported or not registered" when neither applies, or the reader's error.
std::unique_ptr<FileGraphic> LoadGraphic(std::istream& stream, const std::filesystem::path& fileName, int page);
std::unique_ptr<FileGraphic> LoadGraphicFile(const std::filesystem::path& file, int page = 1);

// Page count of a file by the class of its extension; 1 when none is registered.
int PageCountOfStream(std::istream& stream, const std::filesystem::path& fileName);

}  // namespace dokarscan::imaging
