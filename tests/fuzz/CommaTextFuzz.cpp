// Comma text from the server and the page (quoted fields, doubled quotes).
#include "FuzzInput.h"
#include "support/CommaText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)dokarscan::support::SplitCommaText(fuzz::asText(data, size));
    return 0;
}
