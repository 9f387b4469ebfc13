/*
 * Loads an in-process server library with dlopen and resolves its DllGetClassObject and
 * DllCanUnloadNow exports, plus the optional register exports. createInstance joins this to
 * ClassRegistry: it finds the class's module path, loads the module into the caller's unique_ptr
 * if none is there yet, gets the class factory and creates the object. Failures come back as
 * HRESULTs, with a message in *error when the caller passes one.
 */
#include "platform/com/InprocModule.h"

#include <dlfcn.h>

#include <stdexcept>

#include "platform/com/ComPtr.h"

namespace dokarscan::platform::com {

InprocModule::InprocModule(const std::filesystem::path& file) {
    // A module that holds Qt objects keeps process-wide state (the application's registries, its
    // own statics): closing it never unmaps it, so nothing of it is left pointing into freed code.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        const char* err = dlerror();
        throw std::runtime_error("Cannot load " + file.string() + ": " + (err ? err : "unknown error"));
    }
    getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
    // The register exports may be absent; registerServer and unregisterServer then answer
    // E_NOTIMPL.
    register_ = reinterpret_cast<DllRegisterServerFn>(dlsym(handle_, "DllRegisterServer"));
    unregister_ = reinterpret_cast<DllRegisterServerFn>(dlsym(handle_, "DllUnregisterServer"));
    if (!getClassObject_ || !canUnloadNow_) {
        // The handle is closed here because a destructor does not run when the constructor throws.
        dlclose(handle_);
        handle_ = nullptr;
        throw std::runtime_error(file.string() + " is not an in-process server (no DllGetClassObject)");
    }
}

InprocModule::~InprocModule() {
    // dlclose is called only when the module reports it can unload; otherwise the handle stays
    // open.
    if (handle_ && canUnloadNow()) dlclose(handle_);
}

HRESULT InprocModule::getClassObject(const Guid& clsid, const Guid& iid, void** out) const {
    return getClassObject_(clsid, iid, out);
}

// Any result other than S_OK, including S_FALSE, counts as still in use.
bool InprocModule::canUnloadNow() const { return canUnloadNow_() == S_OK; }

HRESULT InprocModule::registerServer() const { return register_ ? register_() : E_NOTIMPL; }

HRESULT InprocModule::unregisterServer() const { return unregister_ ? unregister_() : E_NOTIMPL; }

HRESULT InprocModule::createInstance(const ClassRegistry& registry, const Guid& clsid, const Guid& iid, void** out,
                                     std::unique_ptr<InprocModule>& module, std::string* error) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto reg = registry.find(clsid);
    if (!reg || reg->module.empty()) {
        if (error) *error = "Class " + clsid.toString() + " is not registered in " + registry.file().string();
        return REGDB_E_CLASSNOTREG;
    }
    // A module already held in `module` is used as it is, so a caller can keep one module loaded
    // across several calls.
    if (!module) {
        try {
            module = std::make_unique<InprocModule>(reg->module);
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            // A load failure becomes CLASS_E_CLASSNOTAVAILABLE, with the loader's message as the
            // error text.
            return CLASS_E_CLASSNOTAVAILABLE;
        }
    }
    ComPtr<IClassFactory> factory;
    HRESULT hr = module->getClassObject(clsid, IClassFactory::iid, factory.putVoid());
    if (failed(hr)) {
        if (error) *error = "The module does not serve class " + clsid.toString();
        return hr;
    }
    // No outer object is passed, so the instance is not aggregated; the factory's reference is
    // released when factory goes out of scope.
    hr = factory->CreateInstance(nullptr, iid, out);
    if (failed(hr) && error) *error = "The class factory could not create the object";
    return hr;
}

}  // namespace dokarscan::platform::com
