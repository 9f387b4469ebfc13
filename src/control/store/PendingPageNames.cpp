/*
 * Builds and reads pending page names: the prefix followed by a non-empty final name, which
 * finalPageNameOf strips back off.
 */
#include "control/store/PendingPageNames.h"

namespace dokarscan::control {

std::filesystem::path pendingPagePath(const std::filesystem::path& folder, const std::string& name) {
    return folder / (std::string(kPendingPagePrefix) + name);
}

// The prefix alone, ".new-", is not a pending name, as it names no page.
bool isPendingPageName(std::string_view name) {
    return name.size() > kPendingPagePrefix.size() && name.substr(0, kPendingPagePrefix.size()) == kPendingPagePrefix;
}

std::string finalPageNameOf(std::string_view pendingName) {
    return isPendingPageName(pendingName) ? std::string(pendingName.substr(kPendingPagePrefix.size())) : std::string();
}

}  // namespace dokarscan::control
