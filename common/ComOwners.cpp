#include "common/ComOwners.h"

#include <vector>

namespace kovax {

Bstr::Bstr(const std::string& narrow) {
  int n = static_cast<int>(narrow.size());
  std::vector<WCHAR> wide(static_cast<std::size_t>(n) + 1, 0);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), n, wide.data(), n);
  b_ = SysAllocStringLen(wide.data(), static_cast<UINT>(n));
  if (!b_) throw ComError(E_OUTOFMEMORY);
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) {
    SysFreeString(b_);
    b_ = other.b_;
    other.b_ = nullptr;
  }
  return *this;
}

std::string Bstr::toNarrow(BSTR text) {
  if (!text) return {};
  int n = static_cast<int>(SysStringLen(text));
  if (n == 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, n, &out[0], n, nullptr, nullptr);
  return out;
}

SafeArray& SafeArray::operator=(SafeArray&& other) noexcept {
  if (this != &other) {
    reset();
    a_ = other.a_;
    other.a_ = nullptr;
  }
  return *this;
}

void SafeArray::reset() {
  SAFEARRAY* a = a_;
  a_ = nullptr;
  if (a) SafeArrayDestroy(a);
}

SafeArray SafeArray::vector(VARTYPE vt, ULONG elements) {
  SAFEARRAY* a = SafeArrayCreateVector(vt, 0, elements);
  if (!a) throw ComError(E_OUTOFMEMORY);
  return SafeArray(a);
}

SafeArray SafeArray::dispatchVector(ULONG elements, const IID& elementIid) {
  SAFEARRAYBOUND bound;
  bound.cElements = elements;
  bound.lLbound = 0;
  SAFEARRAY* a = SafeArrayCreateEx(VT_DISPATCH, 1, &bound, const_cast<IID*>(&elementIid));
  if (!a) throw ComError(E_OUTOFMEMORY);
  return SafeArray(a);
}

Variant Variant::i4(LONG value) {
  Variant v;
  V_VT(v.get()) = VT_I4;
  V_I4(v.get()) = value;
  return v;
}

Variant Variant::r8(double value) {
  Variant v;
  V_VT(v.get()) = VT_R8;
  V_R8(v.get()) = value;
  return v;
}

Variant Variant::bstr(const std::string& narrow) {
  Bstr b(narrow);
  Variant v;
  V_VT(v.get()) = VT_BSTR;
  V_BSTR(v.get()) = b.release();
  return v;
}

Variant Variant::missing() {
  Variant v;
  V_VT(v.get()) = VT_ERROR;
  V_ERROR(v.get()) = DISP_E_PARAMNOTFOUND;
  return v;
}

Variant Variant::array(SafeArray&& owned, VARTYPE vt) {
  Variant v;
  V_VT(v.get()) = static_cast<VARTYPE>(VT_ARRAY | vt);
  V_ARRAY(v.get()) = owned.release();
  return v;
}

}  // namespace kovax
