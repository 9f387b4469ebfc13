/*
 * Gives one TLN_DOKARScanX Qt form a COM face. GetIDsOfNames and Invoke share one name table of
 * the standard and custom properties. Invoke sends standard gets and puts to the widget, or to
 * `kept_` for properties the widget has no value for, and passes custom puts to the form as text.
 * The reference count starts at 1 and Release deletes the object at zero. The module object count
 * rises when the object is built and falls only once the form itself is destroyed. Events the form
 * raises come back through FormEventSink::fireEvent and go out through the one connection point.
 */
#include "form/DokarscanXControl.h"

#include <QFont>
#include <QThread>
#include <QWidget>
#include <cmath>

namespace dokarscan::form {

using control::ControlProperties;

using namespace platform::com;

// A function-local static, so the counter exists from its first use, whatever order the module's
// statics are set up in.
std::atomic<long>& moduleObjectCount() {
    static std::atomic<long> n{0};
    return n;
}

// Like moduleObjectCount, a counter made on first use; this file only defines it.
std::atomic<long>& moduleLockCount() {
    static std::atomic<long> n{0};
    return n;
}

namespace {

// Standard properties of the form, in interface order.
enum : DispId {
    kVisible = 0xC9,
    kAutoScroll,
    kAutoSize,
    kAxBorderStyle,
    kKeyPreview = 0xCD,
    kPixelsPerInch,
    kPrintScale,
    kScaled,
    kActive,
    kDropTarget,
    kHelpFile,
    kPopupMode,
    kScreenSnap,
    kSnapBuffer,
    kDockSite,
    kDoubleBuffered,
    kAlignDisabled,
    kMouseInClient,
    kVisibleDockClientCount,
    kParentDoubleBuffered,
    kUseDockManager,
    // ExplicitLeft through ExplicitHeight must stay consecutive: isReadOnly tests them as one
    // range.
    kExplicitLeft,
    kExplicitTop,
    kExplicitWidth,
    kExplicitHeight,
    kAlignWithMargins,
    kParentCustomHint,
    kCaption = -518,
    kColor = -501,
    kFont = -512,
    kEnabled = -514
};

// A font set in pixels has no point size (pointSizeF is not positive), so its pixels are converted
// at 96 per inch, e.g. 16 px gives 16 * 72 / 96 = 12 points. The size is then rounded to a whole
// number.
FontDispatch::Values fontValues(const QFont& f) {
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    return {f.family().toStdString(),
            int32_t(std::lround(points)),
            int32_t(f.weight()),
            f.italic(),
            f.underline(),
            f.strikeOut()};
}

// Starts from the given font, so anything the values do not name (style hints, spacing) is kept.
// The size is set in whole points.
QFont withValues(QFont f, const FontDispatch::Values& v) {
    f.setFamily(QString::fromStdString(v.name));
    f.setPointSize(v.size);
    f.setWeight(QFont::Weight(v.weight));
    f.setItalic(v.italic);
    f.setUnderline(v.underline);
    f.setStrikeOut(v.strikethrough);
    return f;
}

// putStandard refuses these ids with DISP_E_MEMBERNOTFOUND; getStandard computes each one from the
// widget or returns a fixed value.
bool isReadOnly(DispId id) {
    return id == kActive || id == kAlignDisabled || id == kMouseInClient || id == kVisibleDockClientCount ||
           (id >= kExplicitLeft && id <= kExplicitHeight);
}

}  // namespace

// Built on the first call and shared after that. Invoke treats an id as known only if it is custom
// or has a name here, so a standard property left out of this list cannot be read or written.
const DispatchNames& DokarscanXControl::names() {
    static const DispatchNames table = [] {
        DispatchNames t({{"Visible", kVisible},
                         {"AutoScroll", kAutoScroll},
                         {"AutoSize", kAutoSize},
                         {"AxBorderStyle", kAxBorderStyle},
                         {"Caption", kCaption},
                         {"Color", kColor},
                         {"Font", kFont},
                         {"KeyPreview", kKeyPreview},
                         {"PixelsPerInch", kPixelsPerInch},
                         {"PrintScale", kPrintScale},
                         {"Scaled", kScaled},
                         {"Active", kActive},
                         {"DropTarget", kDropTarget},
                         {"HelpFile", kHelpFile},
                         {"PopupMode", kPopupMode},
                         {"ScreenSnap", kScreenSnap},
                         {"SnapBuffer", kSnapBuffer},
                         {"DockSite", kDockSite},
                         {"DoubleBuffered", kDoubleBuffered},
                         {"AlignDisabled", kAlignDisabled},
                         {"MouseInClient", kMouseInClient},
                         {"VisibleDockClientCount", kVisibleDockClientCount},
                         {"ParentDoubleBuffered", kParentDoubleBuffered},
                         {"UseDockManager", kUseDockManager},
                         {"Enabled", kEnabled},
                         {"ExplicitLeft", kExplicitLeft},
                         {"ExplicitTop", kExplicitTop},
                         {"ExplicitWidth", kExplicitWidth},
                         {"ExplicitHeight", kExplicitHeight},
                         {"AlignWithMargins", kAlignWithMargins},
                         {"ParentCustomHint", kParentCustomHint}});
        // Custom names are added after the standard ones, with the dispids that ControlProperties
        // gives them.
        for (const auto& p : ControlProperties::customProperties()) t.add(p.name, p.dispid);
        return t;
    }();
    return table;
}

// `events_` gets this object as its IDispatch source and the event interface id. The form has no
// parent. It is initialized before this object becomes its event sink, so anything it fires during
// Initialize has no sink.
DokarscanXControl::DokarscanXControl() : events_(*static_cast<IDispatch*>(this), DIID_ILN_DOKARScanXEvents) {
    ++moduleObjectCount();
    form_ = new TLN_DOKARScanX();
    form_->Initialize();
    form_->setEventSink(this);
    // Defaults of the standard properties that have no Qt meaning.
    kept_[kAxBorderStyle] = Variant(int32_t{0});
    kept_[kPixelsPerInch] = Variant(int32_t{96});
    kept_[kPrintScale] = Variant(int32_t{1});
    kept_[kPopupMode] = Variant(int32_t{0});
    kept_[kScaled] = Variant(true);
    kept_[kSnapBuffer] = Variant(int32_t{10});
    kept_[kHelpFile] = Variant(std::string());
}

// Reached only from Release, because the destructor is private.
DokarscanXControl::~DokarscanXControl() {
    if (form_) {
        // The module stays in use until the form is gone (it may outlive this
        // object while one of its handlers ends).
        QObject::connect(form_.data(), &QObject::destroyed, [] { --moduleObjectCount(); });
        form_->release();
    } else {
        --moduleObjectCount();
    }
    if (font_) font_->detach();
    events_.disconnect();
}

// IUnknown, IDispatch and ILN_DOKARScanX all return the same IDispatch base, so a host comparing
// them sees one object. On failure `*out` stays null and no reference is added.
HRESULT DokarscanXControl::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::iid || iid == IDispatch::iid || iid == IID_ILN_DOKARScanX)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IConnectionPointContainer::iid)
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IControlWindow::iid)
        *out = static_cast<IControlWindow*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

uint32_t DokarscanXControl::AddRef() { return ++refs_; }

// The decremented value is kept in a local, because refs_ no longer exists after `delete this`.
uint32_t DokarscanXControl::Release() {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT DokarscanXControl::GetIDsOfNames(const char* const* names, uint32_t count, DispId* ids) {
    return DokarscanXControl::names().lookup(names, count, ids);
}

// Checks run in this order: form alive, caller on the form's thread, id known, then kind and
// argument count.
HRESULT DokarscanXControl::Invoke(DispId id, InvokeKind kind, DispParams* params, Variant* result, ExcepInfo* excep) {
    if (!form_) return E_UNEXPECTED;
    // The form's widgets may be touched only from the thread that owns them, so a call from any
    // other thread is refused before anything is read.
    if (QThread::currentThread() != form_->thread()) return RPC_E_WRONG_THREAD;
    const bool custom = ControlProperties::findCustom(id) != nullptr;
    if (!custom && !names().nameOf(id)) return DISP_E_MEMBERNOTFOUND;
    // A custom property reads back as an empty string, whatever was put.
    if (kind == InvokeKind::PropertyGet) {
        if (!result) return E_POINTER;
        if (custom) {
            // The page cannot read a custom property back.
            *result = Variant(std::string());
            return S_OK;
        }
        return getStandard(id, *result);
    }
    // Only the font is an object that the page may hand over by reference.
    const bool byRef = kind == InvokeKind::PropertyPutRef && id == kFont;
    if (kind != InvokeKind::PropertyPut && !byRef) return DISP_E_MEMBERNOTFOUND;
    // Every put takes exactly one argument, the new value.
    if (!params || params->count != 1) return DISP_E_BADPARAMCOUNT;
    if (!custom) return putStandard(id, params->args[0]);
    // Both the conversion to text and the form's own handling sit in the try. A std::exception
    // becomes DISP_E_EXCEPTION, with the ExcepInfo (if given) naming a type mismatch, the ProgId
    // as source and the exception text.
    try {
        form_->putProperty(id, params->args[0].toText());
    } catch (const std::exception& e) {
        if (excep) {
            excep->code = DISP_E_TYPEMISMATCH;
            excep->source = kProgId;
            excep->description = e.what();
        }
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

// Values that move with the widget (visibility, title, geometry, focus, mouse) are read live on
// each call. AlignDisabled, VisibleDockClientCount and DoubleBuffered always return fixed values.
HRESULT DokarscanXControl::getStandard(DispId id, Variant& out) {
    QWidget* w = form_;
    switch (id) {
        case kVisible:
            out = Variant(w->isVisible());
            return S_OK;
        case kEnabled:
            out = Variant(w->isEnabled());
            return S_OK;
        case kCaption:
            out = Variant(w->windowTitle().toStdString());
            return S_OK;
        case kColor: {
            const QColor c = w->palette().color(QPalette::Window);
            // The window colour is packed with red in the low byte, then green, then blue. For
            // example, red 10, green 20, blue 30 gives 10 | 20<<8 | 30<<16 = 0x1E140A. putStandard
            // unpacks it the same way.
            out = Variant(int32_t(c.red() | (c.green() << 8) | (c.blue() << 16)));
            return S_OK;
        }
        case kKeyPreview:
            out = Variant(form_->keyPreview());
            return S_OK;
        case kActive:
            out = Variant(w->isActiveWindow());
            return S_OK;
        case kMouseInClient:
            out = Variant(w->underMouse());
            return S_OK;
        case kAlignDisabled:
            out = Variant(false);
            return S_OK;
        case kVisibleDockClientCount:
            out = Variant(int32_t{0});
            return S_OK;
        case kExplicitLeft:
            out = Variant(int32_t(w->x()));
            return S_OK;
        case kExplicitTop:
            out = Variant(int32_t(w->y()));
            return S_OK;
        case kExplicitWidth:
            out = Variant(int32_t(w->width()));
            return S_OK;
        case kExplicitHeight:
            out = Variant(int32_t(w->height()));
            return S_OK;
        case kDoubleBuffered:
            out = Variant(true);
            return S_OK;
        case kFont:
            // Font returns the one FontDispatch that font() keeps for the control.
            out = Variant(static_cast<IDispatch*>(font().get()));
            return S_OK;
        default:
            break;
    }
    // Any other standard id falls back to the value kept from the constructor or the last put, or
    // to false.
    auto it = kept_.find(id);
    out = it == kept_.end() ? Variant(false) : it->second;
    return S_OK;
}

// Read-only ids are refused before any conversion. Any other std::exception thrown while
// converting or applying a value becomes DISP_E_TYPEMISMATCH.
HRESULT DokarscanXControl::putStandard(DispId id, const Variant& value) {
    if (isReadOnly(id)) return DISP_E_MEMBERNOTFOUND;
    QWidget* w = form_;
    try {
        switch (id) {
            case kVisible:
                w->setVisible(value.toBool());
                return S_OK;
            case kEnabled:
                w->setEnabled(value.toBool());
                return S_OK;
            case kCaption:
                w->setWindowTitle(QString::fromStdString(value.toText()));
                return S_OK;
            case kColor: {
                const int32_t c = value.toInt32();
                QPalette pal = w->palette();
                pal.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
                w->setPalette(pal);
                return S_OK;
            }
            case kKeyPreview:
                form_->setKeyPreview(value.toBool());
                return S_OK;
            case kFont: {
                // Put and put-by-reference both copy the object's font into the form's.
                if (value.type() != Variant::Type::Dispatch) return DISP_E_TYPEMISMATCH;
                FontDispatch::Values v;
                if (HRESULT hr = FontDispatch::readFrom(value.asDispatch(), v); failed(hr)) return hr;
                w->setFont(withValues(w->font(), v));
                return S_OK;
            }
            default:
                // Standard properties with no widget meaning are only stored, to be returned by
                // later gets.
                kept_[id] = value;
                return S_OK;
        }
    } catch (const std::exception&) {
        return DISP_E_TYPEMISMATCH;
    }
}

// Made once, on the first read of Font. Its getter and setter hold a QPointer to the form, so
// after the form is destroyed a read yields no values and a write does nothing.
ComPtr<FontDispatch> DokarscanXControl::font() {
    if (!font_) {
        // One object for the control's life, reading and writing the form's font.
        QPointer<QWidget> w = form_.data();
        font_ = ComPtr<FontDispatch>(FontDispatch::create({[w]() -> std::optional<FontDispatch::Values> {
                                                               if (!w) return std::nullopt;
                                                               return fontValues(w->font());
                                                           },
                                                           [w](const FontDispatch::Values& v) {
                                                               if (w) w->setFont(withValues(w->font(), v));
                                                           }}),
                                     false);
    }
    return font_;
}

// Only the event interface of this control has a connection point. Any other id gets
// CONNECT_E_NOCONNECTION with `*out` null.
HRESULT DokarscanXControl::FindConnectionPoint(const Guid& eventIid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(eventIid == DIID_ILN_DOKARScanXEvents)) return CONNECT_E_NOCONNECTION;
    *out = &events_;
    events_.AddRef();
    return S_OK;
}

// The pointer is written even when the form is gone; in that case it is null and the call returns
// E_UNEXPECTED.
HRESULT DokarscanXControl::GetWindow(void** qwidget) {
    if (!qwidget) return E_POINTER;
    *qwidget = static_cast<QWidget*>(form_.data());
    return form_ ? S_OK : E_UNEXPECTED;
}

// With a key the event gets one argument built from the key pointer; without one it gets none.
void DokarscanXControl::fireEvent(int32_t dispid, int16_t* key) {
    if (key)
        events_.fire(dispid, {Variant(key)});
    else
        events_.fire(dispid);
}

}  // namespace dokarscan::form
