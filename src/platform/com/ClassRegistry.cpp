/*
 * Keeps class registrations in an INI file. registerClass writes one "CLSID\{...}" section with
 * the name, module path and threading model, and, when a ProgID is given, a section named after
 * that ProgID that points back to the CLSID. Each call opens the file afresh through IniFile, so
 * the path is the only state held between calls. unregisterClass follows the stored ProgID to drop
 * both sections and deletes the file once no section is left. find and findProgId answer nullopt
 * when the file or the section is missing.
 */
#include "platform/com/ClassRegistry.h"

#include <cstdlib>
#include <system_error>

#include "support/IniFile.h"

namespace dokarscan::platform::com {

namespace {
constexpr const char* kCodepage = "UTF-8";

// The key uses Guid::toString's upper-case braced form, so registering and looking up always build
// the same section name.
std::string classSection(const Guid& clsid) { return "CLSID\\" + clsid.toString(); }
}  // namespace

ClassRegistry::ClassRegistry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path ClassRegistry::defaultFile() {
    std::filesystem::path base;
    // A variable that is set but empty is treated as unset.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::filesystem::path(h) / ".config";
    } else {
        // With neither variable set, the path is relative to the working directory.
        base = ".config";
    }
    return base / "dokarscan" / "registry.ini";
}

void ClassRegistry::registerClass(const ClassRegistration& reg) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) throw std::runtime_error("Cannot create the folder of " + file_.string() + ": " + ec.message());
    support::IniFile ini(file_, kCodepage);
    const auto sec = classSection(reg.clsid);
    // Erasing first drops keys left from an earlier registration of the same class, such as a
    // ProgID the new registration no longer has.
    ini.eraseSection(sec);
    ini.writeString(sec, "Name", reg.name);
    ini.writeString(sec, "InprocServer32", reg.module.string());
    ini.writeString(sec, "ThreadingModel", reg.threadingModel);
    if (!reg.progId.empty()) {
        ini.writeString(sec, "ProgID", reg.progId);
        ini.eraseSection(reg.progId);
        ini.writeString(reg.progId, "CLSID", reg.clsid.toString());
    }
}

void ClassRegistry::unregisterClass(const Guid& clsid) {
    if (!std::filesystem::exists(file_)) return;
    support::IniFile ini(file_, kCodepage);
    const auto sec = classSection(clsid);
    // The ProgID is read before its section is erased, because that section is the only place it
    // is recorded.
    const auto progId = ini.readString(sec, "ProgID", "");
    ini.eraseSection(sec);
    if (!progId.empty()) ini.eraseSection(progId);
    if (ini.readSections().empty()) {
        std::error_code ec;
        // The error code keeps remove from throwing; a failed removal is ignored.
        std::filesystem::remove(file_, ec);
    }
}

std::optional<ClassRegistration> ClassRegistry::find(const Guid& clsid) const {
    if (!std::filesystem::exists(file_)) return std::nullopt;
    support::IniFile ini(file_, kCodepage);
    const auto sec = classSection(clsid);
    if (!ini.sectionExists(sec)) return std::nullopt;
    ClassRegistration reg;
    reg.clsid = clsid;
    reg.name = ini.readString(sec, "Name", "");
    reg.progId = ini.readString(sec, "ProgID", "");
    reg.module = ini.readString(sec, "InprocServer32", "");
    reg.threadingModel = ini.readString(sec, "ThreadingModel", "");
    return reg;
}

std::optional<Guid> ClassRegistry::findProgId(const std::string& progId) const {
    if (!std::filesystem::exists(file_)) return std::nullopt;
    support::IniFile ini(file_, kCodepage);
    // A missing section or key reads as "", which parse rejects by its length, so an unknown
    // ProgID also gives nullopt.
    return Guid::parse(ini.readString(progId, "CLSID", ""));
}

}  // namespace dokarscan::platform::com
