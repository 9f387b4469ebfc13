/*
 * Exercises the COM-style layer piece by piece: GUID text round trips, Variant conversion and
 * reference counting of dispatch objects, case-insensitive name lookup, a connection point that
 * takes one sink, the interfaces EventSink answers, and the INI-backed class registry.
 * RecordingSink and Container are local helpers. RecordingSink wraps an EventSink that logs each
 * DispId and writes back through an Int16 by-reference argument. Container is a stack IUnknown
 * whose counting never frees it. The tests share only kEvents and the XDG_CONFIG_HOME variable,
 * which the last test puts back as it found it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchNames.h"
#include "platform/com/EventSink.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::platform::com;

namespace {

// A sink that records its calls and answers a by-reference argument with 99.
struct RecordingSink {
    std::vector<DispId> calls;
    // The handler captures this, so calls land in this object's vector; only a call with exactly
    // one Int16Ref argument gets 99 written through it.
    EventSink sink{[this](DispId id, DispParams* p) {
        calls.push_back(id);
        if (p && p->count == 1 && p->args[0].type() == Variant::Type::Int16Ref) *p->args[0].asInt16Ref() = 99;
    }};
};

// The container that owns a connection point.
class Container final : public IUnknown {
public:
    HRESULT QueryInterface(const Guid&, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    // Release only counts down and never deletes, so a Container can live on the stack as a
    // connection point's owner.
    uint32_t Release() override { return --refs; }
    uint32_t refs = 1;
};

// Event interface id shared by the connection point and typed-sink tests; it only has to differ
// from the built-in interface ids.
const Guid kEvents{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

}  // namespace

TEST(Guid, FormatsAndParsesBothWays) {
    const Guid g{0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
    EXPECT_EQ(g.toString(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(Guid::parse(g.toString()), g);
    // Parsing also accepts lowercase hex without braces.
    EXPECT_EQ(Guid::parse("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"), g);
    // The bad strings fail in different ways: empty, one hex digit short, an underscore in place
    // of a dash, and a non-hex digit.
    for (const char* bad : {"", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", "{0A1B2C3D_4E5F-6071-8293-A4B5C6D7E8F9}",
                            "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}"})
        EXPECT_FALSE(Guid::parse(bad)) << bad;
}

TEST(Variant, ConvertsLikeADispatchArgument) {
    EXPECT_EQ(Variant().toText(), "");
    EXPECT_EQ(Variant(int32_t{-5}).toText(), "-5");
    // True converts to -1, and the text "-1" reads back as true.
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_EQ(Variant("300").toInt32(), 300);
    EXPECT_TRUE(Variant("-1").toBool());
    try {
        (void)Variant("abc").toInt32();
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    // Empty text and trailing junk must throw rather than yield 0 or 12.
    EXPECT_THROW((void)Variant("").toInt32(), std::invalid_argument);
    EXPECT_THROW((void)Variant("12x").toInt32(), std::invalid_argument);
}

TEST(Variant, HoldsOneReferenceToADispatchObject) {
    EventSink sink(nullptr);
    {
        // Trace: a takes one reference (1), copying to b adds one (2), moving to c adds none (2),
        // overwriting a releases one (1), and leaving the scope drops c's (0).
        Variant a(static_cast<IDispatch*>(&sink));
        EXPECT_EQ(sink.references(), 1u);
        Variant b = a;
        EXPECT_EQ(sink.references(), 2u);
        Variant c = std::move(b);
        EXPECT_EQ(sink.references(), 2u);
        a = Variant("x");
        EXPECT_EQ(sink.references(), 1u);
    }
    EXPECT_EQ(sink.references(), 0u);
}

TEST(DispatchNames, LooksUpIgnoringCase) {
    DispatchNames names({{"url", 0xE4}, {"WH_CATEGORY", 0x102}});
    EXPECT_EQ(names.find("URL"), 0xE4);
    EXPECT_EQ(names.find("wh_category"), 0x102);
    // A longer name does not match, so matching is on the whole name, not a prefix.
    EXPECT_FALSE(names.find("urls"));
    const char* batch[] = {"Url", "nothing"};
    DispId ids[2];
    // The batch fills every slot even when a name fails: found names get their id, unknown ones
    // -1, and the call returns DISP_E_UNKNOWNNAME.
    EXPECT_EQ(names.lookup(batch, 2, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 0xE4);
    EXPECT_EQ(ids[1], -1);
}

TEST(ConnectionPoint, OneSinkReceivesEventsAndByRefArguments) {
    Container owner;
    ConnectionPoint cp(owner, kEvents);
    int changes = 0;
    cp.setOnSinkChanged([&] { ++changes; });
    EXPECT_EQ(cp.fire(0xCA), S_FALSE);  // no sink: skipped

    // Advise accepts these sinks although they refuse kEvents, so the connection point does not
    // ask the sink for the event interface.
    RecordingSink sink, second;  // they answer IDispatch, not the event interface
    uint32_t cookie = 0, cookie2 = 0;
    ASSERT_EQ(cp.Advise(&sink.sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // The refused second Advise does not run the change callback, so changes stays at 1.
    EXPECT_EQ(cp.Advise(&second.sink, &cookie2), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(changes, 1);

    int16_t key = 13;
    // Variant(&key) is an Int16Ref, so the handler's write of 99 lands in key.
    cp.fire(0xCF, {Variant(&key)});
    EXPECT_EQ(key, 99);
    EXPECT_EQ(sink.calls, (std::vector<DispId>{0xCF}));

    // A wrong cookie disconnects nothing; the right one drops the sink's last reference, runs the
    // change callback again, and later fires are skipped.
    EXPECT_EQ(cp.Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cp.Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.sink.references(), 0u);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(cp.fire(0xCA), S_FALSE);
}

TEST(EventSink, AnswersItsInterfacesAndCountsWithoutDeletingItself) {
    std::vector<DispId> calls;
    EventSink plain([&](DispId id, DispParams*) { calls.push_back(id); });
    EventSink typed(nullptr, kEvents);
    struct Case {
        EventSink* sink;
        Guid iid;
        bool answers;
    } cases[] = {
        {&plain, IUnknown::iid, true},          {&plain, IDispatch::iid, true}, {&plain, kEvents, false},
        {&plain, IConnectionPoint::iid, false}, {&typed, kEvents, true},        {&typed, IDispatch::iid, true},
    };
    for (const Case& c : cases) {
        // out starts non-null so that a refusal is seen to clear it.
        void* out = &calls;  // not null, so a refusal must clear it
        EXPECT_EQ(c.sink->QueryInterface(c.iid, &out) == S_OK, c.answers) << c.iid.toString();
        EXPECT_EQ(out, c.answers ? static_cast<IDispatch*>(c.sink) : nullptr) << c.iid.toString();
        // A successful query adds one reference, and the Release below brings the count back to
        // zero for the next case.
        EXPECT_EQ(c.sink->references(), c.answers ? 1u : 0u) << c.iid.toString();
        if (c.answers) c.sink->Release();
    }
    EXPECT_EQ(plain.Invoke(0xCA, InvokeKind::Method, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(typed.Invoke(0xCB, InvokeKind::Method, nullptr, nullptr, nullptr), S_OK);  // no handler: ignored
    EXPECT_EQ(calls, std::vector<DispId>{0xCA});
}

TEST(ClassRegistry, RegistersAndRemovesAClass) {
    dokarscan::test::TempDir dir;
    // The registry file sits in a nested path under a temporary directory.
    ClassRegistry reg(dir / "cfg/dokarscan/registry.ini");
    const Guid clsid{0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_FALSE(reg.find(clsid));

    reg.registerClass({clsid, "Thing", "Lib.Thing", "/opt/lib/libthing.so", "Apartment"});
    auto found = reg.find(clsid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->module, "/opt/lib/libthing.so");
    EXPECT_EQ(found->threadingModel, "Apartment");
    EXPECT_EQ(reg.findProgId("Lib.Thing"), clsid);
    // ProgId lookup ignores case.
    EXPECT_EQ(reg.findProgId("lib.thing"), clsid);

    // Registering again replaces the entry.
    reg.registerClass({clsid, "Thing", "Lib.Thing", "/new/libthing.so", "Apartment"});
    EXPECT_EQ(reg.find(clsid)->module, "/new/libthing.so");

    reg.unregisterClass(clsid);
    EXPECT_FALSE(reg.find(clsid));
    EXPECT_FALSE(reg.findProgId("Lib.Thing"));
    // Removing the only class also deletes the file itself.
    EXPECT_FALSE(std::filesystem::exists(reg.file()));
}

TEST(ClassRegistry, DefaultFileFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied before setenv, because the pointer getenv returned may not stay
    // valid once the environment changes.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfgx", 1);
    EXPECT_EQ(ClassRegistry::defaultFile(), std::filesystem::path("/tmp/cfgx/dokarscan/registry.ini"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
