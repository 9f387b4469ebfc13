#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::workspace {

// What a case's upload folder held when the case check judged it: the digest
// of "Context.dat" and of every page it lists. The result dialog sends the
// folder as it stands, so it sends only while the folder is still the one
// that was checked.
class UploadDigest {
public:
    // The record's file in the case folder (not in the upload folder, which is
    // packed and rebuilt).
    static constexpr const char* kFileName = "CheckDigest.dat";

    // One line per file: name, "=", whole-file MD5 ("-" for a listed page that
    // is missing). No lines without "Context.dat".
    static std::vector<std::string> Take(const std::filesystem::path& uploadDir);
    // Takes the digest of the case's upload folder and keeps it in the case folder.
    static void Record(const std::filesystem::path& caseFolder);
    // True when a digest was kept and the upload folder still matches it.
    static bool Unchanged(const std::filesystem::path& caseFolder);
};

}  // namespace dokarscan::workspace
