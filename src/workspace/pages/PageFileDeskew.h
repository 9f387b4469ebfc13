#pragma once

#include <filesystem>

namespace dokarscan::imaging {
class Page;
}

namespace dokarscan::workspace {

// Deskews every page of a page file (only black-and-white pages change). The
// file is read by its content, whatever its extension. When no page's pixels
// changed the file is left untouched and false is returned; otherwise every
// page is written again, in order, to a temporary file renamed over the old
// one (TIFF pages keep their compression and annotation text), and true is
// returned. The pages of a file are read and written in one run, one page
// held at a time. A file of several pages with a JPEG-compressed one is
// refused (written again, that page would lose quality). Throws the reader's
// or writer's error, or the operator's sentence for a refusal, leaving the
// file as it was.
bool DeskewPageFile(const std::filesystem::path& file);

// The pixels of two pages are the same: size, format, palette and each row's
// pixel bytes (the padding at the end of a row does not count).
bool SamePixels(const imaging::Page& a, const imaging::Page& b);

}  // namespace dokarscan::workspace
