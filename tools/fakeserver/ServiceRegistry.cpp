/*
 * Keeps one process-wide map from module name to installer, guarded by one mutex.
 * FAKESERVER_SERVICE fills it during static initialisation, and names and installAll read it. Both
 * live in function-local statics, so they exist before any registering static runs.
 */
#include "ServiceRegistry.h"

#include <map>
#include <mutex>

namespace dokarscan::fakeserver {

namespace {

std::map<std::string, ServiceInstaller>& modules() {
    static std::map<std::string, ServiceInstaller> m;
    return m;
}

std::mutex& modulesMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

bool ServiceRegistry::add(const std::string& name, ServiceInstaller installer) {
    std::lock_guard lock(modulesMutex());
    // A second add under the same name replaces the earlier installer.
    modules()[name] = std::move(installer);
    return true;
}

std::vector<std::string> ServiceRegistry::names() {
    std::lock_guard lock(modulesMutex());
    std::vector<std::string> out;
    for (const auto& [name, installer] : modules()) out.push_back(name);
    return out;
}

void ServiceRegistry::installAll(FakeServer& server, const std::filesystem::path& dataDir) {
    std::map<std::string, ServiceInstaller> copy;
    {
        std::lock_guard lock(modulesMutex());
        // Installers run on a copy, outside the lock, so an installer may call add or names
        // without deadlocking.
        copy = modules();
    }
    for (auto& [name, installer] : copy) installer(server, dataDir);
}

}  // namespace dokarscan::fakeserver
