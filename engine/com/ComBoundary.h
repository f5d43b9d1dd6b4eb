// The one shape of every COM method of the engine: floating-point guard, the control
// API's count and injections, a try body, and one handler that turns whatever was thrown
// into an HRESULT with an error description. Nothing leaves a COM method as an exception.
#pragma once

#include <string>

#include "common/FpGuard.h"
#include "engine/com/Control.h"
#include "engine/com/EngineErrors.h"

namespace zivare::com {

// Sets the error description "<source>.<operation>: <what>" (IErrorInfo) that the caller
// reads with GetErrorInfo, and answers hr.
HRESULT reportFailure(HRESULT hr, const char* source, Operation op, const char* what, const IID& iid) noexcept;

// Rethrows the exception in flight and maps it: EngineError -> its HRESULT, ThermoError ->
// E_INVALIDARG or an engine code, std::bad_alloc -> E_OUTOFMEMORY, anything else -> E_FAIL.
HRESULT failWithCurrentException(Operation op, const char* source, const IID& iid) noexcept;

template <class Body>
HRESULT guarded(Operation op, const char* source, const IID& iid, Body&& body) noexcept {
  kovax::FpGuard fp;
  try {
    control::enter(op);
    body();
    return S_OK;
  } catch (...) {
    return failWithCurrentException(op, source, iid);
  }
}

// An out pointer the caller must give.
template <class T>
void requireOut(T* out, const char* what) {
  if (!out) throw EngineError(E_POINTER, std::string("no address was given for ") + what);
}

}  // namespace zivare::com
