// COM failures as exceptions: a failing HRESULT of an engine operation, or an operation
// on an empty reference (E_POINTER), carrying the object and the interface's IID.
#pragma once

#include <exception>
#include <string>

#include "common/KovaxCom.h"

namespace kovax {

class ComError : public std::exception {
 public:
  explicit ComError(HRESULT hr, IUnknown* object = nullptr, const IID* iid = nullptr)
      : hr_(hr), object_(object), iid_(iid ? *iid : IID{}) {}
  HRESULT hr() const { return hr_; }
  IUnknown* object() const { return object_; }  // not owned; for diagnostics only
  const IID& iid() const { return iid_; }
  const char* what() const noexcept override { return "COM error"; }

 private:
  HRESULT hr_;
  IUnknown* object_;
  IID iid_;
};

// Raises a failing HRESULT as a ComError; a success passes.
inline void checkHr(HRESULT hr, IUnknown* object = nullptr, const IID* iid = nullptr) {
  if (FAILED(hr)) throw ComError(hr, object, iid);
}

// The text written after a routine's own text when a COM error ends it: the system's
// message for the HRESULT without its trailing CR LF; where the system has none,
// "IDispatch error #N" for 0x80040201..0x8004FFFF, else "Unknown error 0x...".
std::string comErrorDescription(HRESULT hr);

}  // namespace kovax
