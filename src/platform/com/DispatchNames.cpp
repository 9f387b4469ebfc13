#include "platform/com/DispatchNames.h"

namespace dokarscan::platform::com {

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<DispId> DispatchNames::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (equalsIgnoreAsciiCase(e.name, name)) return e.id;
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
        ids[i] = id ? *id : -1;
        if (!id) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

}  // namespace dokarscan::platform::com
