/*
 * Helpers that drive an IDispatch by member name. invoke() turns the name into a DispId, then
 * calls Invoke with zero or one argument; get() and put() wrap it for reading and writing
 * properties.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/com/EventSink.h"
#include "platform/com/Variant.h"

namespace dokarscan::test {

// Late-bound calls by member name, as a script host makes them.
inline platform::com::HRESULT invoke(platform::com::IDispatch* d, const char* name, platform::com::InvokeKind kind,
                                     platform::com::Variant* arg, platform::com::Variant* out) {
    platform::com::DispId id = -1;
    // When the name lookup fails, its HRESULT is returned unchanged and Invoke is never called.
    if (platform::com::HRESULT hr = d->GetIDsOfNames(&name, 1, &id); platform::com::failed(hr)) return hr;
    platform::com::DispParams p{arg, arg ? 1u : 0u};
    return d->Invoke(id, kind, &p, out, nullptr);
}

inline platform::com::Variant get(platform::com::IDispatch* d, const char* name) {
    platform::com::Variant out;
    // A failure is recorded together with the member name, but the test goes on and gets whatever
    // out holds.
    EXPECT_EQ(invoke(d, name, platform::com::InvokeKind::PropertyGet, nullptr, &out), platform::com::S_OK) << name;
    return out;
}

// kind defaults to a property write; a caller can pass another kind to call a member with one
// argument.
inline platform::com::HRESULT put(platform::com::IDispatch* d, const char* name, platform::com::Variant v,
                                  platform::com::InvokeKind kind = platform::com::InvokeKind::PropertyPut) {
    return invoke(d, name, kind, &v, nullptr);
}

}  // namespace dokarscan::test
