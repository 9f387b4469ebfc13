/*
 * Tests FontDispatch, an IDispatch font with the properties Name, Size, Bold, Italic, Underline,
 * Strikethrough and Weight, used mostly by property name through the get, put and invoke test
 * helpers. Each test builds its own object, either from a Values snapshot or, in the last test,
 * from a Binding whose getter and setter reach an owner. The tests check reads, each write, and
 * how Bold and Weight move together. They also check that refused values and invoke kinds leave
 * the font unchanged, that readFrom refuses foreign objects, and that writes go through to the
 * owner until it is gone or the font is detached.
 */
#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/com/EventSink.h"
#include "platform/com/FontDispatch.h"
#include "platform/com/Variant.h"
#include "testsupport/DispatchCalls.h"

using namespace dokarscan::platform::com;
using Values = FontDispatch::Values;
using dokarscan::test::get;
using dokarscan::test::invoke;
using dokarscan::test::put;

namespace {

// Baseline font, with fields in the order name, size, weight, italic, underline, strikethrough;
// Bold has no field and is read from the weight.
const Values kSans{"DejaVu Sans", 9, 400, false, false, false};

}  // namespace

TEST(FontDispatch, ReadsItsPropertiesByNameIgnoringCase) {
    ComPtr<FontDispatch> font(FontDispatch::create(Values{"DejaVu Serif", 12, 700, true, false, true}), false);
    EXPECT_EQ(get(font.get(), "NAME").asText(), "DejaVu Serif");
    EXPECT_EQ(get(font.get(), "size").asInt32(), 12);
    EXPECT_TRUE(get(font.get(), "Bold").asBool());
    EXPECT_TRUE(get(font.get(), "Italic").asBool());
    EXPECT_FALSE(get(font.get(), "Underline").asBool());
    EXPECT_TRUE(get(font.get(), "Strikethrough").asBool());
    EXPECT_EQ(get(font.get(), "Weight").asInt32(), 700);
    // The object can be queried back to its own FontDispatch type.
    EXPECT_TRUE(font.query<FontDispatch>());
    const char* name = "Charset";
    DispId id = 0;
    // Charset is not one of the exposed names, so the id lookup refuses it.
    EXPECT_EQ(font->GetIDsOfNames(&name, 1, &id), DISP_E_UNKNOWNNAME);
}

TEST(FontDispatch, WritesEachPropertyAndKeepsBoldAndWeightTogether) {
    struct Case {
        const char* property;
        Variant value;
        Values expected;
    };
    // Each case starts from a fresh kSans object, so only the named property changes. Bold true
    // sets weight 700, Size accepts the text "11", Italic takes int16 -1 as true, and
    // Strikethrough takes the text "True".
    const Case cases[] = {
        {"Name", Variant("Noto Sans CJK TC"), {"Noto Sans CJK TC", 9, 400, false, false, false}},
        {"Size", Variant(int32_t{14}), {"DejaVu Sans", 14, 400, false, false, false}},
        {"Size", Variant("11"), {"DejaVu Sans", 11, 400, false, false, false}},
        {"Bold", Variant(true), {"DejaVu Sans", 9, 700, false, false, false}},
        {"Weight", Variant(int32_t{600}), {"DejaVu Sans", 9, 600, false, false, false}},
        {"Italic", Variant(int16_t{-1}), {"DejaVu Sans", 9, 400, true, false, false}},
        {"Underline", Variant(true), {"DejaVu Sans", 9, 400, false, true, false}},
        {"Strikethrough", Variant("True"), {"DejaVu Sans", 9, 400, false, false, true}},
    };
    for (const Case& c : cases) {
        ComPtr<FontDispatch> font(FontDispatch::create(kSans), false);
        ASSERT_EQ(put(font.get(), c.property, c.value), S_OK) << c.property;
        Values read;
        ASSERT_EQ(FontDispatch::readFrom(font.get(), read), S_OK);
        EXPECT_EQ(read, c.expected) << c.property;
    }
    // Weight above medium reads as bold; clearing Bold gives the normal weight.
    ComPtr<FontDispatch> font(FontDispatch::create(kSans), false);
    ASSERT_EQ(put(font.get(), "Weight", Variant(int32_t{600})), S_OK);
    // 600 reads as bold and 500 does not.
    EXPECT_TRUE(get(font.get(), "Bold").asBool());
    ASSERT_EQ(put(font.get(), "Weight", Variant(int32_t{500})), S_OK);
    EXPECT_FALSE(get(font.get(), "Bold").asBool());
    ASSERT_EQ(put(font.get(), "Weight", Variant(int32_t{900})), S_OK);
    ASSERT_EQ(put(font.get(), "Bold", Variant(false)), S_OK);
    // Clearing Bold from weight 900 gives 400, not the weight held before 900 was set.
    EXPECT_EQ(get(font.get(), "Weight").asInt32(), 400);
}

TEST(FontDispatch, RefusesWrongValuesAndKeepsTheFont) {
    struct Case {
        const char* property;
        Variant value;
        HRESULT hr;
    };
    ComPtr<FontDispatch> other(FontDispatch::create(kSans), false);
    // All cases run against one object that must still equal kSans afterwards, so each refusal
    // must leave the font untouched. Out-of-range numbers give E_INVALIDARG; text that is not a
    // number or boolean, or an object given for Name, gives DISP_E_TYPEMISMATCH.
    const Case cases[] = {
        {"Size", Variant(int32_t{0}), E_INVALIDARG},
        {"Size", Variant(int32_t{-8}), E_INVALIDARG},
        {"Size", Variant("large"), DISP_E_TYPEMISMATCH},
        {"Weight", Variant(int32_t{0}), E_INVALIDARG},
        {"Weight", Variant(int32_t{1001}), E_INVALIDARG},
        {"Bold", Variant("maybe"), DISP_E_TYPEMISMATCH},
        {"Name", Variant(static_cast<IDispatch*>(other.get())), DISP_E_TYPEMISMATCH},
    };
    ComPtr<FontDispatch> font(FontDispatch::create(kSans), false);
    for (const Case& c : cases) EXPECT_EQ(put(font.get(), c.property, c.value), c.hr) << c.property;
    Values read;
    ASSERT_EQ(FontDispatch::readFrom(font.get(), read), S_OK);
    EXPECT_EQ(read, kSans);

    Variant v(true);
    // A put by reference, a method call on a property, DispId 1, and a put with two arguments are
    // all refused.
    EXPECT_EQ(invoke(font.get(), "Bold", InvokeKind::PropertyPutRef, &v, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(font.get(), "Bold", InvokeKind::Method, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(font->Invoke(1, InvokeKind::PropertyGet, nullptr, &v, nullptr), DISP_E_MEMBERNOTFOUND);
    // two has a count of 2 but no argument array, so the call must fail on the count without
    // reading any argument.
    DispParams two{nullptr, 2};
    EXPECT_EQ(font->Invoke(FontDispatch::kBold, InvokeKind::PropertyPut, &two, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
}

TEST(FontDispatch, ReadsAnyFontObjectAndRefusesOtherObjects) {
    ComPtr<FontDispatch> font(FontDispatch::create(Values{"DejaVu Serif", 20, 300, true, true, false}), false);
    Values read;
    ASSERT_EQ(FontDispatch::readFrom(font.get(), read), S_OK);
    EXPECT_EQ(read, (Values{"DejaVu Serif", 20, 300, true, true, false}));

    EventSink notAFont([](DispId, DispParams*) {});
    // A dispatch object that is not a font gives DISP_E_TYPEMISMATCH, and null gives E_POINTER.
    EXPECT_EQ(FontDispatch::readFrom(&notAFont, read), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(FontDispatch::readFrom(nullptr, read), E_POINTER);
    // A font whose values cannot be taken over is refused, not cut to fit.
    ComPtr<FontDispatch> empty(FontDispatch::create(Values{"DejaVu Sans", 0, 400, false, false, false}), false);
    EXPECT_EQ(FontDispatch::readFrom(empty.get(), read), E_INVALIDARG);
    EXPECT_EQ(read.name, "DejaVu Serif");
}

TEST(FontDispatch, WritesThroughToItsOwnerUntilTheOwnerLetsGo) {
    std::optional<Values> owner = kSans;
    std::vector<Values> writes;
    ComPtr<FontDispatch> font(FontDispatch::create(FontDispatch::Binding{[&] { return owner; },
                                                                         [&](const Values& v) {
                                                                             writes.push_back(v);
                                                                             owner = v;
                                                                         }}),
                              false);
    // Each read goes through the getter, so the owner's change to 16 shows at once.
    owner->size = 16;  // the owner's own change is what the object reads
    EXPECT_EQ(get(font.get(), "Size").asInt32(), 16);
    ASSERT_EQ(put(font.get(), "Italic", Variant(true)), S_OK);
    ASSERT_EQ(writes.size(), 1u);
    // A put sends the whole Values through the setter, carrying the owner's size 16 along with the
    // new italic.
    EXPECT_EQ(writes[0], (Values{"DejaVu Sans", 16, 400, true, false, false}));
    EXPECT_EQ(put(font.get(), "Size", Variant(int32_t{0})), E_INVALIDARG);
    EXPECT_EQ(writes.size(), 1u);  // nothing written on a refusal

    owner.reset();  // the owner is gone
    Variant out;
    // When the getter returns an empty optional, every call gives E_UNEXPECTED.
    EXPECT_EQ(invoke(font.get(), "Name", InvokeKind::PropertyGet, nullptr, &out), E_UNEXPECTED);
    owner = kSans;
    font->detach();
    // After detach, calls fail even though the owner has values again, and no write reaches the
    // setter.
    EXPECT_EQ(invoke(font.get(), "Name", InvokeKind::PropertyGet, nullptr, &out), E_UNEXPECTED);
    EXPECT_EQ(put(font.get(), "Bold", Variant(true)), E_UNEXPECTED);
    EXPECT_EQ(writes.size(), 1u);
}
