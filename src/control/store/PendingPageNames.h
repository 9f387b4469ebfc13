#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dokarscan::control {

// A new page is written under its pending name (".new-" + its name) in its
// document folder and takes its final name only once a list names it
// (PageCommit); a pending file that no list names is a page that was never
// filed (UnlistedPages).
inline constexpr std::string_view kPendingPagePrefix = ".new-";

std::filesystem::path pendingPagePath(const std::filesystem::path& folder, const std::string& name);
bool isPendingPageName(std::string_view name);
// The final name a pending file stands for; empty for another name.
std::string finalPageNameOf(std::string_view pendingName);

}  // namespace dokarscan::control
