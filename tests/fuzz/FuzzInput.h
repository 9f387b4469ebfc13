#pragma once

// Shared pieces of the libFuzzer targets: the input as text, and a scratch folder
// for targets whose parser reads a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One folder per process under the temporary folder, emptied before each input.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dokarscan-fuzz-" + std::to_string(::getpid()));
    return dir;
}

inline std::filesystem::path freshScratchFile(std::string_view name, std::string_view bytes) {
    std::filesystem::remove_all(scratch());
    std::filesystem::create_directories(scratch());
    const auto file = scratch() / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

}  // namespace fuzz
