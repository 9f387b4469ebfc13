#pragma once

#include <filesystem>
#include <string>

#include "support/Clock.h"

namespace dokarscan::control {

struct ServerSession;

// The settings archives the control keeps up to date at every start-up: the
// OMR settings (one check definition per form) and the key-in settings. Each is
// fetched only when the server has something newer than the time stamp of the
// last fetch, kept in "LastDateTime.dat" of its folder. A fetched archive is
// unpacked into a temporary folder beside the settings folder and only then
// moved into place, so a failure leaves the old settings whole.
class SettingsArchives {
public:
    // serverDate: the server's date at start-up ("yyyymmdd"); clockOffset: the
    // server's time of day minus the local time of day, in seconds.
    SettingsArchives(ServerSession& session, std::string serverDate, long long clockOffset,
                     const support::Clock& clock = support::Clock::system());

    // True when the settings are current (fetched now, or nothing newer); false
    // with the reason in the session's lastError.
    bool DownloadOmrSettings(const std::filesystem::path& omrSiteDir);
    bool DownloadKeyinSettings(const std::filesystem::path& keyinSiteDir);

    // One kind: `settype` "3" (OMR) or "2" (key-in), its archive name and folder.
    bool Download(const std::string& settype, const std::string& archiveName, const std::filesystem::path& folder);

    // The server's date and current time as 14 digits, the line of "LastDateTime.dat".
    std::string serverNowStamp() const;

    static constexpr const char* kService = "service/dokarc/DOKARC01/settings";
    static constexpr const char* kStampFile = "LastDateTime.dat";
    static constexpr const char* kNeverFetched = "00000000000000";

private:
    ServerSession& session_;
    std::string serverDate_;
    long long clockOffset_;
    const support::Clock& clock_;
};

}  // namespace dokarscan::control
