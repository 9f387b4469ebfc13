// The exported entry points of libdokarscanx.so.
#include <dlfcn.h>

#include <QApplication>
#include <QThread>

#include "form/DokarscanXControl.h"
#include "platform/com/ClassRegistry.h"

using namespace dokarscan::platform::com;
using dokarscan::form::CLSID_LN_DOKARScanX;
using dokarscan::form::DokarscanXControl;

namespace {

// The one class factory of the module; it lives as long as the module.
class Factory final : public IClassFactory {
public:
    // Only IUnknown and IClassFactory are answered; any other interface leaves *out null and
    // returns E_NOINTERFACE.
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IUnknown::iid) && !(iid == IClassFactory::iid)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The factory is a static object that lives as long as the module, so its reference count is
    // not tracked and Release never destroys it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The control's window needs the host's Qt application on this thread.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return E_UNEXPECTED;
        // Apartment threading: the control lives on the user-interface thread.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return RPC_E_WRONG_THREAD;
        // The result of the query is returned as it is, and the creation reference is dropped
        // whether the query succeeds or fails.
        auto* obj = new DokarscanXControl();
        const HRESULT hr = obj->QueryInterface(iid, out);
        obj->Release();
        return hr;
    }
    // Server locks are counted in moduleLockCount, which DllCanUnloadNow checks along with the
    // object count.
    HRESULT LockServer(bool lock) override {
        if (lock)
            ++dokarscan::form::moduleLockCount();
        else
            --dokarscan::form::moduleLockCount();
        return S_OK;
    }
};

Factory gFactory;

std::string modulePath() {
    Dl_info info{};
    // Asks the dynamic loader which loaded file holds this function, which gives the module's own
    // path; the result is empty when the loader cannot tell.
    if (dladdr(reinterpret_cast<void*>(&modulePath), &info) && info.dli_fname) return info.dli_fname;
    return {};
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the one control class is served; the requested interface is then resolved by the shared
    // factory.
    if (!(clsid == CLSID_LN_DOKARScanX)) return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(iid, out);
}

// The module may be unloaded only when no objects are alive and no server locks are held.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return dokarscan::form::moduleObjectCount() == 0 && dokarscan::form::moduleLockCount() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    try {
        const std::string path = modulePath();
        // The class cannot be registered without the module's own path.
        if (path.empty()) return SELFREG_E_CLASS;
        // The class is registered with apartment threading, which matches the thread check in
        // CreateInstance.
        ClassRegistry().registerClass({CLSID_LN_DOKARScanX, "LN_DOKARScanX", dokarscan::form::kProgId,
                                       std::filesystem::absolute(path), "Apartment"});
        return S_OK;
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    try {
        ClassRegistry().unregisterClass(CLSID_LN_DOKARScanX);
        return S_OK;
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
}
}
