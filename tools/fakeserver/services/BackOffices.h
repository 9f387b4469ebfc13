#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "FakeServer.h"

namespace dokarscan::fakeserver {

// The back office a service module installed on each server, so that a test
// reaches the tables and records of its own server.
template <class Office>
class BackOffices {
public:
    static void put(const FakeServer& server, std::shared_ptr<Office> office) {
        std::lock_guard lock(mutex());
        offices()[&server] = std::move(office);
    }

    // Throws std::logic_error with `notInstalled` when the module is not on `server`.
    static Office& of(const FakeServer& server, const std::string& notInstalled) {
        std::lock_guard lock(mutex());
        auto it = offices().find(&server);
        if (it == offices().end()) throw std::logic_error(notInstalled);
        return *it->second;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::map<const FakeServer*, std::shared_ptr<Office>>& offices() {
        static std::map<const FakeServer*, std::shared_ptr<Office>> all;
        return all;
    }
};

}  // namespace dokarscan::fakeserver
