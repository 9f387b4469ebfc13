/*
 * Keeps the dispatch references held in values counted: constructing or copying a value that holds
 * an IDispatch pointer adds a reference, and destroying or overwriting it releases one. Moves hand
 * the reference over without touching the count. The conversions a dispatch call applies to its
 * arguments turn a value into text, a Boolean or a 32-bit integer, and throw std::invalid_argument
 * when the held type or text cannot become that type.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <stdexcept>

#include "platform/com/Interfaces.h"

namespace dokarscan::platform::com {

// A null dispatch pointer is held without any count.
Variant::Variant(IDispatch* v) : value_(v) { retain(); }

Variant::Variant(const Variant& other) : value_(other.value_) { retain(); }

// Emptying the source keeps its destructor from releasing the reference that now belongs here.
Variant::Variant(Variant&& other) noexcept : value_(std::move(other.value_)) { other.value_ = {}; }

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // Copying before the move-assignment adds the new reference before the old one is
        // released, so assigning a value that holds the same object never drops its count to zero
        // in between.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        release();
        value_ = std::move(other.value_);
        other.value_ = {};
    }
    return *this;
}

Variant::~Variant() { release(); }

void Variant::retain() {
    if (auto* d = std::get_if<IDispatch*>(&value_); d && *d) (*d)->AddRef();
}

// Resetting to empty makes a second release do nothing, as when the destructor runs after a
// move-assignment.
void Variant::release() {
    if (auto* d = std::get_if<IDispatch*>(&value_); d && *d) (*d)->Release();
    value_ = {};
}

// A reference to a 16-bit integer prints the number it points to, not the pointer.
std::string Variant::toText() const {
    switch (type()) {
        case Type::Empty:
            return {};
        case Type::Bool:
            return asBool() ? "True" : "False";
        case Type::Int16:
            return std::to_string(asInt16());
        case Type::Int32:
            return std::to_string(asInt32());
        case Type::Text:
            return asText();
        case Type::Int16Ref:
            return std::to_string(*asInt16Ref());
        case Type::Dispatch:
            break;
    }
    throw std::invalid_argument("Type mismatch: a dispatch reference is not a text");
}

// Text becomes a Boolean only for these six spellings; "1" or "yes" throw. A 16-bit reference or a
// dispatch reference also throws.
bool Variant::toBool() const {
    switch (type()) {
        case Type::Empty:
            return false;
        case Type::Bool:
            return asBool();
        case Type::Int16:
            return asInt16() != 0;
        case Type::Int32:
            return asInt32() != 0;
        case Type::Text: {
            const auto& t = asText();
            if (t == "True" || t == "true" || t == "-1") return true;
            if (t == "False" || t == "false" || t == "0") return false;
            break;
        }
        default:
            break;
    }
    throw std::invalid_argument("Type mismatch: not a Boolean value");
}

// True becomes -1, as in the Boolean convention of dispatch calls.
int32_t Variant::toInt32() const {
    switch (type()) {
        case Type::Empty:
            return 0;
        case Type::Bool:
            return asBool() ? -1 : 0;
        case Type::Int16:
            return asInt16();
        case Type::Int32:
            return asInt32();
        case Type::Int16Ref:
            return *asInt16Ref();
        case Type::Text: {
            const auto& t = asText();
            int32_t v = 0;
            // The whole text must be a decimal integer that fits: "-42" gives -42, while "42a", "
            // 7" or "99999999999" throw.
            auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return v;
            throw std::invalid_argument("'" + t + "' is not a valid integer value");
        }
        case Type::Dispatch:
            break;
    }
    throw std::invalid_argument("Type mismatch: not an integer value");
}

}  // namespace dokarscan::platform::com
