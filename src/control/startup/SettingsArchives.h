#pragma once

#include <filesystem>
#include <string>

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
    // The time stamps come from the session's server clock.
    explicit SettingsArchives(ServerSession& session);

    // True when the settings are current (fetched now, or nothing newer); false
    // with the reason in the session's lastError.
    bool DownloadOmrSettings(const std::filesystem::path& omrSiteDir);
    bool DownloadKeyinSettings(const std::filesystem::path& keyinSiteDir);

    // One kind: `settype` "3" (OMR) or "2" (key-in), its archive name and folder.
    bool Download(const std::string& settype, const std::string& archiveName, const std::filesystem::path& folder);

    // The server's current date and time as 14 digits, the line of
    // "LastDateTime.dat". A fetch just before the server's midnight that ends
    // after it gets the next date, never an hour past 23.
    std::string serverNowStamp() const;

    static constexpr const char* kService = "service/dokarc/DOKARC01/settings";
    static constexpr const char* kStampFile = "LastDateTime.dat";
    static constexpr const char* kNeverFetched = "00000000000000";

private:
    ServerSession& session_;
};

}  // namespace dokarscan::control
