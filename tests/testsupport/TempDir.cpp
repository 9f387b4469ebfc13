/*
 * Makes a unique folder with mkdtemp and removes it with everything in it on destruction. Finds
 * test data under a root from the environment or the build, and reads or writes whole files in
 * binary mode.
 */
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace dokarscan::test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "dokarscan-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so afterwards templ holds the real path.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path testDataPath(const std::string& relative) {
    const char* root = std::getenv("DOKARSCAN_TEST_DATA");
    // Without DOKARSCAN_TEST_DATA, the folder built into the program is used.
    std::filesystem::path base = root ? root : DOKARSCAN_SOURCE_TESTS_DATA;
    return base / relative;
}

std::string readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace dokarscan::test
