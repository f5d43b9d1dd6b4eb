// COM objects for tests that count their references (they never delete themselves: they
// live on the test's stack, which holds the first reference), a runnable variant that
// counts Run calls, and a class factory that hands out one such object.
#pragma once

#include "common/KovaxCom.h"

namespace kovax::test {

// Answers only for identity and reference counting; the type information and dispatch methods are
// stubs. Copying is deleted because a copy would take over a count that belongs to the holders of
// another object.
class CountedObject : public IDispatch {
 public:
  CountedObject() = default;
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;
  virtual ~CountedObject() = default;

  // Reads 1 when only the test's own reference is left, so a higher value after the code under
  // test has finished means that a holder still keeps the object.
  ULONG refs() const { return refs_; }
  // Called from Release with the count already dropped; tests use it to look at holders.
  void (*onRelease)(CountedObject* self, void* context) = nullptr;
  // Handed to onRelease unchanged; the object neither reads nor frees it.
  void* onReleaseContext = nullptr;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The result was set to null first, so a refused interface leaves no stale pointer with the
    // caller. A granted one carries its own reference, which the caller must release.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because the callback may itself add or release references; the caller still
    // gets the count that this release produced.
    ULONG left = --refs_;
    if (onRelease) onRelease(this, onReleaseContext);
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  ULONG refs_ = 1;
};

using RunBindContext = IBindCtx*;

// Both bases derive from IUnknown, so AddRef and Release are overridden here once for both. They
// forward to the one count in CountedObject, whichever interface pointer a holder uses.
class RunnableObject : public CountedObject, public IRunnableObject {
 public:
  explicit RunnableObject(HRESULT runResult = S_OK) : runResult_(runResult) {}
  int runCalls() const { return runCalls_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // A null object falls through to the base, which answers E_POINTER. IUnknown is answered there
    // as well, so it yields the same pointer from either interface, as COM identity requires.
    if (object && IsEqualIID(riid, IID_IRunnableObject)) {
      *object = static_cast<IRunnableObject*>(this);
      AddRef();
      return S_OK;
    }
    return CountedObject::QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return CountedObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return CountedObject::Release(); }
  HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Run(RunBindContext) override {
    // Counted before the result is returned, so a Run told to fail is counted too.
    ++runCalls_;
    return runResult_;
  }
  BOOL STDMETHODCALLTYPE IsRunning() override { return runCalls_ > 0; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

 private:
  HRESULT runResult_;
  int runCalls_ = 0;
};

// Creates by handing out its one product; CLASS_E_NOAGGREGATION for an outer object.
class CountedFactory : public IClassFactory {
 public:
  // Part of the factory, not allocated per call: pointers handed out are valid only while the
  // factory itself lives. Its count is separate from the factory's.
  CountedObject product;
  int createCalls = 0;

  ULONG refs() const { return refs_; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    // Counts attempts, including those refused for a null result pointer or an outer object.
    ++createCalls;
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Each success adds a reference to the same product: after two of them product.refs() is 3
    // until the callers release.
    return product.QueryInterface(riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  ULONG refs_ = 1;
};

}  // namespace kovax::test
