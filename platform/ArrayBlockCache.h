// Blocks of destroyed arrays kept for the next arrays of their size. The composition of a
// property request, the feed of a flash and the phase compositions the engine hands back
// are small arrays made and destroyed on every call; a kept block spares the heap an
// allocation and a release per array. Two blocks per size class of 64 bytes, up to 1 KiB;
// larger blocks go back to the heap at once. Lock-free: one exchange takes a block, one or
// two keep one. Inline: it sits on the path of every request.
//
// Off under AddressSanitizer, where a kept block would hide a use after destruction, and
// when KOVAX_OLE_NOCACHE is set in the environment (read once), so that the allocator sees
// every array.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace kovax::platform {

inline constexpr std::size_t kArrayBlockClassBytes = 64;
inline constexpr std::size_t kArrayBlockClasses = 16;  // blocks up to 1 KiB
inline constexpr int kArrayBlocksPerClass = 2;

// Constant-initialised (null, undecided): nothing runs when the library is loaded. The
// layer's own, declared so: reached directly, not through the table of exported names.
extern __attribute__((visibility("hidden"))) std::atomic<void*> keptArrayBlocks[kArrayBlockClasses][kArrayBlocksPerClass];
extern __attribute__((visibility("hidden"))) std::atomic<int> arrayBlockKeeping;  // 0 undecided, 1 on, 2 off
int decideArrayBlockKeeping();

inline bool keepingArrayBlocks() {
  const int state = arrayBlockKeeping.load(std::memory_order_relaxed);
  return (state != 0 ? state : decideArrayBlockKeeping()) == 1;
}

inline constexpr std::size_t kArrayBlockKeptBytes = kArrayBlockClassBytes * kArrayBlockClasses;

// The kept blocks of the size class of a block of `bytes` (1 to 1 KiB) while blocks are
// kept, else null.
inline std::atomic<void*>* arrayBlockSlots(std::size_t bytes) {
  // One unsigned compare for both ends: 0 bytes wraps round past the largest class.
  if (bytes - 1 >= kArrayBlockKeptBytes || !keepingArrayBlocks()) return nullptr;
  return keptArrayBlocks[(bytes - 1) / kArrayBlockClassBytes];
}

// A block for `bytes`, uninitialised, or null when there is no memory; `capacity` says how
// many bytes it has: a kept size is rounded up to its class, so that any kept block of the
// class serves it, and one of the class's kept blocks is taken where there is one.
inline void* takeArrayBlock(std::size_t bytes, std::size_t& capacity) {
  std::atomic<void*>* slots = arrayBlockSlots(bytes);
  if (!slots) {
    capacity = bytes;
    return ::operator new(bytes, std::nothrow);
  }
  capacity = (bytes + kArrayBlockClassBytes - 1) & ~(kArrayBlockClassBytes - 1);
  for (int k = 0; k < kArrayBlocksPerClass; ++k) {
    if (slots[k].load(std::memory_order_relaxed) == nullptr) continue;
    if (void* block = slots[k].exchange(nullptr, std::memory_order_acquire)) return block;
  }
  return ::operator new(capacity, std::nothrow);
}

// Keeps a block of `capacity` bytes (as takeArrayBlock gave it) for a later array of its
// class, or gives it back to the heap. A capacity that is not a whole class was not rounded
// and is not kept.
inline void keepArrayBlock(void* block, std::size_t capacity) {
  if (capacity % kArrayBlockClassBytes == 0) {
    if (std::atomic<void*>* slots = arrayBlockSlots(capacity)) {
      // The block displaced from a full slot goes on to the next, the last one to the heap.
      for (int k = 0; k < kArrayBlocksPerClass; ++k) {
        block = slots[k].exchange(block, std::memory_order_acq_rel);
        if (!block) return;
      }
    }
  }
  ::operator delete(block);
}

}  // namespace kovax::platform
