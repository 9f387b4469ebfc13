#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/Guid.h"

namespace dokarscan::platform::com {

// What registration records about an in-process class.
struct ClassRegistration {
    Guid clsid;
    std::string name;              // readable class name
    std::string progId;            // "Library.Class"
    std::filesystem::path module;  // the shared object that serves the class
    std::string threadingModel;    // "Apartment"
};

// The registry file that stands in for the system registry's class entries:
// an INI file, one section "CLSID\{...}" per class and one section per ProgID.
class ClassRegistry {
public:
    explicit ClassRegistry(std::filesystem::path file = defaultFile());

    // $XDG_CONFIG_HOME/dokarscan/registry.ini (~/.config when unset).
    static std::filesystem::path defaultFile();
    const std::filesystem::path& file() const { return file_; }

    // Throws std::runtime_error when the file cannot be written.
    void registerClass(const ClassRegistration& reg);
    // Removes the class and its ProgID; the file goes when nothing is left.
    void unregisterClass(const Guid& clsid);

    std::optional<ClassRegistration> find(const Guid& clsid) const;
    std::optional<Guid> findProgId(const std::string& progId) const;

private:
    std::filesystem::path file_;
};

}  // namespace dokarscan::platform::com
