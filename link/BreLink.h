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
};

}  // namespace kovax
