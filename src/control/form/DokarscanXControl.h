#pragma once

#include <QPointer>
#include <atomic>
#include <memory>

#include "control/form/TLN_DOKARScanX.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchNames.h"
#include "platform/com/Interfaces.h"

namespace dokarscan::control {

namespace com = platform::com;

// Identifiers of the control's class and interfaces.
inline constexpr com::Guid CLSID_LN_DOKARScanX{
    0x3F6B1C2A, 0x8D4E, 0x4A71, {0x9B, 0x52, 0x1E, 0x7C, 0x0D, 0x93, 0x46, 0xA8}};
inline constexpr com::Guid IID_ILN_DOKARScanX{
    0x3F6B1C2B, 0x8D4E, 0x4A71, {0x9B, 0x52, 0x1E, 0x7C, 0x0D, 0x93, 0x46, 0xA8}};
inline constexpr com::Guid DIID_ILN_DOKARScanXEvents{
    0x3F6B1C2C, 0x8D4E, 0x4A71, {0x9B, 0x52, 0x1E, 0x7C, 0x0D, 0x93, 0x46, 0xA8}};
inline constexpr const char* kProgId = "LN_DOKARScan_test.LN_DOKARScanX";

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

    std::atomic<uint32_t> refs_{1};
    QPointer<TLN_DOKARScanX> form_;
    com::ConnectionPoint events_;
    std::map<com::DispId, com::Variant> kept_;  // standard properties without a Qt meaning
};

}  // namespace dokarscan::control
