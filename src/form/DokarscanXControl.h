#pragma once

#include <QPointer>
#include <atomic>
#include <memory>

#include "form/DokarscanXIds.h"
#include "form/TLN_DOKARScanX.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchNames.h"
#include "platform/com/FontDispatch.h"
#include "platform/com/Interfaces.h"

namespace dokarscan::form {

namespace com = platform::com;

// Objects and server locks alive in the module (for DllCanUnloadNow).
std::atomic<long>& moduleObjectCount();
std::atomic<long>& moduleLockCount();

// The COM face of one control: the dual interface ILN_DOKARScanX (standard and
// custom properties), the event connection point and the window.
class DokarscanXControl final : public com::IDispatch,
                                public com::IConnectionPointContainer,
                                public com::IControlWindow,
                                private FormEventSink {
public:
    DokarscanXControl();

    com::HRESULT QueryInterface(const com::Guid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    com::HRESULT GetIDsOfNames(const char* const* names, uint32_t count, com::DispId* ids) override;
    com::HRESULT Invoke(com::DispId id, com::InvokeKind kind, com::DispParams* params, com::Variant* result,
                        com::ExcepInfo* excep) override;
    com::HRESULT FindConnectionPoint(const com::Guid& eventIid, com::IConnectionPoint** out) override;
    com::HRESULT GetWindow(void** qwidget) override;

    TLN_DOKARScanX* form() const { return form_; }
    static const com::DispatchNames& names();

private:
    ~DokarscanXControl();
    void fireEvent(int32_t dispid, int16_t* key) override;
    com::HRESULT getStandard(com::DispId id, com::Variant& out);
    com::HRESULT putStandard(com::DispId id, const com::Variant& value);
    com::ComPtr<com::FontDispatch> font();

    std::atomic<uint32_t> refs_{1};
    QPointer<TLN_DOKARScanX> form_;
    com::ConnectionPoint events_;
    std::map<com::DispId, com::Variant> kept_;  // standard properties without a Qt meaning
    com::ComPtr<com::FontDispatch> font_;       // made at the first read of Font
};

}  // namespace dokarscan::form
