// Apartments per thread, the class table, object creation.
#include <mutex>
#include <new>
#include <vector>

#include "platform/ComPlatform.h"
#include "platform/PlatformCounters.h"

namespace {

// model is at least 0 exactly while depth is above 0; CoInitializeEx and CoUninitialize change
// them together.
struct Apartment {
  int model = -1;  // -1 none, else COINIT_MULTITHREADED or COINIT_APARTMENTTHREADED
  int depth = 0;   // successful CoInitializeEx calls not yet balanced
};
// Each thread touches only its own, so no lock is needed.
thread_local Apartment currentApartment;

// The entry owns one reference to factory, released when it is revoked.
struct ClassEntry {
  CLSID clsid;
  IUnknown* factory;
  DWORD cookie;
};

// lock guards the three other fields.
struct ClassTable {
  std::mutex lock;
  std::vector<ClassEntry> entries;
  DWORD nextCookie = 1;
  long multithreadedThreads = 0;
};

// Built on first use, so a registration from another module's static initialiser already finds it
// ready.
ClassTable& classTable() {
  static ClassTable table;
  return table;
}

bool callerMayCreate() {
  if (currentApartment.model >= 0) return true;
  // A thread outside any apartment belongs to the process's multithreaded one, if any.
  std::lock_guard<std::mutex> guard(classTable().lock);
  return classTable().multithreadedThreads > 0;
}

}  // namespace

KOVAX_COM_API HRESULT WINAPI CoInitializeEx(LPVOID, DWORD model) {
  int wanted = (model & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  Apartment& a = currentApartment;
  // Refused before anything is counted: such a call must not be balanced by a CoUninitialize.
  if (a.model >= 0 && a.model != wanted) return RPC_E_CHANGED_MODE;
  auto& c = kovax::platform::counters();
  ++c.coInitializeCalls;
  // The first call finds depth 0 and goes on to enter the apartment; a second finds 1, leaves 2
  // and answers S_FALSE.
  if (a.depth++ > 0) return S_FALSE;
  a.model = wanted;
  ++c.apartmentThreads;
  if (wanted == COINIT_MULTITHREADED) {
    std::lock_guard<std::mutex> guard(classTable().lock);
    ++classTable().multithreadedThreads;
  }
  return S_OK;
}

KOVAX_COM_API void WINAPI CoUninitialize() {
  Apartment& a = currentApartment;
  if (a.depth == 0) return;
  auto& c = kovax::platform::counters();
  ++c.coUninitializeCalls;
  if (--a.depth > 0) return;
  // The count falls only when the thread really leaves, matching the single increment on entry.
  if (a.model == COINIT_MULTITHREADED) {
    std::lock_guard<std::mutex> guard(classTable().lock);
    --classTable().multithreadedThreads;
  }
  a.model = -1;
  --c.apartmentThreads;
}

KOVAX_COM_API HRESULT WINAPI CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  ClassTable& t = classTable();
  std::lock_guard<std::mutex> guard(t.lock);
  try {
    // The only step that can throw comes first, so a failure uses up no cookie and leaves no
    // reference behind.
    t.entries.push_back(ClassEntry{clsid, factory, t.nextCookie});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The table holds its reference only once the entry is in.
  factory->AddRef();
  *cookie = t.nextCookie++;
  ++kovax::platform::counters().registeredClasses;
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    ClassTable& t = classTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto it = t.entries.begin(); it != t.entries.end(); ++it)
      if (it->cookie == cookie) {
        factory = it->factory;
        t.entries.erase(it);
        break;
      }
  }
  if (!factory) return E_INVALIDARG;
  --kovax::platform::counters().registeredClasses;
  // Outside the lock, since the last Release may run a destructor that calls back into this table,
  // and std::mutex is not recursive.
  factory->Release();
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!callerMayCreate()) return CO_E_NOTINITIALIZED;
  IUnknown* factoryUnknown = nullptr;
  {
    ClassTable& t = classTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // The newest registration of a class wins.
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it)
      if (IsEqualCLSID(it->clsid, clsid)) {
        factoryUnknown = it->factory;
        // Taken under the lock, so that a CoRevokeClassObject on another thread cannot destroy the
        // factory before it is used.
        factoryUnknown->AddRef();
        break;
      }
  }
  if (!factoryUnknown) return REGDB_E_CLASSNOTREG;
  IClassFactory* factory = nullptr;
  HRESULT hr = factoryUnknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // The IClassFactory pointer has its own reference by now, so this one can go whether or not the
  // query succeeded.
  factoryUnknown->Release();
  if (FAILED(hr)) return hr;
  // Runs without the lock, so a constructor may create or register other classes.
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  return hr;
}

// An object that can be run is run; any other in-process object is running already.
KOVAX_COM_API HRESULT WINAPI OleRun(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
    return S_OK;
  HRESULT hr = runnable->Run(nullptr);
  runnable->Release();
  return hr;
}
