#pragma once

#include <functional>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

namespace dokarscan::platform::com {

// The connection point of one event interface. It lives inside its container
// object and counts its references there. It holds at most one sink, as an
// embedded control's event interface does; the sink is kept as IDispatch.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IUnknown& container, const Guid& eventIid);
    ~ConnectionPoint();

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return container_.AddRef(); }
    uint32_t Release() override { return container_.Release(); }
    HRESULT GetConnectionInterface(Guid* out) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    // The connected sink, or null.
    IDispatch* sink() const { return sink_.get(); }
    // Calls a method of the sink; does nothing without one.
    HRESULT fire(DispId id, std::vector<Variant> args = {});
    // Drops the sink (the container is going away).
    void disconnect();

    // Called after every change of the sink (the container's hook).
    void setOnSinkChanged(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    IUnknown& container_;
    Guid eventIid_;
    ComPtr<IDispatch> sink_;
    uint32_t cookie_ = 0;
    uint32_t nextCookie_ = 1;
    std::function<void()> hook_;
};

}  // namespace dokarscan::platform::com
