// The engine as an in-process COM server on Windows: class objects on request, unloading
// when nothing is alive, and self-registration for regsvr32 (class keys with
// InprocServer32 and ThreadingModel=Both, and the installation key).
#include <olectl.h>

#include <string>

#include "common/KovaxCom.h"
#include "engine/com/ClassFactory.h"
#include "engine/com/Control.h"
#include "engine/com/InstallationKey.h"
#include "interfaces/BreInterfaces.h"

namespace {

HMODULE thisModule = nullptr;

struct ServerClass {
  const CLSID* clsid;
  const wchar_t* name;
};
// Registering and unregistering both walk this table, but DllGetClassObject asks classFactoryFor,
// so a class added here must be known there too.
const ServerClass kClasses[] = {{&kovax::bre::CLSID_BreApplication, L"ZivAre Application"},
                                {&kovax::bre::CLSID_BreStream, L"ZivAre Stream"},
                                {&kovax::bre::CLSID_BreFlash, L"ZivAre Flash"}};

// The GUID text is 38 characters with its braces, plus a terminator, so 64 is ample.
std::wstring classKey(const CLSID& clsid) {
  wchar_t text[64] = {0};
  StringFromGUID2(clsid, text, 64);
  return std::wstring(L"CLSID\\") + text;
}

// The registry wants the size in bytes with the terminator: "Both" is (4 + 1) * 2 = 10.
bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A null valueName writes the key's default value. Either text may be null and is then skipped;
// once opened, the key is closed whether or not the writes succeed.
bool writeKey(HKEY root, const std::wstring& path, const wchar_t* valueName, const std::wstring* value,
              const std::wstring* threadingModel) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  if (value) ok = setText(key, valueName, *value);
  if (ok && threadingModel) ok = setText(key, L"ThreadingModel", *threadingModel);
  RegCloseKey(key);
  return ok;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // DllRegisterServer needs this handle to find the DLL's own path; with a null handle
    // GetModuleFileNameW would name the host program instead.
    thisModule = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  try {
    kovax::ComPtr<IClassFactory> factory = zivare::com::classFactoryFor(clsid);
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    // QueryInterface adds the caller's reference; the local one is dropped on return, so a refused
    // riid leaves no reference behind from here.
    return factory->QueryInterface(riid, object);
  } catch (...) {
    return E_OUTOFMEMORY;  // making the factory is the only thing that can throw
  }
}

STDAPI DllCanUnloadNow() {
  // Locks count separately from objects, so a client can keep the server loaded while it holds
  // none.
  return zivare::com::control::liveTotal() == 0 && zivare::com::control::serverLocks.load() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = {0};
  if (GetModuleFileNameW(thisModule, path, MAX_PATH) == 0) return SELFREG_E_CLASS;
  try {
    const std::wstring modulePath = path, both = L"Both";
    for (const ServerClass& c : kClasses) {
      const std::wstring key = classKey(*c.clsid);
      const std::wstring name = c.name;
      // The class key's default value is the display name; the subkey's is the DLL path, with
      // ThreadingModel beside it.
      if (!writeKey(HKEY_CLASSES_ROOT, key, nullptr, &name, nullptr) ||
          !writeKey(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, &modulePath, &both))
        return SELFREG_E_CLASS;
    }
  } catch (...) {
    return SELFREG_E_CLASS;  // out of memory building the key texts
  }
  HKEY key = nullptr;
  // Opens the key if it already exists, so registering again succeeds.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, zivare::com::kInstallationKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  RegCloseKey(key);
  return S_OK;
}

STDAPI DllUnregisterServer() {
  try {
    for (const ServerClass& c : kClasses) {
      const std::wstring key = classKey(*c.clsid);
      // The subkey goes first because RegDeleteKeyW refuses a key that still has subkeys. Results
      // are ignored, so keys already gone do not make unregistering fail.
      RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str());
      RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    }
  } catch (...) {
    return SELFREG_E_CLASS;  // out of memory building the key texts
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, zivare::com::kInstallationKey);
  return S_OK;
}
