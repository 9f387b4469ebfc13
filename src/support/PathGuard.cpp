#include "support/PathGuard.h"

#include <stdexcept>

#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"

namespace dokarscan::support {

namespace fs = std::filesystem;

bool isPlainComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A control, a change of writing direction or a line break in a name would
    // reach list files, messages and the log, or show it as another name.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos && !HasUnsafeChars(name);
}

bool isInsideRoot(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    fs::path r = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) return false;
    // Compare component by component; a trailing separator gives an empty last part.
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri) {
        if (ri->empty()) continue;
        if (pi == p.end() || *pi != *ri) return false;
        ++pi;
    }
    return true;
}

void requirePlainComponent(std::string_view name, std::string_view what) {
    if (!isPlainComponent(name))
        throw std::runtime_error(
            FormatMsg(GetMsg("%s\"%s\"不是單純的檔案名稱"), {std::string(what), VisibleControls(name)}));
}

void requireInsideRoot(const fs::path& path, const fs::path& root) {
    if (!isInsideRoot(path, root))
        throw std::runtime_error(
            FormatMsg(GetMsg("路徑\"%s\"不在資料資料夾\"%s\"之內"), {path.string(), root.string()}));
}

fs::path mapServerLocalPath(std::string_view localPath, const fs::path& root) {
    std::string s(localPath);
    if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) s.erase(0, 2);
    for (char& c : s)
        if (c == '\\') c = '/';
    while (!s.empty() && s.front() == '/') s.erase(0, 1);
    fs::path mapped = (root / s).lexically_normal();
    if (!isInsideRoot(mapped, root))
        throw std::runtime_error(FormatMsg(GetMsg("本機路徑\"%s\"超出資料資料夾"), {std::string(localPath)}));
    std::string out = mapped.string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

}  // namespace dokarscan::support
