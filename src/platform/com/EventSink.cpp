/*
 * Passes every Invoke to the host's handler, whatever the id or kind, and answers S_OK.
 */
#include "platform/com/EventSink.h"

#include <utility>

#include "platform/com/Variant.h"

namespace dokarscan::platform::com {

EventSink::EventSink(Handler onEvent, std::optional<Guid> eventIid)
    : onEvent_(std::move(onEvent)), eventIid_(eventIid) {}

HRESULT EventSink::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    // All three accepted iids hand out the same IDispatch pointer.
    if (iid == IUnknown::iid || iid == IDispatch::iid || (eventIid_ && iid == *eventIid_)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT EventSink::Invoke(DispId id, InvokeKind, DispParams* params, Variant*, ExcepInfo*) {
    // With an empty handler the event is dropped and the call still succeeds.
    if (onEvent_) onEvent_(id, params);
    return S_OK;
}

}  // namespace dokarscan::platform::com
