// The per-thread error object that a server sets with SetErrorInfo and its caller reads
// with GetErrorInfo (which hands it over and clears it).
#include <atomic>
#include <new>
#include <string>

#include "platform/ComPlatform.h"
#include "platform/PlatformCounters.h"

namespace {

// The thread's error object; released when replaced, handed over, or when the thread ends.
class ErrorInfoSlot {
 public:
  ErrorInfoSlot() = default;
  // A copy would hold the same pointer without a reference of its own and release it a second
  // time.
  ErrorInfoSlot(const ErrorInfoSlot&) = delete;
  ErrorInfoSlot& operator=(const ErrorInfoSlot&) = delete;
  ~ErrorInfoSlot() { reset(nullptr); }

  // Holds info (taking a reference of its own) and releases what it held.
  void reset(IErrorInfo* info) {
    // The new object gains its reference before the old one loses its own, so setting the object
    // already held does not destroy it. The slot is also updated before Release, which may run
    // foreign code that comes back here.
    if (info) info->AddRef();
    IErrorInfo* old = info_;
    info_ = info;
    if (old) old->Release();
  }
  // Hands the held object and its reference to the caller; the slot is empty after.
  IErrorInfo* detach() {
    IErrorInfo* info = info_;
    info_ = nullptr;
    return info;
  }

 private:
  IErrorInfo* info_ = nullptr;
};
// One per thread, so an error set on one thread is not seen by a caller on another.
thread_local ErrorInfoSlot currentErrorInfo;

// Copies by length, so an empty string gives an empty BSTR and not null.
BSTR copyOf(const std::wstring& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

// Both bases bring their own IUnknown, but the single AddRef and Release here override both, so
// one count covers the object whichever interface is held.
class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  ErrorObject() { ++kovax::platform::counters().liveErrorObjects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // IID_IUnknown is answered through IErrorInfo whichever interface was asked, which keeps the
    // object's identity pointer the same.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IErrorInfo)) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (IsEqualIID(riid, IID_ICreateErrorInfo)) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because the object, and the count with it, may be gone by the return.
    ULONG left = --references_;
    if (left == 0) {
      --kovax::platform::counters().liveErrorObjects;
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* out) override { return give(source_, out); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override { return give(description_, out); }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* out) override { return give(helpFile_, out); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
    if (!context) return E_INVALIDARG;
    *context = helpContext_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR text) override { return take(source_, text); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR text) override { return take(description_, text); }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR text) override { return take(helpFile_, text); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  static HRESULT give(const std::wstring& s, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = copyOf(s);
    // Null can only mean a failed allocation, as an empty text still yields a BSTR.
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT take(std::wstring& s, LPOLESTR text) {
    try {
      // Null text is stored as empty. An exception must not cross the COM boundary, so a failed
      // allocation becomes a result code.
      s = text ? text : L"";
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // Starts at 1, the creator's reference, so CreateErrorInfo hands the object out without an
  // AddRef.
  std::atomic<ULONG> references_{1};
  GUID guid_{};
  std::wstring source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

}  // namespace

KOVAX_COM_API HRESULT WINAPI CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = static_cast<ICreateErrorInfo*>(new (std::nothrow) ErrorObject());
  // A failed allocation gives null, which the cast to the second base keeps null.
  return *info ? S_OK : E_OUTOFMEMORY;
}

KOVAX_COM_API HRESULT WINAPI SetErrorInfo(ULONG, IErrorInfo* info) {
  // The caller keeps its own reference and still has to release it.
  currentErrorInfo.reset(info);
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI GetErrorInfo(ULONG, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = currentErrorInfo.detach();
  // S_FALSE passes SUCCEEDED, so callers must check for S_OK or a null pointer before using the
  // object.
  return *info ? S_OK : S_FALSE;
}
