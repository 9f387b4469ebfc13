#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "platform/com/DispatchNames.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

namespace dokarscan::platform::com {

// A font as a dispatch object: Name, Size (whole points), Bold, Italic,
// Underline, Strikethrough and Weight (100 to 900 style, 400 normal, 700 bold).
// It either keeps its own values or reads and writes an owner's font through
// a binding, so that a page that changes a property changes the owner's font.
class FontDispatch final : public IDispatch {
public:
    // The dispatch interface of font objects.
    static constexpr Guid iid{0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
    enum : DispId { kName = 0, kSize = 2, kBold = 3, kItalic = 4, kUnderline = 5, kStrikethrough = 6, kWeight = 7 };

    struct Values {
        std::string name;
        int32_t size = 0;
        int32_t weight = 400;
        bool italic = false;
        bool underline = false;
        bool strikethrough = false;
        bool operator==(const Values&) const = default;
    };
    // `read` gives no value once the owner is gone; `write` applies a whole font.
    struct Binding {
        std::function<std::optional<Values>()> read;
        std::function<void(const Values&)> write;
    };

    // New objects hold one reference for their creator.
    static FontDispatch* create(Values own);
    static FontDispatch* create(Binding owner);

    // The owner lets go: every later call answers E_UNEXPECTED.
    void detach() { owner_ = {}; }

    // Reads a font through any font dispatch object's names.
    static HRESULT readFrom(IDispatch* font, Values& out);

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override;
    HRESULT GetIDsOfNames(const char* const* names, uint32_t count, DispId* ids) override;
    HRESULT Invoke(DispId id, InvokeKind kind, DispParams* params, Variant* result, ExcepInfo* excep) override;

private:
    explicit FontDispatch(Binding owner) : owner_(std::move(owner)) {}
    ~FontDispatch() = default;
    static const DispatchNames& names();
    static HRESULT put(DispId id, const Variant& value, Values& font);

    std::atomic<uint32_t> refs_{1};
    Values own_;
    Binding owner_;
};

}  // namespace dokarscan::platform::com
