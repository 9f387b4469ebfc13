#pragma once

#include <filesystem>

namespace dokarscan::control {

struct ControlState;
class StartupUi;

// The start-up's steps for a case that lives on the server and for the
// settings archives, on the control's state. Each failure leaves its reason in
// the state (downloadError for the case download, lastError for the others).

// Fetches the page's case into `downloadDir`; the busy texts of the transfer
// and the lines of an FTP(S) session go to `ui`.
bool StartupDownloadCase(ControlState& s, const std::filesystem::path& downloadDir, StartupUi& ui);
// Rebuilds the page's case from the download, applies the old-case renames and
// copies, makes the documents the page lists, and in "ESCAN" keeps the form
// codes of the case as downloaded. Throws DownloadRefused for an unsafe download.
void StartupPrepareDownloadedCase(ControlState& s, const std::filesystem::path& downloadDir);
bool StartupDownloadOmrSettings(ControlState& s);
bool StartupDownloadKeyinSettings(ControlState& s);

}  // namespace dokarscan::control
