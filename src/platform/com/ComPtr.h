/*
 * Owns one counted reference to an interface and releases it on reset, reassignment or
 * destruction. Copies add a reference and moves hand theirs over; put and query fill it from
 * out-parameter calls.
 */
#pragma once

#include <utility>

#include "platform/com/Interfaces.h"

namespace dokarscan::platform::com {

// Owns one reference to an interface.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Pass addRef false to adopt a reference the caller already owns, such as one returned by a
    // create call.
    explicit ComPtr(T* p, bool addRef = true) : p_(p) {
        if (p_ && addRef) p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // The argument is taken by value, so copy and move assignment both end in a swap, and the old
    // pointer is released when o is destroyed.
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        // The member is cleared before Release runs, so code reached from Release sees an empty
        // pointer.
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out parameters: releases the current reference first.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    template <class U>
    ComPtr<U> query() const {
        ComPtr<U> out;
        // The result stays empty when p_ is null or QueryInterface fails.
        if (p_) p_->QueryInterface(U::iid, out.putVoid());
        return out;
    }

private:
    T* p_ = nullptr;
};

}  // namespace dokarscan::platform::com
