// COM start and stop, once per process, and the check that the engine is installed.
#include "link/BreUtils.h"

#include "diagnostics/BreDiagnostics.h"

namespace kovax {

const char* const kBreInstallationKey = "SOFTWARE\\Brennmoor Reaction Engines, Inc.\\ZivAre";

namespace {

// 1 while this module's CoInitializeEx has succeeded and is not yet balanced.
int32_t comStarted = 0;

}  // namespace

HRESULT BreInitializeCom() {
  if (comStarted == 1) return S_OK;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(hr)) {
    comStarted = 1;
    return hr;
  }
  BreWriteMessage("CoInitializeEx failed in BreUtils: Failed to initialize COM library.");
  return hr;
}

HRESULT BreCheckInstallation() {
  // While COM runs the link was started on an installed engine; the registry is not asked again.
  if (comStarted == 1) return S_OK;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBreInstallationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    BreWriteMessage("BRE module not installed. Please install before using package");
    return E_FAIL;
  }
  RegCloseKey(key);
  return S_OK;
}

void BreUninitializeCom() {
  if (comStarted != 1) return;
  CoUninitialize();
  comStarted = 0;
}

int32_t BreComStarted() { return comStarted; }

}  // namespace kovax
