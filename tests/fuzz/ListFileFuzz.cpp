// Downloaded list files: bytes in the code page (or with a byte-order mark) split
// into lines. Either lines or an exception; never a crash.
#include <exception>

#include "FuzzInput.h"
#include "control/store/ListFile.h"
#include "support/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::asText(data, size);
    try {
        const auto text = dokarscan::support::TextCodec("CP950").decode(bytes);
        (void)dokarscan::control::splitListLines(text);
    } catch (const std::exception&) {
    }
    try {
        const auto file = fuzz::freshScratchFile("CaseDocNo.dat", bytes);
        (void)dokarscan::control::readListFile(file, "CP950");
    } catch (const std::exception&) {
    }
    return 0;
}
