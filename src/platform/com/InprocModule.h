#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/com/ClassRegistry.h"
#include "platform/com/Interfaces.h"

namespace dokarscan::platform::com {

// A loaded in-process server module and its exported entry points.
class InprocModule {
public:
    // Loads the module; throws std::runtime_error with the loader's message when
    // it cannot be loaded or lacks an entry point.
    explicit InprocModule(const std::filesystem::path& file);
    // Unloads the module only when it says it can be unloaded.
    ~InprocModule();
    InprocModule(const InprocModule&) = delete;
    InprocModule& operator=(const InprocModule&) = delete;

    HRESULT getClassObject(const Guid& clsid, const Guid& iid, void** out) const;
    bool canUnloadNow() const;
    HRESULT registerServer() const;
    HRESULT unregisterServer() const;

    // Finds the class in the registry, asks its module's class factory for a new
    // instance. The module stays loaded in `module`.
    static HRESULT createInstance(const ClassRegistry& registry, const Guid& clsid, const Guid& iid, void** out,
                                  std::unique_ptr<InprocModule>& module, std::string* error = nullptr);

private:
    void* handle_ = nullptr;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllCanUnloadNowFn canUnloadNow_ = nullptr;
    DllRegisterServerFn register_ = nullptr;
    DllRegisterServerFn unregister_ = nullptr;
};

}  // namespace dokarscan::platform::com
