// The component map between the host's component numbers and the engine's component
// database for one host component list, with the environment records built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/ComPtr.h"
#include "interfaces/BreInterfaces.h"

namespace kovax {

struct BreEnvironment;

// An engine calculator holding exactly `hostIndices`, in that order.
struct BreComponentSet {
  int32_t count = 0;
  std::vector<int32_t> hostIndices;  // 1-based host component numbers; the set's own copy
  BreEnvironment* owner = nullptr;
  ComPtr<bre::IPhysProp> physProp;
  std::unique_ptr<BreComponentSet> next;

  BreComponentSet() = default;
  BreComponentSet(const BreComponentSet&) = delete;
  BreComponentSet& operator=(const BreComponentSet&) = delete;
  ~BreComponentSet();  // the indices, then the calculator; `next` is unlinked by the owner
};

// One record per property-package name a calculation asked for.
struct BreEnvironment {
  char name[32] = {};          // zero-terminated
  int32_t componentCount = 0;  // the link's n when the record was made
  std::unique_ptr<BreEnvironment> next;
  ComPtr<bre::IBreEnvironment> environment;
  std::unique_ptr<BreComponentSet> componentSets;  // newest first
  BreComponentSet* fullSet = nullptr;              // all available components; the oldest set

  BreEnvironment() = default;
  BreEnvironment(const BreEnvironment&) = delete;
  BreEnvironment& operator=(const BreEnvironment&) = delete;
  ~BreEnvironment();  // every set from the head to the end, then the environment
};

// The calculator the last calculator request was answered with, with what it asked: the
// host's eight characters of package name and its component list. Records and sets are
// neither changed nor removed while the link lives, and a component found stays found, so a
// request that asks the same again would be answered from the same set: it gets its
// calculator without a walk. Kept in the link, it goes with the link (a changed component
// list, a stop).
struct BreLastLookup {
  static constexpr std::size_t kHostNameBytes = 8;

  char hostName[kHostNameBytes] = {};
  int32_t count = -1;                    // no request asks for fewer than 0: none is the same until one was answered
  int32_t pureHostNumber = 0;            // the one component of a one-component request
  const int32_t* hostIndices = nullptr;  // the list asked for: the set's own, or pureHostNumber for one component
  bre::IPhysProp* physProp = nullptr;    // held by the set

  BreLastLookup() = default;
  BreLastLookup(const BreLastLookup&) = delete;  // hostIndices may point into it
  BreLastLookup& operator=(const BreLastLookup&) = delete;

  // The calculator of the last answer when this request is the same, else null.
  bre::IPhysProp* Find(const char* name8, int32_t requestCount, const int32_t* requestIndices) const {
    if (requestCount != count || std::memcmp(hostName, name8, kHostNameBytes) != 0) return nullptr;
    const std::size_t bytes = sizeof(int32_t) * static_cast<std::size_t>(count);
    if (count > 0 && std::memcmp(hostIndices, requestIndices, bytes) != 0) return nullptr;
    return physProp;
  }
  // A set without a calculator is not remembered: a request for it is looked up again.
  void Remember(const char* name8, int32_t requestCount, const int32_t* requestIndices, const BreComponentSet& answer) {
    if (!answer.physProp) return;
    std::memcpy(hostName, name8, kHostNameBytes);
    count = requestCount;
    // One component is answered by the full set, whose list is not the request's.
    pureHostNumber = requestCount == 1 ? requestIndices[0] : 0;
    hostIndices = requestCount == 1 ? &pureHostNumber : answer.hostIndices.data();
    physProp = answer.physProp.get();
  }
};

// A plain class: no base, nothing virtual. Fields are read by the calculations.
class BreLink {
 public:
  // Looks every entry up in the engine's component database (taken from the link's
  // workspace). Raises a ComError when the workspace is empty (E_POINTER) or the
  // database cannot be had; a component the engine lacks is only noted.
  BreLink(int32_t n, const char* table);
  BreLink(const BreLink&) = delete;
  BreLink& operator=(const BreLink&) = delete;
  ~BreLink();

  // Same count and the same 16 count bytes; defined here so that the unchanged-list path
  // of the link start is one integer compare and one memcmp.
  bool IsSameComponentList(int32_t count, const char* table) const {
    if (count != componentCount) return false;
    return count == 0 || std::memcmp(table, casTable.data(), static_cast<std::size_t>(count) * kCasEntryBytes) == 0;
  }
  int32_t ComponentCount() const { return componentCount; }
  bool IsAvailable(int32_t hostNumber) const { return available[static_cast<std::size_t>(hostNumber - 1)] != 0; }
  BreEnvironment* FirstEnvironment() const { return environments.get(); }
  // The engine component number of one 16-character entry, or -1.
  static int32_t ParseCasNumber(const char* entry);

  static constexpr std::size_t kCasEntryBytes = 16;

  int32_t componentCount = 0;
  std::vector<int32_t> breIds;
  std::vector<char> casTable;  // 16 n bytes as given
  std::vector<uint8_t> available;
  int32_t availableCount = 0;
  std::vector<int32_t> hostIndexOfBre;  // exactly availableCount entries
  std::vector<int32_t> breIndexOfHost;
  std::vector<ComPtr<bre::IBreComponent>> breComponents;  // n slots, 0..m-1 set
  std::unique_ptr<BreEnvironment> environments;           // newest first
  BreLastLookup lastLookup;
};

}  // namespace kovax
