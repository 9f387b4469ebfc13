#pragma once

#include <functional>
#include <optional>

#include "platform/com/Interfaces.h"

namespace dokarscan::platform::com {

// A host's receiver of a control's events: a dispatch object owned by the host
// (on the stack or as a member), so references are counted but never delete it.
// It answers QueryInterface for IUnknown, IDispatch and, when given, the event
// interface, and hands every Invoke to `onEvent`.
class EventSink final : public IDispatch {
public:
    using Handler = std::function<void(DispId id, DispParams* params)>;

    explicit EventSink(Handler onEvent, std::optional<Guid> eventIid = std::nullopt);
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override { return --refs_; }
    HRESULT GetIDsOfNames(const char* const*, uint32_t, DispId*) override { return E_NOTIMPL; }
    HRESULT Invoke(DispId id, InvokeKind kind, DispParams* params, Variant* result, ExcepInfo* excep) override;

    // The references others hold; 0 once every connection has let go.
    uint32_t references() const { return refs_; }

private:
    Handler onEvent_;
    std::optional<Guid> eventIid_;
    uint32_t refs_ = 0;
};

}  // namespace dokarscan::platform::com
