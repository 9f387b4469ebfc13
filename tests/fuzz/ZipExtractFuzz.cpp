// Case and settings archives from the server: unpacked inside the scratch folder
// or refused; nothing may land outside it.
#include <exception>

#include "FuzzInput.h"
#include "support/ZipArchive.h"

using namespace dokarscan::support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto archive = fuzz::freshScratchFile("case.zip", fuzz::asText(data, size));
    for (const bool folders : {true, false}) {
        try {
            UnzipLimits limits;
            limits.maxTotalBytes = 16u << 20;
            UnzipFile(archive, fuzz::scratch() / "out", folders, limits);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
