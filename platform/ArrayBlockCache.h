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

// Constant-initialised (null, undecided): nothing runs when the library is loaded.
extern std::atomic<void*> keptArrayBlocks[kArrayBlockClasses][kArrayBlocksPerClass];
extern std::atomic<int> arrayBlockKeeping;  // 0 undecided, 1 on, 2 off
int decideArrayBlockKeeping();

inline bool keepingArrayBlocks() {
  const int state = arrayBlockKeeping.load(std::memory_order_relaxed);
  return (state != 0 ? state : decideArrayBlockKeeping()) == 1;
}

// The bytes to allocate for a block of `bytes`: rounded up to its size class when blocks
// of that size are kept.
inline std::size_t arrayBlockCapacity(std::size_t bytes) {
  if (bytes > kArrayBlockClassBytes * kArrayBlockClasses || !keepingArrayBlocks()) return bytes;
  return (bytes + kArrayBlockClassBytes - 1) & ~(kArrayBlockClassBytes - 1);
}

// The kept blocks of a capacity arrayBlockCapacity gave, or null for one not kept.
inline std::atomic<void*>* arrayBlockClass(std::size_t capacity) {
  if (capacity == 0 || capacity > kArrayBlockClassBytes * kArrayBlockClasses ||
      capacity % kArrayBlockClassBytes != 0 || !keepingArrayBlocks()) {
    return nullptr;
  }
  return keptArrayBlocks[capacity / kArrayBlockClassBytes - 1];
}

// A kept block of exactly `capacity` bytes, or null.
inline void* takeArrayBlock(std::size_t capacity) {
  std::atomic<void*>* slots = arrayBlockClass(capacity);
  if (!slots) return nullptr;
  for (int k = 0; k < kArrayBlocksPerClass; ++k) {
    if (slots[k].load(std::memory_order_relaxed) == nullptr) continue;
    if (void* block = slots[k].exchange(nullptr, std::memory_order_acquire)) return block;
  }
  return nullptr;
}

// Keeps the block for a later array of its capacity, or gives it back to the heap.
inline void keepArrayBlock(void* block, std::size_t capacity) {
  if (std::atomic<void*>* slots = arrayBlockClass(capacity)) {
    // The block displaced from a full slot goes on to the next, the last one to the heap.
    for (int k = 0; k < kArrayBlocksPerClass && block; ++k) block = slots[k].exchange(block, std::memory_order_acq_rel);
  }
  ::operator delete(block);
}

}  // namespace kovax::platform
