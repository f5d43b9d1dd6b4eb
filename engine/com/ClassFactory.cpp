/*
 * Supplies COM class factories for the three creatable classes and counts them as live objects of
 * their own class. A class ID selects an operation, a source name and a maker function, which the
 * factory keeps for its lifetime. CreateInstance runs that maker inside guarded, so a creation is
 * counted, can be made to fail by the control API, and reports failures with an error description.
 */
#include "engine/com/ClassFactory.h"

#include <atomic>

#include "engine/com/Application.h"
#include "engine/com/Flash.h"
#include "engine/com/Stream.h"

namespace zivare::com {
namespace {

// Makes the object and hands out the interface asked for, uncounted (the client's own
// QueryInterface calls are what the control API counts); the creation reference is dropped.
template <class Impl>
HRESULT makeObject(REFIID riid, void** object) {
  // create starts the count at one and findInterface adds one on success. When made goes out of
  // scope the client holds the single reference left; if the interface was refused, the count
  // reaches zero and the object is deleted.
  kovax::ComPtr<Impl> made = Impl::create();
  return made->findInterface(riid, object);
}

class ClassFactory final : public IClassFactory {
 public:
  using Maker = HRESULT (*)(REFIID, void**);
  ClassFactory(Operation creation, const char* source, Maker maker)
      : creation_(creation), source_(source), maker_(maker) {
    control::objectCreated(ObjectClass::ClassFactory);
  }
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;
  ~ClassFactory() { control::objectDestroyed(ObjectClass::ClassFactory); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the members no longer exist after delete this.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object) *object = nullptr;
    if (!object) return E_POINTER;
    if (outer) return CLASS_E_NOAGGREGATION;
    return guarded(creation_, source_, IID_IClassFactory, [&] {
      const HRESULT hr = maker_(riid, object);
      // Throwing, rather than returning hr, lets guarded attach the description to it.
      if (FAILED(hr)) throw EngineError(hr, "the class does not have the interface asked for");
    });
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ++control::serverLocks;
    else
      --control::serverLocks;
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{1};
  Operation creation_;
  const char* source_;
  Maker maker_;
};

}  // namespace

// For an unknown class f stays null and the answer is an empty pointer.
kovax::ComPtr<IClassFactory> classFactoryFor(REFCLSID clsid) {
  IClassFactory* f = nullptr;
  if (IsEqualCLSID(clsid, bre::CLSID_BreApplication))
    f = new ClassFactory(Operation::CreateApplication, "ZivAre.Application", &makeObject<Application>);
  else if (IsEqualCLSID(clsid, bre::CLSID_BreStream))
    f = new ClassFactory(Operation::CreateStream, "ZivAre.Stream", &makeObject<Stream>);
  else if (IsEqualCLSID(clsid, bre::CLSID_BreFlash))
    f = new ClassFactory(Operation::CreateFlash, "ZivAre.Flash", &makeObject<Flash>);
  return kovax::ComPtr<IClassFactory>::attach(f);
}

}  // namespace zivare::com
