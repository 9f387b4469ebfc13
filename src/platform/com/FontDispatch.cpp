/*
 * Serves a font's properties through IDispatch. Invoke checks the id against the static name
 * table, reads the whole font through the binding, and for a put changes one field with put and
 * writes the whole font back. An object created from values binds to its own own_ field, so both
 * kinds take the same path. put converts and checks one property's Variant, and readFrom reuses it
 * to copy any font object's properties by name. The object deletes itself when its count reaches
 * zero.
 */
#include "platform/com/FontDispatch.h"

#include <stdexcept>

namespace dokarscan::platform::com {

namespace {

// Weights above medium read as bold, as the toolkits do.
constexpr int32_t kBoldAbove = 500;
// These are the weights that setting Bold writes; reading Bold compares against kBoldAbove
// instead, so a weight of 600 reads as bold and is kept as 600.
constexpr int32_t kNormalWeight = 400;
constexpr int32_t kBoldWeight = 700;

}  // namespace

FontDispatch* FontDispatch::create(Values own) {
    // The object is built with an empty binding and then bound to itself, because the lambdas need
    // its address.
    auto* font = new FontDispatch(Binding{});
    font->own_ = std::move(own);
    // read hands back a copy of own_ and write replaces it, so Invoke treats the object's own
    // values exactly like an owner's font.
    font->owner_ = {[font] { return std::optional<Values>(font->own_); }, [font](const Values& v) { font->own_ = v; }};
    return font;
}

FontDispatch* FontDispatch::create(Binding owner) { return new FontDispatch(std::move(owner)); }

const DispatchNames& FontDispatch::names() {
    // Built once, on first use. Because the ids are the enum's, nameOf(id) also tells Invoke
    // whether an id is a known member.
    static const DispatchNames table({{"Name", kName},
                                      {"Size", kSize},
                                      {"Bold", kBold},
                                      {"Italic", kItalic},
                                      {"Underline", kUnderline},
                                      {"Strikethrough", kStrikethrough},
                                      {"Weight", kWeight}});
    return table;
}

HRESULT FontDispatch::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == IUnknown::iid || iid == IDispatch::iid || iid == FontDispatch::iid)) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

uint32_t FontDispatch::Release() {
    // The decremented count is taken once, so nothing reads the object after it may have been
    // deleted.
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT FontDispatch::GetIDsOfNames(const char* const* names, uint32_t count, DispId* ids) {
    return FontDispatch::names().lookup(names, count, ids);
}

HRESULT FontDispatch::Invoke(DispId id, InvokeKind kind, DispParams* params, Variant* result, ExcepInfo*) {
    // Unknown ids and kinds other than property get and put are rejected before the owner is read.
    if (!names().nameOf(id)) return DISP_E_MEMBERNOTFOUND;
    if (kind != InvokeKind::PropertyGet && kind != InvokeKind::PropertyPut) return DISP_E_MEMBERNOTFOUND;
    if (!owner_.read) return E_UNEXPECTED;
    std::optional<Values> font = owner_.read();
    // After detach, read is empty and the check above answers E_UNEXPECTED; this one covers an
    // owner that is gone.
    if (!font) return E_UNEXPECTED;
    if (kind == InvokeKind::PropertyPut) {
        if (!params || params->count != 1) return DISP_E_BADPARAMCOUNT;
        // The change goes into a copy, and the owner is written only when put succeeds, so a
        // rejected value leaves the owner's font unchanged.
        if (HRESULT hr = put(id, params->args[0], *font); failed(hr)) return hr;
        owner_.write(*font);
        return S_OK;
    }
    if (!result) return E_POINTER;
    switch (id) {
        case kName:
            *result = Variant(font->name);
            break;
        case kSize:
            *result = Variant(font->size);
            break;
        case kBold:
            *result = Variant(font->weight > kBoldAbove);
            break;
        case kItalic:
            *result = Variant(font->italic);
            break;
        case kUnderline:
            *result = Variant(font->underline);
            break;
        case kStrikethrough:
            *result = Variant(font->strikethrough);
            break;
        case kWeight:
            *result = Variant(font->weight);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

HRESULT FontDispatch::put(DispId id, const Variant& value, Values& font) {
    try {
        switch (id) {
            case kName:
                font.name = value.toText();
                return S_OK;
            case kSize: {
                const int32_t size = value.toInt32();
                // Zero and negative sizes are rejected with E_INVALIDARG.
                if (size <= 0) return E_INVALIDARG;
                font.size = size;
                return S_OK;
            }
            case kBold:
                font.weight = value.toBool() ? kBoldWeight : kNormalWeight;
                return S_OK;
            case kItalic:
                font.italic = value.toBool();
                return S_OK;
            case kUnderline:
                font.underline = value.toBool();
                return S_OK;
            case kStrikethrough:
                font.strikethrough = value.toBool();
                return S_OK;
            case kWeight: {
                const int32_t weight = value.toInt32();
                // The range is 1 to 1000 inclusive: 0 and 1001 both give E_INVALIDARG.
                if (weight < 1 || weight > 1000) return E_INVALIDARG;
                font.weight = weight;
                return S_OK;
            }
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    } catch (const std::invalid_argument&) {
        // A conversion that throws std::invalid_argument is reported as a type mismatch instead of
        // escaping the dispatch call.
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT FontDispatch::readFrom(IDispatch* font, Values& out) {
    if (!font) return E_POINTER;
    Values read;
    // Bold before Weight: the weight is the finer of the two.
    for (const char* name : {"Name", "Size", "Bold", "Italic", "Underline", "Strikethrough", "Weight"}) {
        // The other object's ids may differ from this table's, so each name is looked up on that
        // object.
        DispId theirs = -1;
        // An object without the font's names is no font.
        if (failed(font->GetIDsOfNames(&name, 1, &theirs))) return DISP_E_TYPEMISMATCH;
        Variant value;
        if (HRESULT hr = font->Invoke(theirs, InvokeKind::PropertyGet, nullptr, &value, nullptr); failed(hr)) return hr;
        // find always succeeds here, since every name in the loop is in the table.
        if (HRESULT hr = put(*names().find(name), value, read); failed(hr)) return hr;
    }
    // out is replaced only after all seven properties have been read; on any failure it keeps its
    // old value.
    out = std::move(read);
    return S_OK;
}

}  // namespace dokarscan::platform::com
