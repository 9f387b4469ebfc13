#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::workspace {

// A page file as the operator knows it in messages: its document folder and
// its name, not the full path of the case store.
inline std::string ShownPageName(const std::filesystem::path& file) {
    return (file.parent_path().filename() / file.filename()).string();
}

}  // namespace dokarscan::workspace
