// Makes an engine object the way every engine class is made: CoCreateInstance for
// IUnknown (no outer object, context 0x17), OleRun, then QueryInterface for T.
#pragma once

#include "common/ComCall.h"
#include "common/ComPtr.h"

namespace kovax {

// An object that lacks the interface (E_NOINTERFACE at any step) leaves the holder empty
// without an error: the first operation on it then raises E_POINTER. Any other failing
// step is raised as a ComError at once.
void CreateBreObjectInto(const CLSID& clsid, const IID& iid, void** object);

template <class T>
ComPtr<T> CreateBreObject(const CLSID& clsid) {
  ComPtr<T> object;
  CreateBreObjectInto(clsid, iidOf<T>(), object.putVoid());
  return object;
}

}  // namespace kovax
