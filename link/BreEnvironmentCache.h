// Turns a property-package name and a host component list into an engine calculator,
// making each environment and component set once per link.
#pragma once

#include <cstdint>

#include "common/ComPtr.h"
#include "interfaces/BreInterfaces.h"
#include "interfaces/PluginMessages.h"
#include "link/BreLink.h"
#include "link/BreLinkState.h"

namespace kovax {

// A host's package name as the engine knows it: at most 8 characters, cut at the first blank.
struct PackageName {
  char text[9];  // zero-padded after the name
};
PackageName PackageNameOf(const char* name8);

// A calculator of exactly those components (one reference for the caller), or empty when
// a component has no engine counterpart. Sets status to 0. COM errors while a component
// set is made reach the caller as ComError.
ComPtr<bre::IPhysProp> GetPhysPropPtr(const char* name, int32_t count, const int32_t* hostIndices, int32_t* status);
// The same for a host's package name, the form every calculation has: records are compared
// with it by their first nine bytes (both are zero-padded), without measuring text.
ComPtr<bre::IPhysProp> GetPhysPropPtr(const PackageName& name, int32_t count, const int32_t* hostIndices,
                                      int32_t* status);
// The host's eight characters of a package name, as a property request hands them over.
struct HostPackageName {
  const char* chars;
};
// The same for a request, looked up by its package name; the lookup is kept as the link's last.
ComPtr<bre::IPhysProp> LookUpPhysPropPtr(const HostPackageName& name, int32_t count, const int32_t* hostIndices,
                                         int32_t* status);
// The same without a reference for the caller: the calculator as the link's component set
// holds it, or null. Sets are neither changed nor removed while the link lives, so it stays
// valid for as long as nothing stops the link.
bre::IPhysProp* LookUpPhysProp(HostPackageName name, int32_t count, const int32_t* hostIndices, int32_t* status);
// The calculator for a request served by `link`, the current one, without a reference for
// the caller (see LookUpPhysProp): for a request that stops no link before it is done with
// it. A request that asks again what the link's last lookup asked (the same eight
// characters, the same list) gets the same calculator without a walk through the records,
// and its status is left as it is (the request set it to 0); any other is looked up by its
// package name. Inline: every request asks.
inline bre::IPhysProp* FindPhysProp(const BreLink& link, HostPackageName name, int32_t count,
                                    const int32_t* hostIndices, int32_t* status) {
  if (bre::IPhysProp* same = link.lastLookup.Find(name.chars, count, hostIndices)) return same;
  return LookUpPhysProp(name, count, hostIndices, status);
}
// The same with a reference for the caller, and status set to 0 either way; without the
// link, it is asked for first.
inline ComPtr<bre::IPhysProp> GetPhysPropPtr(const BreLink& link, const HostPackageName& name, int32_t count,
                                             const int32_t* hostIndices, int32_t* status) {
  *status = 0;
  return ComPtr<bre::IPhysProp>::share(FindPhysProp(link, name, count, hostIndices, status));
}
inline ComPtr<bre::IPhysProp> GetPhysPropPtr(const HostPackageName& name, int32_t count, const int32_t* hostIndices,
                                             int32_t* status) {
  const BreLink* link = breLinkState().breLink.get();
  return link ? GetPhysPropPtr(*link, name, count, hostIndices, status)
              : LookUpPhysPropPtr(name, count, hostIndices, status);
}
BreEnvironment* FindEnvironment(const char* name);
BreEnvironment* FindEnvironment(const PackageName& name);
HRESULT CheckComponentsFound(int32_t count, const int32_t* hostIndices);

}  // namespace kovax
