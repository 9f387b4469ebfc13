/*
 * Exercises the Font property of a control created through the real in-process module, using
 * dispatch get, put and invoke calls. Reading Font returns a FontDispatch that follows the control
 * window's font, and writing through that object changes the window. Putting a font object by
 * value or by reference sets the window font, and other values are refused with specific result
 * codes. A font object kept after the control is released answers E_UNEXPECTED. The suite shares
 * one application, temporary folder and module, and each test creates a fresh control and takes
 * its window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QWidget>
#include <cmath>
#include <cstdlib>

#include "form/DokarscanXIds.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EventSink.h"
#include "platform/com/FontDispatch.h"
#include "platform/com/InprocModule.h"
#include "platform/com/Variant.h"
#include "testsupport/DispatchCalls.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::platform::com;
using namespace dokarscan::form;
using Values = FontDispatch::Values;
using dokarscan::test::get;
using dokarscan::test::invoke;
using dokarscan::test::put;

namespace {

// One control of the real module, with the window that shows the form's font.
class FontProperty : public ::testing::Test {
protected:
    // argc and argv are static because QApplication keeps referring to them for its whole
    // lifetime. The environment variables are set before the module is loaded, so the module's
    // settings and data paths point into the temporary folder.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "font_property_test";
        static char* argv[] = {arg0, nullptr};
        app_ = new QApplication(argc, argv);
        dir_ = new dokarscan::test::TempDir;
        setenv("XDG_CONFIG_HOME", (*dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (*dir_ / "share").c_str(), 1);
        setenv("DOKARSCAN_SETTINGS", (*dir_ / "settings.ini").c_str(), 1);
        module_ = new InprocModule(DOKARSCANX_MODULE);
    }
    static void TearDownTestSuite() {
        // Widgets scheduled with deleteLater are destroyed first, while the module and the
        // application still exist. The rest is then deleted in reverse order of creation.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete module_;
        delete dir_;
        delete app_;
    }

    // Each test gets a new control from the module's class factory. Its widget is fetched through
    // IControlWindow, and window_ does not own that widget.
    void SetUp() override {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(module_->getClassObject(CLSID_LN_DOKARScanX, IClassFactory::iid, factory.putVoid()), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_ILN_DOKARScanX, control_.putVoid()), S_OK);
        void* w = nullptr;
        ASSERT_EQ(control_.query<IControlWindow>()->GetWindow(&w), S_OK);
        window_ = static_cast<QWidget*>(w);
    }
    void TearDown() override {
        // Releasing the control and flushing deferred deletes removes its widgets before the next
        // test creates another control.
        control_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // On a non-dispatch result this records a non-fatal failure and returns an empty pointer.
    // Callers then stop at their own ASSERT_TRUE.
    ComPtr<IDispatch> fontObject() {
        const Variant v = get(control_.get(), "Font");
        EXPECT_EQ(v.type(), Variant::Type::Dispatch);
        if (v.type() != Variant::Type::Dispatch) return {};
        return ComPtr<IDispatch>(v.asDispatch());
    }

    static inline QApplication* app_ = nullptr;
    static inline dokarscan::test::TempDir* dir_ = nullptr;
    static inline InprocModule* module_ = nullptr;
    ComPtr<IDispatch> control_;
    QWidget* window_ = nullptr;
};

}  // namespace

TEST_F(FontProperty, ReadsBackAFontObjectOfTheFormsFont) {
    QFont f = window_->font();
    f.setFamily("DejaVu Serif");
    f.setPointSize(13);
    f.setBold(true);
    f.setUnderline(true);
    window_->setFont(f);

    ComPtr<IDispatch> font = fontObject();
    ASSERT_TRUE(font);
    EXPECT_TRUE(font.query<FontDispatch>());
    EXPECT_EQ(get(font.get(), "Name").asText(), "DejaVu Serif");
    EXPECT_EQ(get(font.get(), "Size").asInt32(), 13);
    EXPECT_TRUE(get(font.get(), "Bold").asBool());
    EXPECT_FALSE(get(font.get(), "Italic").asBool());
    EXPECT_TRUE(get(font.get(), "Underline").asBool());
    EXPECT_FALSE(get(font.get(), "Strikethrough").asBool());
    // A bold font reads back as weight 700.
    EXPECT_EQ(get(font.get(), "Weight").asInt32(), 700);

    // The same object each time, and it follows the form's font.
    EXPECT_EQ(fontObject().get(), font.get());
    // Changing the window font after the object was read shows through the same object. So it
    // reads the window's current font rather than a copy taken when Font was read.
    f.setItalic(true);
    window_->setFont(f);
    EXPECT_TRUE(get(font.get(), "Italic").asBool());
}

TEST_F(FontProperty, ChangingTheReadFontObjectChangesTheForm) {
    ComPtr<IDispatch> font = fontObject();
    ASSERT_TRUE(font);
    ASSERT_EQ(put(font.get(), "Name", Variant("DejaVu Sans Mono")), S_OK);
    ASSERT_EQ(put(font.get(), "Size", Variant(int32_t{17})), S_OK);
    ASSERT_EQ(put(font.get(), "Italic", Variant(true)), S_OK);
    EXPECT_EQ(window_->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(window_->font().pointSize(), 17);
    EXPECT_TRUE(window_->font().italic());
    // A zero size is refused and leaves the window at the size of 17 set above.
    EXPECT_EQ(put(font.get(), "Size", Variant(int32_t{0})), E_INVALIDARG);
    EXPECT_EQ(window_->font().pointSize(), 17);
}

TEST_F(FontProperty, PutAndPutByReferenceTakeAFontObject) {
    for (InvokeKind kind : {InvokeKind::PropertyPut, InvokeKind::PropertyPutRef}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The font is reset for each kind, so each put kind must set all the values on its own.
        window_->setFont(QFont("DejaVu Sans", 9));
        // The three flags map to italic, underline and strikethrough in that order, as the checks
        // below show: italic true, underline false, strikeout true.
        ComPtr<FontDispatch> given(FontDispatch::create(Values{"DejaVu Serif", 15, 700, true, false, true}), false);
        ASSERT_EQ(put(control_.get(), "Font", Variant(static_cast<IDispatch*>(given.get())), kind), S_OK);
        const QFont f = window_->font();
        EXPECT_EQ(f.family(), "DejaVu Serif");
        EXPECT_EQ(f.pointSize(), 15);
        EXPECT_TRUE(f.bold());
        EXPECT_TRUE(f.italic());
        EXPECT_FALSE(f.underline());
        EXPECT_TRUE(f.strikeOut());
        EXPECT_EQ(get(fontObject().get(), "Size").asInt32(), 15);
    }
    // The control's own font object read back and handed in again.
    ComPtr<IDispatch> own = fontObject();
    ASSERT_TRUE(own);
    // Handing the control its own font object back by reference is accepted and leaves the size of
    // 15 in place.
    EXPECT_EQ(put(control_.get(), "Font", Variant(own.get()), InvokeKind::PropertyPutRef), S_OK);
    EXPECT_EQ(window_->font().pointSize(), 15);
}

TEST_F(FontProperty, RefusesWhatIsNotAFont) {
    window_->setFont(QFont("DejaVu Sans", 9));
    // An event sink is a dispatch object that knows none of the font's property names, so it is
    // refused as a type mismatch.
    EventSink notAFont([](DispId, DispParams*) {});
    ComPtr<FontDispatch> sizeless(FontDispatch::create(Values{"DejaVu Serif", 0, 400, false, false, false}), false);
    struct Case {
        const char* what;
        Variant value;
        HRESULT hr;
    };
    const Case cases[] = {
        {"Boolean", Variant(false), DISP_E_TYPEMISMATCH},
        {"text", Variant("DejaVu Serif"), DISP_E_TYPEMISMATCH},
        {"integer", Variant(int32_t{12}), DISP_E_TYPEMISMATCH},
        {"empty", Variant(), DISP_E_TYPEMISMATCH},
        {"object without font names", Variant(static_cast<IDispatch*>(&notAFont)), DISP_E_TYPEMISMATCH},
        {"null object", Variant(static_cast<IDispatch*>(nullptr)), E_POINTER},
        {"font without size", Variant(static_cast<IDispatch*>(sizeless.get())), E_INVALIDARG},
    };
    for (InvokeKind kind : {InvokeKind::PropertyPut, InvokeKind::PropertyPutRef})
        for (const Case& c : cases)
            EXPECT_EQ(put(control_.get(), "Font", c.value, kind), c.hr) << c.what << " " << static_cast<int>(kind);
    // No refused put, of either kind, changed any part of the window font.
    EXPECT_EQ(window_->font().family(), "DejaVu Sans");
    EXPECT_EQ(window_->font().pointSize(), 9);
    // Only the font is set by reference.
    EXPECT_EQ(put(control_.get(), "Caption", Variant("x"), InvokeKind::PropertyPutRef), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put(control_.get(), "url", Variant("x"), InvokeKind::PropertyPutRef), DISP_E_MEMBERNOTFOUND);
}

TEST_F(FontProperty, AFontObjectKeptAfterTheReleaseAnswersWithoutTheForm) {
    ComPtr<IDispatch> font = fontObject();
    ASSERT_TRUE(font);
    // Releasing the control and flushing deferred deletes destroys the window. The font object
    // kept here must then refuse both reads and writes with E_UNEXPECTED.
    control_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Variant out;
    EXPECT_EQ(invoke(font.get(), "Name", InvokeKind::PropertyGet, nullptr, &out), E_UNEXPECTED);
    Variant bold(true);
    EXPECT_EQ(invoke(font.get(), "Bold", InvokeKind::PropertyPut, &bold, nullptr), E_UNEXPECTED);
}
