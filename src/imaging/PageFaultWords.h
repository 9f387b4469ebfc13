#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace dokarscan::imaging {

// What went wrong with a page file, in the operator's language, for a message
// whose own sentence already names the page: a line saying what failed (never
// the full path of the file), then the decoding library's own words (libtiff's,
// libjpeg's) on a line of their own when it gave any. A failure of our own
// making that has no words of the operator's keeps its text on the second line.
std::string PageFaultWords(const std::exception& e, const std::filesystem::path& file = {});

}  // namespace dokarscan::imaging
