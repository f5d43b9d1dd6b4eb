// The interface identifiers of the system interfaces, with their Windows values.
#include "platform/ComPlatform.h"
#include "platform/PlatformCounters.h"

#define KOVAX_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  extern "C" __attribute__((visibility("default"))) const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

KOVAX_DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
KOVAX_DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
KOVAX_DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
KOVAX_DEFINE_GUID(IID_IRunnableObject, 0x00000126, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
KOVAX_DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
KOVAX_DEFINE_GUID(IID_IErrorInfo, 0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
KOVAX_DEFINE_GUID(IID_ICreateErrorInfo, 0x22F03340, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);

namespace kovax::platform {
Counters platformCounters;
}  // namespace kovax::platform

KOVAX_COM_API KovaxComCounters KovaxCom_Counters() {
  auto& c = kovax::platform::counters();
  // Destroyed first: an array made meanwhile by another thread is counted alive, never one
  // destroyed before it was counted made.
  const long destroyed = c.destroyedSafeArrays.load();
  const long created = c.createdSafeArrays.load();
  return KovaxComCounters{created - destroyed,       c.lockedSafeArrays.load(),  c.liveBstrs.load(),
                          c.liveErrorObjects.load(), c.coInitializeCalls.load(), c.coUninitializeCalls.load(),
                          c.apartmentThreads.load(), c.registeredClasses.load(), created};
}
