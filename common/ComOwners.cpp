/*
 * Implements the parts of the BSTR, SAFEARRAY and VARIANT owners that are not inline. Ownership
 * moves by handing over the raw pointer and nulling the source, so one owner frees each value.
 * Failed allocations and conversions leave as ComError, while the destructors release whatever had
 * already been built.
 */
#include "common/ComOwners.h"

#include <climits>
#include <cstddef>

namespace kovax {

namespace {

// The HRESULT for a failed code page conversion, from the thread's last error.
HRESULT conversionFailure() {
  const DWORD error = GetLastError();
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

// A code page may take several bytes for one character (and one byte for several), so
// the lengths come from the conversions themselves, not from the input's size.
Bstr::Bstr(const std::string& narrow) {
  if (narrow.size() > static_cast<std::size_t>(INT_MAX)) throw ComError(E_INVALIDARG);
  const int bytes = static_cast<int>(narrow.size());
  // The conversion call reports a zero length as a failure, so empty text skips it and still
  // becomes an allocated BSTR of length 0.
  const int chars = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, nullptr, 0) : 0;
  if (bytes > 0 && chars <= 0) throw ComError(conversionFailure());
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(chars));
  if (!b) throw ComError(E_OUTOFMEMORY);
  if (chars > 0 && MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, b, chars) != chars) {
    // The thread's last error is read before SysFreeString, which could overwrite it.
    const HRESULT hr = conversionFailure();
    SysFreeString(b);
    throw ComError(hr);
  }
  b_ = b;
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
  // The length comes from the BSTR's own prefix, so embedded null characters are converted too.
  const int chars = static_cast<int>(SysStringLen(text));
  if (chars <= 0) return {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw ComError(conversionFailure());
  std::string out(static_cast<std::size_t>(bytes), '\0');
  const int written = WideCharToMultiByte(CP_ACP, 0, text, chars, &out[0], bytes, nullptr, nullptr);
  if (written <= 0) throw ComError(conversionFailure());
  out.resize(static_cast<std::size_t>(written));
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

// The member is emptied before the array is destroyed: destruction releases interface elements,
// and code run by that must not find the old pointer here.
void SafeArray::reset() {
  SAFEARRAY* a = a_;
  a_ = nullptr;
  if (a) SafeArrayDestroy(a);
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
  // release() hands the string to the VARIANT, whose VariantClear then frees it; b is left null,
  // so its destructor frees nothing.
  V_BSTR(v.get()) = b.release();
  return v;
}

Variant Variant::missing() {
  Variant v;
  V_VT(v.get()) = VT_ERROR;
  V_ERROR(v.get()) = DISP_E_PARAMNOTFOUND;
  return v;
}

}  // namespace kovax
