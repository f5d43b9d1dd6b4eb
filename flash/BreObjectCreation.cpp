#include "flash/BreObjectCreation.h"

namespace kovax {

namespace {
constexpr DWORD kAnyServerContext = 0x17;  // in-process server and handler, local and remote server

// True when the step may go on; E_NOINTERFACE stops creation quietly.
bool stepSucceeded(HRESULT hr, IUnknown* object, const IID* iid) {
  if (hr == E_NOINTERFACE) return false;
  checkHr(hr, object, iid);
  return true;
}
}  // namespace

void CreateBreObjectInto(const CLSID& clsid, const IID& iid, void** object) {
  *object = nullptr;
  ComPtr<IUnknown> unknown;
  if (!stepSucceeded(CoCreateInstance(clsid, nullptr, kAnyServerContext, IID_IUnknown, unknown.putVoid()), nullptr,
                     &IID_IUnknown)) {
    return;
  }
  if (!stepSucceeded(OleRun(unknown.get()), unknown.get(), &IID_IUnknown)) return;
  stepSucceeded(unknown->QueryInterface(iid, object), unknown.get(), &IID_IUnknown);
}

}  // namespace kovax
