#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace dokarscan::platform::com {

class IDispatch;

// The values that travel through dispatch calls: empty, Boolean, 16- and 32-bit
// integers, text (UTF-8), a dispatch reference (counted), and a 16-bit integer
// by reference (the callee may change the caller's value).
class Variant {
public:
    enum class Type { Empty, Bool, Int16, Int32, Text, Dispatch, Int16Ref };

    Variant() = default;
    Variant(bool v) : value_(v) {}
    Variant(int16_t v) : value_(v) {}
    Variant(int32_t v) : value_(v) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(std::string v) : value_(std::move(v)) {}
    explicit Variant(IDispatch* v);
    explicit Variant(int16_t* ref) : value_(ref) {}

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }

    bool asBool() const { return std::get<bool>(value_); }
    int16_t asInt16() const { return std::get<int16_t>(value_); }
    int32_t asInt32() const { return std::get<int32_t>(value_); }
    const std::string& asText() const { return std::get<std::string>(value_); }
    IDispatch* asDispatch() const { return std::get<IDispatch*>(value_); }
    int16_t* asInt16Ref() const { return std::get<int16_t*>(value_); }

    // Conversions a dispatch call applies to its arguments. Throw
    // std::invalid_argument when the value cannot become that type.
    std::string toText() const;
    bool toBool() const;
    int32_t toInt32() const;

private:
    void retain();
    void release();
    std::variant<std::monostate, bool, int16_t, int32_t, std::string, IDispatch*, int16_t*> value_;
};

}  // namespace dokarscan::platform::com
