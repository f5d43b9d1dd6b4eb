// Starting the engine natively: what an installer and the server's start would do. The
// class factories go into the COM layer's class table; the installation key into its
// registry.
#include <atomic>

#include "common/KovaxCom.h"
#include "engine/com/ClassFactory.h"
#include "engine/com/InstallationKey.h"
#include "engine/com/ZivAreControl.h"
#include "interfaces/BreInterfaces.h"

namespace {

const CLSID* const kClasses[] = {&kovax::bre::CLSID_BreApplication, &kovax::bre::CLSID_BreStream,
                                 &kovax::bre::CLSID_BreFlash};
DWORD cookies[3] = {0, 0, 0};
std::atomic<bool> registered{false};

}  // namespace

KOVAX_EXTERN_C int32_t ZivAreRegisterServer() {
  if (registered.exchange(true)) return S_FALSE;
  for (int i = 0; i < 3; ++i) {
    HRESULT hr = E_OUTOFMEMORY;
    try {
      kovax::ComPtr<IClassFactory> factory = zivare::com::classFactoryFor(*kClasses[i]);
      hr = CoRegisterClassObject(*kClasses[i], factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[i]);
    } catch (...) {
      // hr stays E_OUTOFMEMORY: making the factory is the only thing that can throw.
    }
    if (FAILED(hr)) {
      for (int j = 0; j < i; ++j) CoRevokeClassObject(cookies[j]);
      registered = false;
      return hr;
    }
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, zivare::com::kInstallationKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) == ERROR_SUCCESS)
    RegCloseKey(key);
  return S_OK;
}

KOVAX_EXTERN_C int32_t ZivAreUnregisterServer() {
  if (!registered.exchange(false)) return S_FALSE;
  for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, zivare::com::kInstallationKey);
  return S_OK;
}
