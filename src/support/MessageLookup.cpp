#include "support/MessageLookup.h"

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

std::string GetMsg(const std::string& text) {
    if (MsgFile.empty()) return PickMessageVariant(text);
    std::string value;
    try {
        value = IniFile(MsgFile).readString(MsgSection, "Message." + text, text);
    } catch (const std::exception&) {
        value = text;  // an unreadable language file shows the message itself
    }
    return PickMessageVariant(value);
}

}  // namespace dokarscan::support
