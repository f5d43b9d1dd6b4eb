/*
 * Creates an engine object through a temporary IUnknown reference that is released on every
 * return, leaving the caller to own just the reference QueryInterface added.
 */
#include "link/BreObjectCreation.h"

namespace kovax {

namespace {
// The flags add up as 0x1 + 0x2 + 0x4 + 0x10.
constexpr DWORD kAnyServerContext = 0x17;  // in-process server and handler, local and remote server
}  // namespace

HRESULT TryCreateBreObject(const CLSID& clsid, const IID& iid, void** object) {
  *object = nullptr;
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, kAnyServerContext, IID_IUnknown, unknown.putVoid());
  if (FAILED(hr)) return hr;
  if (!unknown) return E_POINTER;
  hr = OleRun(unknown.get());
  if (FAILED(hr)) return hr;
  // Held locally so that a failing query cannot disturb the caller's null pointer.
  void* answer = nullptr;
  hr = unknown->QueryInterface(iid, &answer);
  if (FAILED(hr)) return hr;
  if (!answer) return E_POINTER;
  *object = answer;
  return S_OK;
}

}  // namespace kovax
