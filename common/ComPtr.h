// A holder that owns exactly one counted reference to a COM object.
#pragma once

#include <utility>

#include "common/KovaxCom.h"

namespace kovax {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller already owns (an out value of a COM call).
  static ComPtr attach(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static ComPtr share(T* p) {
    if (p) p->AddRef();
    return attach(p);
  }

  ComPtr& operator=(const ComPtr& other) {
    if (this != &other) ComPtr(other).swap(*this);
    return *this;
  }
  // The old object is released after the new one is in place.
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      T* old = p_;
      p_ = other.p_;
      other.p_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Empties the holder first, then releases: code the release runs never sees a stale pointer.
  void reset() {
    T* old = p_;
    p_ = nullptr;
    if (old) old->Release();
  }
  // The address for an out value; whatever was held is released first.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  T* detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace kovax
