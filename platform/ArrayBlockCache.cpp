/*
 * Holds the shared slots of the block cache and settles on first use whether blocks are kept.
 */
#include "platform/ArrayBlockCache.h"

#include <cstdlib>

namespace kovax::platform {

std::atomic<void*> keptArrayBlocks[kArrayBlockClasses][kArrayBlocksPerClass];
std::atomic<int> arrayBlockKeeping{0};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVAX_OLE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KOVAX_OLE_ASAN 1
#endif

int decideArrayBlockKeeping() {
#if defined(KOVAX_OLE_ASAN)
  const int state = 2;
#else
  const int state = std::getenv("KOVAX_OLE_NOCACHE") == nullptr ? 1 : 2;
#endif
  // Threads that race here reach the same state, so a relaxed store is enough.
  arrayBlockKeeping.store(state, std::memory_order_relaxed);
  return state;
}

}  // namespace kovax::platform
