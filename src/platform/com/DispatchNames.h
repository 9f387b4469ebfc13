#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Interfaces.h"

namespace dokarscan::platform::com {

// The member names of a dispatch interface and their ids; lookups ignore ASCII case.
class DispatchNames {
public:
    struct Entry {
        std::string name;
        DispId id;
    };
    DispatchNames() = default;
    explicit DispatchNames(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    void add(std::string name, DispId id) { entries_.push_back({std::move(name), id}); }
    std::optional<DispId> find(std::string_view name) const;
    const std::string* nameOf(DispId id) const;
    const std::vector<Entry>& entries() const { return entries_; }

    // A GetIDsOfNames over this table.
    HRESULT lookup(const char* const* names, uint32_t count, DispId* ids) const;

private:
    std::vector<Entry> entries_;
};

}  // namespace dokarscan::platform::com
