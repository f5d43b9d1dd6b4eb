// The common base of the engine's COM objects: reference counting, the live-object count
// of the class, IDispatch answering E_NOTIMPL (the engine is called through its vtables),
// and a private interface ID per class through which the engine finds its own
// implementation behind an interface pointer a client hands back.
#pragma once

#include <atomic>

#include "common/ComPtr.h"
#include "engine/com/Control.h"
#include "engine/com/EngineErrors.h"
#include "interfaces/BreInterfaces.h"

// Every unused vtable slot of an interface answers E_NOTIMPL.
#define ZIVARE_UNUSED_SLOT(n) \
  HRESULT STDMETHODCALLTYPE Unused##n() override { return E_NOTIMPL; }

namespace zivare::com {

template <class Derived, class Interface, ObjectClass kClass>
class ComObject : public Interface {
 public:
  ComObject() { control::objectCreated(kClass); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { control::objectDestroyed(kClass); }

  // A new object with the one reference its creator owns.
  template <class... Args>
  static kovax::ComPtr<Derived> create(Args&&... args) {
    return kovax::ComPtr<Derived>::attach(new Derived(std::forward<Args>(args)...));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return static_cast<Derived*>(this)->findInterface(riid, object);
  }
  // Hands out the interface asked for, uncounted and with no injection: what QueryInterface
  // answers and what the class factory hands out at creation. A class with more interfaces
  // hides this with its own, which falls back on this one.
  HRESULT findInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, kovax::iidOf<Interface>()))
      *object = static_cast<Interface*>(this);
    else if (IsEqualIID(riid, Derived::kImplementationIid))
      *object = static_cast<Derived*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  std::atomic<ULONG> references_{1};
};

// The engine's own object behind an interface pointer, or a failure naming what was expected.
template <class Impl>
kovax::ComPtr<Impl> implementationOf(IUnknown* object, const char* what) {
  if (!object) throw EngineError(E_POINTER, std::string("no ") + what + " was given");
  kovax::ComPtr<Impl> impl;
  if (FAILED(object->QueryInterface(Impl::kImplementationIid, impl.putVoid())) || !impl)
    throw EngineError(kForeignObject, std::string("the ") + what + " was not made by this engine");
  return impl;
}

}  // namespace zivare::com
