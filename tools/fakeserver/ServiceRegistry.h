#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeServer.h"

namespace dokarscan::fakeserver {

// Back-office services live in tools/fakeserver/services/*.cpp, one module per file.
// A module registers an installer with FAKESERVER_SERVICE; the program (and any test
// that links the target `fakeserver_services`) installs them all on a server.
//
//   FAKESERVER_SERVICE(language_file) {
//       server.handle("GET", "/Language.Lng", [&server](const RecordedRequest& r) { ... });
//   }
//
// Inside the body, `server` is the FakeServer and `dataDir` its data folder.
using ServiceInstaller = std::function<void(FakeServer& server, const std::filesystem::path& dataDir)>;

class ServiceRegistry {
public:
    // Adds a module; called by FAKESERVER_SERVICE at static initialisation.
    static bool add(const std::string& name, ServiceInstaller installer);
    // Names of the registered modules, in name order.
    static std::vector<std::string> names();
    // Installs every registered module on `server` (in name order).
    static void installAll(FakeServer& server, const std::filesystem::path& dataDir);
};

}  // namespace dokarscan::fakeserver

#define FAKESERVER_SERVICE(NAME)                                                                       \
    static void fakeserverService_##NAME(::dokarscan::fakeserver::FakeServer& server,                  \
                                         const std::filesystem::path& dataDir);                        \
    [[maybe_unused]] static const bool fakeserverServiceRegistered_##NAME =                            \
        ::dokarscan::fakeserver::ServiceRegistry::add(#NAME, &fakeserverService_##NAME);               \
    static void fakeserverService_##NAME([[maybe_unused]] ::dokarscan::fakeserver::FakeServer& server, \
                                         [[maybe_unused]] const std::filesystem::path& dataDir)
