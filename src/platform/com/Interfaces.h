#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

// The COM-style binary interfaces shared by the control module and its hosts.
// Both sides are built by the same toolchain and run in one process on one
// (the user-interface) thread, so plain C++ virtual interfaces carry the calls.
namespace dokarscan::platform::com {

// The value of a dispatch argument or result (Variant.h); the interfaces pass it by pointer only.
class Variant;

class IUnknown {
public:
    static constexpr Guid iid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr Guid iid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

using DispId = int32_t;

// PropertyPutRef sets an object property to the caller's object itself.
enum class InvokeKind : uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

// Arguments in call order (first argument first).
struct DispParams {
    Variant* args = nullptr;
    uint32_t count = 0;
};

// Filled by Invoke when it returns DISP_E_EXCEPTION.
struct ExcepInfo {
    HRESULT code = 0;
    std::string source;
    std::string description;
};

class IDispatch : public IUnknown {
public:
    static constexpr Guid iid{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // Names are matched ignoring ASCII case; unknown names give DISP_E_UNKNOWNNAME
    // with -1 in their slot.
    virtual HRESULT GetIDsOfNames(const char* const* names, uint32_t count, DispId* ids) = 0;
    virtual HRESULT Invoke(DispId id, InvokeKind kind, DispParams* params, Variant* result, ExcepInfo* excep) = 0;

protected:
    ~IDispatch() = default;
};

class IConnectionPoint;

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr Guid iid{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT FindConnectionPoint(const Guid& eventIid, IConnectionPoint** out) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

class IConnectionPoint : public IUnknown {
public:
    static constexpr Guid iid{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT GetConnectionInterface(Guid* out) = 0;
    // The sink must answer QueryInterface for the event interface or IDispatch.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

// The window of an in-process control: a QWidget* that the host embeds into its
// own widget tree (both sides share the one Qt of the process).
class IControlWindow : public IUnknown {
public:
    static constexpr Guid iid{0x6A1D2F3E, 0x51C8, 0x4B7E, {0x9F, 0x21, 0x3C, 0x4D, 0x8E, 0x0A, 0x77, 0x15}};
    virtual HRESULT GetWindow(void** qwidget) = 0;

protected:
    ~IControlWindow() = default;
};

constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);

// Signatures of the module's exported entry points.
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

}  // namespace dokarscan::platform::com
