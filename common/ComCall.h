// Calls an operation through a holder: an empty holder is the COM error E_POINTER, a
// failing HRESULT a COM error carrying the object and the interface's IID.
#pragma once

#include <utility>

#include "common/ComError.h"
#include "common/ComPtr.h"

namespace kovax {

// The IID of an interface type; each interface header specialises it.
template <class T>
const IID& iidOf();

template <>
inline const IID& iidOf<IUnknown>() {
  return IID_IUnknown;
}
template <>
inline const IID& iidOf<IDispatch>() {
  return IID_IDispatch;
}

template <class T, class Method, class... Args>
void comCall(const ComPtr<T>& object, Method method, Args&&... args) {
  if (!object) throw ComError(E_POINTER, nullptr, &iidOf<T>());
  checkHr((object.get()->*method)(std::forward<Args>(args)...), object.get(), &iidOf<T>());
}

// Asks an object for another of its interfaces.
template <class To, class From>
ComPtr<To> queryInterface(const ComPtr<From>& object) {
  if (!object) throw ComError(E_POINTER, nullptr, &iidOf<From>());
  ComPtr<To> result;
  checkHr(object->QueryInterface(iidOf<To>(), result.putVoid()), object.get(), &iidOf<From>());
  return result;
}

}  // namespace kovax
