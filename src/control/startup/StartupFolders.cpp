/*
 * Derives the start-up's folders from the local path and the page's work_no, userunit and mode,
 * after rejecting any of these that is not one plain path component.
 */
#include "control/startup/StartupFolders.h"

#include "support/PathGuard.h"

namespace dokarscan::control {

// Drops every "/" that directly follows another, so "a//b///c" becomes "a/b/c".
std::string collapseDoubledSlashes(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

StartupFolders StartupFolders::derive(const std::filesystem::path& localPath, const std::string& workNo,
                                      const std::string& userUnit, const std::string& mode) {
    support::requirePlainComponent(workNo, "work_no");
    support::requirePlainComponent(mode, "mode");
    if (!userUnit.empty()) support::requirePlainComponent(userUnit, "userunit");

    std::string base = localPath.string();
    // An empty local path becomes "/", so the folders start at the root.
    if (base.empty() || base.back() != '/') base += '/';
    StartupFolders f;
    f.omrSiteDir = base + "OMRSITE/";
    f.keyinSiteDir = base + "Site/";
    f.sampleDir = base + "Sample/" + workNo + "/";
    const std::string scantemp = base + "Scantemp/";
    // The settings folder keeps the empty level of an empty userunit; the case root does not.
    f.settingsDir = scantemp + workNo + "/" + userUnit + "/";
    // With work_no "W", an empty userunit and mode "M", "Scantemp/W//M/" becomes "Scantemp/W/M/".
    f.caseRoot = collapseDoubledSlashes(scantemp + workNo + "/" + userUnit + "/" + mode + "/");
    return f;
}

}  // namespace dokarscan::control
