// Makes an engine object the way every engine class is made: CoCreateInstance for
// IUnknown (no outer object, context 0x17), OleRun, then QueryInterface for the interface.
#pragma once

#include "common/ComCall.h"
#include "common/ComPtr.h"

namespace kovax {

// The three steps in order; answers the first failing step's HRESULT, E_POINTER for a step
// that succeeded without an object. *object is set only when all three succeed.
HRESULT TryCreateBreObject(const CLSID& clsid, const IID& iid, void** object);

// An object that lacks the interface (E_NOINTERFACE at any step) leaves the holder empty
// without an error: the first operation on it then raises E_POINTER. Any other failing
// step is raised as a ComError at once.
template <class T>
ComPtr<T> CreateBreObject(const CLSID& clsid) {
  ComPtr<T> object;
  const HRESULT hr = TryCreateBreObject(clsid, iidOf<T>(), object.putVoid());
  if (hr != E_NOINTERFACE) checkHr(hr, nullptr, &iidOf<T>());
  return object;
}

}  // namespace kovax
