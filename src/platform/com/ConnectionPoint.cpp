/*
 * Implements a connection point with room for one sink. Advise takes a sink that answers either
 * the event interface or IDispatch, stores it under a new cookie and runs the container's hook.
 * Unadvise and disconnect clear it, and fire calls Invoke on it. Reference counts go to the
 * container, so the point lives exactly as long as its container does.
 */
#include "platform/com/ConnectionPoint.h"

namespace dokarscan::platform::com {

ConnectionPoint::ConnectionPoint(IUnknown& container, const Guid& eventIid)
    : container_(container), eventIid_(eventIid) {}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::iid || iid == IConnectionPoint::iid) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(Guid* out) {
    if (!out) return E_POINTER;
    *out = eventIid_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    // A second Advise is refused while a sink is connected.
    if (sink_) return CONNECT_E_ADVISELIMIT;
    ComPtr<IDispatch> d;
    // The event interface is asked for first and IDispatch second; either way the sink is stored
    // as IDispatch.
    if (failed(sink->QueryInterface(eventIid_, d.putVoid())) || !d) {
        if (failed(sink->QueryInterface(IDispatch::iid, d.putVoid())) || !d) return CONNECT_E_CANNOTCONNECT;
    }
    sink_ = std::move(d);
    // Cookies start at 1 and only count up, so 0 never names a live connection and an old cookie
    // fails Unadvise after a reconnect.
    cookie_ = nextCookie_++;
    *cookie = cookie_;
    if (hook_) hook_();
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
    if (!sink_ || cookie != cookie_) return CONNECT_E_NOCONNECTION;
    disconnect();
    if (hook_) hook_();
    return S_OK;
}

void ConnectionPoint::disconnect() {
    cookie_ = 0;
    sink_.reset();
}

HRESULT ConnectionPoint::fire(DispId id, std::vector<Variant> args) {
    // S_FALSE is a success code, so firing with no sink is not reported as a failure.
    if (!sink_) return S_FALSE;
    ComPtr<IDispatch> keep(sink_);  // the sink may unadvise while it runs
    DispParams params{args.data(), static_cast<uint32_t>(args.size())};
    return keep->Invoke(id, InvokeKind::Method, &params, nullptr, nullptr);
}

}  // namespace dokarscan::platform::com
