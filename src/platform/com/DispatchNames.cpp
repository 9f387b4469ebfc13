/*
 * Maps dispatch member names to ids by a linear scan that ignores ASCII case, and ids back to
 * names; the first matching entry wins.
 */
#include "platform/com/DispatchNames.h"

#include "support/StringHelpers.h"

namespace dokarscan::platform::com {

std::optional<DispId> DispatchNames::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (support::EqualsIgnoreAsciiCase(e.name, name)) return e.id;
    return std::nullopt;
}

const std::string* DispatchNames::nameOf(DispId id) const {
    for (const auto& e : entries_)
        if (e.id == id) return &e.name;
    return nullptr;
}

HRESULT DispatchNames::lookup(const char* const* names, uint32_t count, DispId* ids) const {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        auto id = names[i] ? find(names[i]) : std::nullopt;
        // An unknown or null name gets id -1 and makes the call return DISP_E_UNKNOWNNAME, but the
        // other ids are still filled in.
        ids[i] = id ? *id : -1;
        if (!id) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

}  // namespace dokarscan::platform::com
