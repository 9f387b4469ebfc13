#include "support/MessageLookup.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "support/IniFile.h"
#include "support/StringHelpers.h"

namespace dokarscan::support {

std::string MsgFile;
std::string MsgSection;

std::string PickMessageVariant(const std::string& value) {
    std::vector<std::string> parts = SplitToNewList("||", value);
    if (parts.empty() || parts[0].empty()) return {};
    // After the first empty part (when it is neither the first nor the last) comes the variant.
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].empty()) return i + 1 < parts.size() ? parts[i + 1] : parts[0];
    return parts[0];
}

namespace {

// The section of the language file as last read, and which file that was: the
// file is read again only when its path, section, identity, size or time of
// change differ, so a new file takes effect at the next message while the
// messages between cost a look at the file's status.
struct LoadedMessages {
    std::string file, section;
    bool exists = false;
    struct stat status {};
    std::unordered_map<std::string, std::string> values;  // by key in ASCII lower case

    bool sameFile(const struct stat& now, bool nowExists) const {
        if (nowExists != exists) return false;
        if (!exists) return true;
        return now.st_dev == status.st_dev && now.st_ino == status.st_ino && now.st_size == status.st_size &&
               now.st_mtim.tv_sec == status.st_mtim.tv_sec && now.st_mtim.tv_nsec == status.st_mtim.tv_nsec &&
               now.st_ctim.tv_sec == status.st_ctim.tv_sec && now.st_ctim.tv_nsec == status.st_ctim.tv_nsec;
    }
};

std::mutex loadedMutex;
LoadedMessages loaded;

}  // namespace

std::string GetMsg(const std::string& text) {
    if (MsgFile.empty()) return PickMessageVariant(text);
    struct stat now {};
    const bool exists = ::stat(MsgFile.c_str(), &now) == 0;
    const std::lock_guard lock(loadedMutex);
    if (loaded.file != MsgFile || loaded.section != MsgSection || !loaded.sameFile(now, exists)) {
        loaded.values.clear();
        try {
            if (exists) loaded.values = IniFile(MsgFile).readSectionMap(MsgSection);
        } catch (const std::exception&) {
            // An unreadable language file shows every message itself.
        }
        loaded.file = MsgFile;
        loaded.section = MsgSection;
        loaded.exists = exists;
        loaded.status = now;
    }
    const auto it = loaded.values.find(AsciiLower("Message." + text));
    return PickMessageVariant(it == loaded.values.end() ? text : it->second);
}

}  // namespace dokarscan::support
