#pragma once

#include <string_view>

namespace dokarscan::control {

// The work folders a case folder may hold beside its document folders: the
// upload folder the transfer builds, the download folder with the server's
// pages and lists (and the attachments' folder a download makes), and the
// old cases taken over. They are never document folders, no list of the case
// names them, and every walk of a case folder passes them by.
inline constexpr const char* kUploadFolder = "Upload";
inline constexpr const char* kDownloadFolder = "Download";
inline constexpr const char* kAttFileFolder = "AttFile";
inline constexpr const char* kOldCaseFolder = "OldCase";
inline constexpr const char* kCaseWorkFolders[] = {kUploadFolder, kDownloadFolder, kAttFileFolder, kOldCaseFolder};

// Whether `name` is one of the work folders, ignoring ASCII case (a name from
// the server that spells one otherwise is still no document).
bool isCaseWorkFolder(std::string_view name);

}  // namespace dokarscan::control
