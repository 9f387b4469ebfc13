#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

// The folders the start-up derives from the mapped "LOCAL_PATH" (ending "/").
struct StartupFolders {
    std::filesystem::path omrSiteDir;    // LOCAL_PATH + "OMRSITE/"
    std::filesystem::path keyinSiteDir;  // LOCAL_PATH + "Site/"
    std::filesystem::path sampleDir;     // LOCAL_PATH + "Sample/" + work_no + "/"
    std::filesystem::path settingsDir;   // LOCAL_PATH + "Scantemp/" + work_no + "/" + userunit + "/"
    std::filesystem::path caseRoot;      // settingsDir + mode + "/", an empty level dropped

    // Throws std::runtime_error when work_no or mode is not one plain path
    // component, or userunit is neither empty nor one.
    static StartupFolders derive(const std::filesystem::path& localPath, const std::string& workNo,
                                 const std::string& userUnit, const std::string& mode);
};

// Joins a folder text and a name the way the start-up does: "/" appended when
// missing, every doubled "/" made single.
std::string collapseDoubledSlashes(const std::string& path);

}  // namespace dokarscan::control
