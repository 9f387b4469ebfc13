#include "workspace/check/TrimCheckLog.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/AtomicFile.h"

namespace dokarscan::workspace {

namespace {
constexpr size_t kMostLines = 100000;
constexpr size_t kLinesDropped = 10001;
}  // namespace

void TrimCheckLog(const std::filesystem::path& logFile) {
    if (logFile.empty() || !control::isFile(logFile)) return;
    std::ifstream in(logFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the check log \"" + logFile.string() + "\"");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The separators are ASCII, so the log's code page does not matter here.
    const std::vector<std::string> lines = control::splitListLines(bytes);
    if (lines.size() <= kMostLines) return;
    std::string kept;
    for (size_t i = kLinesDropped; i < lines.size(); ++i) kept += lines[i] + "\r\n";
    // The log tells what the operator did: it stays private to the user.
    support::writeFileAtomically(logFile, kept, 0600);
}

}  // namespace dokarscan::workspace
