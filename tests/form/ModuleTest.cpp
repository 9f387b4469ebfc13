/*
 * Drives the built in-process control module through a whole host session. The session registers
 * the server and looks the class up by ProgId, checks apartment threading, creates an instance,
 * and writes and reads properties by name through IDispatch. It then receives events through a
 * connection point, releases everything and unregisters. The steps depend on their order: the
 * instance must exist before properties and events are tested, and every reference must be gone
 * before canUnloadNow() and unregisterServer() are checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <thread>

#include "form/DokarscanXIds.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EventSink.h"
#include "platform/com/InprocModule.h"
#include "platform/com/Variant.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::platform::com;
using namespace dokarscan::form;

namespace {

// Resolves the name first and returns that failure without invoking, which is how an unknown name
// yields DISP_E_UNKNOWNNAME. Otherwise it passes `v` as the single argument of a PropertyPut.
HRESULT put(IDispatch* d, const char* name, Variant v, ExcepInfo* ex = nullptr) {
    DispId id = -1;
    if (HRESULT hr = d->GetIDsOfNames(&name, 1, &id); failed(hr)) return hr;
    DispParams p{&v, 1};
    return d->Invoke(id, InvokeKind::PropertyPut, &p, nullptr, ex);
}

// The GetIDsOfNames result is ignored; a bad name shows up as a failed Invoke, and the
// expectation's message carries the name.
Variant get(IDispatch* d, const char* name) {
    DispId id = -1;
    d->GetIDsOfNames(&name, 1, &id);
    Variant out;
    EXPECT_EQ(d->Invoke(id, InvokeKind::PropertyGet, nullptr, &out, nullptr), S_OK) << name;
    return out;
}

}  // namespace

TEST(ShellModule, HostCreatesWritesConnectsAndReleasesTheControl) {
    // QApplication keeps references to argc and argv, so they are static to outlive it.
    static int argc = 1;
    static char arg0[] = "module_test";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    dokarscan::test::TempDir dir;
    // The configuration, data and settings locations are redirected into the temporary folder, so
    // anything written there during the test stays out of the user's own files.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    setenv("DOKARSCAN_SETTINGS", (dir / "settings.ini").c_str(), 1);

    auto module = std::make_unique<InprocModule>(DOKARSCANX_MODULE);
    ASSERT_EQ(module->registerServer(), S_OK);
    ClassRegistry registry;
    const auto clsid = registry.findProgId(kProgId);
    ASSERT_TRUE(clsid);
    EXPECT_EQ(*clsid, CLSID_LN_DOKARScanX);
    const auto reg = registry.find(*clsid);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->threadingModel, "Apartment");
    // Canonical paths are compared, so a relative path or a symlink to the same module still
    // matches.
    EXPECT_EQ(std::filesystem::canonical(reg->module), std::filesystem::canonical(DOKARSCANX_MODULE));

    // An unknown class is refused by the module.
    ComPtr<IClassFactory> none;
    // An arbitrary class id that the module does not serve.
    EXPECT_EQ(module->getClassObject(Guid{1, 2, 3, {}}, IClassFactory::iid, none.putVoid()), CLASS_E_CLASSNOTAVAILABLE);

    // Apartment threading: no creation and no call from another thread.
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(module->getClassObject(*clsid, IClassFactory::iid, factory.putVoid()), S_OK);
        HRESULT fromThread = S_OK;
        void* obj = nullptr;
        // The thread is joined before the checks, so `fromThread` and `obj` are final when read.
        std::thread([&] { fromThread = factory->CreateInstance(nullptr, IDispatch::iid, &obj); }).join();
        EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
        EXPECT_EQ(obj, nullptr);
    }

    ComPtr<IDispatch> control;
    std::string error;
    ASSERT_EQ(InprocModule::createInstance(registry, *clsid, IID_ILN_DOKARScanX, control.putVoid(), module, &error),
              S_OK)
        << error;
    // A live instance keeps the module loaded.
    EXPECT_FALSE(module->canUnloadNow());

    // Custom properties are write-only; names ignore case.
    EXPECT_EQ(put(control.get(), "URL", Variant("http://127.0.0.1:1/")), S_OK);
    // Reading back a custom property gives an empty text even after a write.
    EXPECT_EQ(get(control.get(), "url").asText(), "");
    EXPECT_EQ(put(control.get(), "imgdpi", Variant(int32_t{200})), S_OK);
    HRESULT fromThread = S_OK;
    // A property write from a thread other than the creating one is refused just as creation is.
    std::thread([&] { fromThread = put(control.get(), "mode", Variant("NSCAN")); }).join();
    EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
    ExcepInfo ex;
    // A value that cannot be converted fails with DISP_E_EXCEPTION and explains itself in
    // `ex.description`.
    EXPECT_EQ(put(control.get(), "scancolor", Variant("abc"), &ex), DISP_E_EXCEPTION);
    EXPECT_EQ(ex.description, "'abc' is not a valid integer value");
    EXPECT_EQ(put(control.get(), "nosuchproperty", Variant("x")), DISP_E_UNKNOWNNAME);
    // Standard properties: Caption maps to the window title, Active is read-only, others keep their value.
    EXPECT_EQ(put(control.get(), "Caption", Variant("掃描")), S_OK);
    EXPECT_EQ(get(control.get(), "caption").asText(), "掃描");
    EXPECT_EQ(put(control.get(), "Active", Variant(true)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put(control.get(), "HelpFile", Variant("help.chm")), S_OK);
    EXPECT_EQ(get(control.get(), "HelpFile").asText(), "help.chm");

    // Events through the connection point.
    auto container = control.query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> cp;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ILN_DOKARScanXEvents, cp.put()), S_OK);
    std::vector<DispId> events;
    EventSink sink([&](DispId id, DispParams*) { events.push_back(id); }, DIID_ILN_DOKARScanXEvents);
    uint32_t cookie = 0;
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);

    auto window = control.query<IControlWindow>();
    ASSERT_TRUE(window);
    void* w = nullptr;
    ASSERT_EQ(window->GetWindow(&w), S_OK);
    auto* widget = static_cast<QWidget*>(w);
    widget->resize(800, 600);
    widget->show();
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1, 1));
    // 0xCA must be among the events raised by the click.
    EXPECT_NE(std::find(events.begin(), events.end(), 0xCA), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), 0xCB), events.end());  // OnCreate never

    events.clear();
    // The references are dropped one by one; the event is expected only once the last reference,
    // `control`, is released.
    cp.reset();
    container.reset();
    window.reset();
    control.reset();
    EXPECT_EQ(events, std::vector<DispId>{0xCD});  // OnDestroy at the release
    EXPECT_EQ(sink.references(), 0u);
    // Objects queued for deferred deletion are destroyed here; canUnloadNow() is expected to be
    // true only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(module->canUnloadNow());

    EXPECT_EQ(module->unregisterServer(), S_OK);
    // A fresh registry no longer finds the class once the server is unregistered.
    EXPECT_FALSE(ClassRegistry().find(CLSID_LN_DOKARScanX));
}
