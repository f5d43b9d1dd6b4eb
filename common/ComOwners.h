// Owners for the automation values the project makes or receives: each frees what it
// holds when it goes out of scope.
#pragma once

#include <string>

#include "common/ComError.h"

namespace kovax {

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::string& narrow);  // converted from the ANSI code page
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : b_(other.b_) { other.b_ = nullptr; }
  Bstr& operator=(Bstr&& other) noexcept;
  ~Bstr() { SysFreeString(b_); }

  BSTR get() const { return b_; }
  BSTR* put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  BSTR release() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }
  std::string narrow() const { return toNarrow(b_); }
  static std::string toNarrow(BSTR text);

 private:
  BSTR b_ = nullptr;
};

class SafeArray {
 public:
  SafeArray() = default;
  explicit SafeArray(SAFEARRAY* owned) : a_(owned) {}
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;
  SafeArray(SafeArray&& other) noexcept : a_(other.a_) { other.a_ = nullptr; }
  SafeArray& operator=(SafeArray&& other) noexcept;
  // Inline, like the creation below: the arrays of every property request pass here.
  ~SafeArray() {
    if (a_) reset();
  }

  // One dimension, lower bound 0; E_OUTOFMEMORY as a ComError when it cannot be made.
  static SafeArray vector(VARTYPE vt, ULONG elements) {
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, elements);
    if (!a) throw ComError(E_OUTOFMEMORY);
    return SafeArray(a);
  }
  // VT_DISPATCH elements with the element interface's IID.
  static SafeArray dispatchVector(ULONG elements, const IID& elementIid);

  // A VT_R8 vector whose element k is valueAt(k). The array was just made and nothing
  // else holds it: its data is written in place, without taking a lock.
  template <class ValueAt>
  static SafeArray doubles(ULONG count, const ValueAt& valueAt) {
    SafeArray array = vector(VT_R8, count);
    double* data = static_cast<double*>(array.get()->pvData);
    for (ULONG k = 0; k < count; ++k) data[k] = valueAt(k);
    return array;
  }
  static SafeArray doubles(const double* values, ULONG count) {
    return doubles(count, [values](ULONG k) { return values[k]; });
  }

  // A VT_DISPATCH vector (element interface elementIid) whose element k is the object
  // elementAt(k) answers; each element holds a reference of its own.
  template <class ElementAt>
  static SafeArray objects(const IID& elementIid, ULONG count, const ElementAt& elementAt) {
    SafeArray array = dispatchVector(count, elementIid);
    for (ULONG k = 0; k < count; ++k) {
      auto index = static_cast<LONG>(k);
      IDispatch* element = elementAt(k);
      checkHr(SafeArrayPutElement(array.get(), &index, element));
    }
    return array;
  }

  SAFEARRAY* get() const { return a_; }
  SAFEARRAY** put() {
    reset();
    return &a_;
  }
  SAFEARRAY* release() {
    SAFEARRAY* a = a_;
    a_ = nullptr;
    return a;
  }
  // Number of elements of a one-dimensional array (0 when empty).
  ULONG size() const { return a_ && a_->cDims == 1 ? a_->rgsabound[0].cElements : 0; }
  // A one-dimensional array of elements of type vt: what a peer's answer must be before
  // its data is read as such.
  bool holds(VARTYPE vt) const {
    VARTYPE actual = VT_EMPTY;
    return a_ && a_->cDims == 1 && SUCCEEDED(SafeArrayGetVartype(a_, &actual)) && actual == vt;
  }
  void reset();

 private:
  SAFEARRAY* a_ = nullptr;
};

// Locks an array's data for the owner's lifetime.
template <class T>
class SafeArrayData {
 public:
  explicit SafeArrayData(SAFEARRAY* a) : a_(a) {
    void* data = nullptr;
    checkHr(SafeArrayAccessData(a_, &data));
    data_ = static_cast<T*>(data);
  }
  SafeArrayData(const SafeArrayData&) = delete;
  SafeArrayData& operator=(const SafeArrayData&) = delete;
  ~SafeArrayData() { SafeArrayUnaccessData(a_); }
  T* data() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }

 private:
  SAFEARRAY* a_;
  T* data_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      VariantClear(&v_);
      v_ = other.v_;
      VariantInit(&other.v_);
    }
    return *this;
  }
  ~Variant() { VariantClear(&v_); }

  static Variant i4(LONG value);
  static Variant r8(double value);
  static Variant bstr(const std::string& narrow);
  // The "argument left out" value: VT_ERROR holding DISP_E_PARAMNOTFOUND.
  static Variant missing();
  // VT_ARRAY | vt holding the array, which the VARIANT then owns. Inline and made with its
  // type and array at once: initialising a VARIANT only sets its type, written here anyway.
  static Variant array(SafeArray&& owned, VARTYPE vt) {
    return Variant(static_cast<VARTYPE>(VT_ARRAY | vt), owned.release());
  }

  VARIANT* get() { return &v_; }
  const VARIANT& value() const { return v_; }
  HRESULT clear() { return VariantClear(&v_); }

 private:
  Variant(VARTYPE arrayType, SAFEARRAY* owned) noexcept {
    V_VT(&v_) = arrayType;
    V_ARRAY(&v_) = owned;
  }

  VARIANT v_;
};

}  // namespace kovax
