// The page's `oldcaseinfo`: cases separated by TAB, fields by "@#,".
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "control/store/UseCaseMarks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> refused;
    (void)dokarscan::control::parseOldCaseInfo(std::string(fuzz::asText(data, size)), &refused);
    return 0;
}
