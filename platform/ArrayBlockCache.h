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
extern __attribute__((visibility("hidden"))) std::atomic<void*> keptArrayBlocks[kArrayBlockClasses]
                                                                               [kArrayBlocksPerClass];
extern __attribute__((visibility("hidden"))) std::atomic<int> arrayBlockKeeping;  // 0 undecided, 1 on, 2 off
int decideArrayBlockKeeping();

inline bool keepingArrayBlocks() {
  const int state = arrayBlockKeeping.load(std::memory_order_relaxed);
  return (state != 0 ? state : decideArrayBlockKeeping()) == 1;
}

inline constexpr std::size_t kArrayBlockKeptBytes = kArrayBlockClassBytes * kArrayBlockClasses;
// A block's size class as a block remembers it: 1 + its index among the kept classes, or 0
// for a block that is not kept (larger than 1 KiB, or made while blocks are not kept).
using ArrayBlockClass = unsigned short;

// One of the kept blocks of the class of `bytes`, uninitialised, with its class in
// `blockClass`; null, without a call, when blocks are not kept (or not yet known to be),
// the size is of no kept class, or none of its class is kept.
inline void* takeKeptArrayBlock(std::size_t bytes, ArrayBlockClass& blockClass) {
  // One unsigned compare for both ends: 0 bytes wraps round past the largest class.
  if (bytes - 1 >= kArrayBlockKeptBytes || arrayBlockKeeping.load(std::memory_order_relaxed) != 1) return nullptr;
  const std::size_t index = (bytes - 1) / kArrayBlockClassBytes;
  std::atomic<void*>* slots = keptArrayBlocks[index];
  for (int k = 0; k < kArrayBlocksPerClass; ++k) {
    if (slots[k].load(std::memory_order_relaxed) == nullptr) continue;
    if (void* block = slots[k].exchange(nullptr, std::memory_order_acquire)) {
      blockClass = static_cast<ArrayBlockClass>(index + 1);
      return block;
    }
  }
  return nullptr;
}

// A block for `bytes`, uninitialised, or null when there is no memory; `blockClass` says
// which class it belongs to. A kept size is rounded up to its class, so that any kept block
// of the class serves it, and one of the class's kept blocks is taken where there is one.
inline void* takeArrayBlock(std::size_t bytes, ArrayBlockClass& blockClass) {
  // One unsigned compare for both ends: 0 bytes wraps round past the largest class.
  if (bytes - 1 >= kArrayBlockKeptBytes || !keepingArrayBlocks()) {
    blockClass = 0;
    return ::operator new(bytes, std::nothrow);
  }
  if (void* kept = takeKeptArrayBlock(bytes, blockClass)) return kept;
  const std::size_t index = (bytes - 1) / kArrayBlockClassBytes;
  blockClass = static_cast<ArrayBlockClass>(index + 1);
  return ::operator new((index + 1) * kArrayBlockClassBytes, std::nothrow);
}

// Keeps a block of its class (as takeArrayBlock gave it) for a later array of that class,
// or gives it back to the heap.
inline void keepArrayBlock(void* block, ArrayBlockClass blockClass) {
  if (blockClass != 0) {
    std::atomic<void*>* slots = keptArrayBlocks[std::size_t{blockClass} - 1];  // widened once, unsigned
    // The block displaced from a full slot goes on to the next, the last one to the heap.
    for (int k = 0; k < kArrayBlocksPerClass; ++k) {
      block = slots[k].exchange(block, std::memory_order_acq_rel);
      if (!block) return;
    }
  }
  ::operator delete(block);
}

}  // namespace kovax::platform
