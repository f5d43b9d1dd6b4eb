// Counters the platform keeps so that tests can prove every array, string and error
// object is released and every apartment left.
#pragma once

#include <atomic>

namespace kovax::platform {

struct Counters {
  // Arrays alive are those made and not destroyed: two counts, one locked addition for each
  // array made and one for each destroyed.
  std::atomic<long> destroyedSafeArrays{0};
  std::atomic<long> lockedSafeArrays{0};
  std::atomic<long> liveBstrs{0};
  std::atomic<long> liveErrorObjects{0};
  std::atomic<long> coInitializeCalls{0};
  std::atomic<long> coUninitializeCalls{0};
  std::atomic<long> apartmentThreads{0};
  std::atomic<long> registeredClasses{0};
  std::atomic<long> createdSafeArrays{0};
};

// Constant-initialised, with nothing to run on load or unload; read inline and reached
// directly (the layer's own, not an exported name), as the arrays of every request count
// themselves here.
extern __attribute__((visibility("hidden"))) Counters platformCounters;
inline Counters& counters() { return platformCounters; }

}  // namespace kovax::platform
