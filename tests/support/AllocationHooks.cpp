/*
 * Counts the program's allocations and makes chosen ones fail, through replaced global allocation
 * functions. Two independent switches steer it: counting, with its two totals, and armed, with the
 * number of the first failure. Each operator new passes through allocate, which consults both;
 * where malloc is replaced too, its family adds to a separate total. A test starts one of the
 * modes, runs its code, then stops the mode to get the number.
 */
#include "tests/support/AllocationHooks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> operatorNewCalls{0};
std::atomic<long> mallocCalls{0};

std::atomic<bool> armed{false};
std::atomic<long> made{0};
std::atomic<long> failing{0};
std::atomic<bool> failingOnward{false};

// Null for the allocations chosen to fail.
void* allocate(std::size_t size) {
  // Counted before the failure decision, so a refused allocation is included in the total.
  if (counting.load(std::memory_order_relaxed)) ++operatorNewCalls;
  if (armed.load(std::memory_order_relaxed)) {
    const long number = ++made;
    const long first = failing.load(std::memory_order_relaxed);
    // After arm(2, false) only the second request fails; after arm(2, true) the second, third and
    // later ones do.
    if (number == first || (failingOnward.load(std::memory_order_relaxed) && number > first)) return nullptr;
  }
  // This call reaches the replaced malloc where there is one, so one successful operator new then
  // adds one to both totals.
  return std::malloc(size == 0 ? 1 : size);
}

// The switch goes on last, once the count and the target are set. With n = 0 and onward false
// nothing fails, yet the requests are still counted.
void arm(long n, bool onward) {
  made = 0;
  failing = n;
  failingOnward = onward;
  armed = true;
}

}  // namespace

namespace kovax::test {

void startCountingAllocations() {
  operatorNewCalls = 0;
  mallocCalls = 0;
  counting = true;
}

AllocationCount stopCountingAllocations() {
  counting = false;
  return {operatorNewCalls.load(), mallocCalls.load()};
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// The condition must stay the same as the one around the malloc replacements at the end, or tests
// would trust a total that is not kept.
bool countsMalloc() { return true; }
#else
bool countsMalloc() { return false; }
#endif

void failAllocationNumber(long n) { arm(n, false); }
void failAllocationsFrom(long n) { arm(n, true); }

long stopFailingAllocations() {
  armed = false;
  return made.load();
}

}  // namespace kovax::test

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// glibc's own allocator under its exported internal names; every library of the process
// (the COM layer's BSTRs and arrays included) reaches malloc through these.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

// Forwards to the internal name because calling malloc here would recurse. free needs no
// replacement: the block still comes from glibc's allocator.
extern "C" void* malloc(std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) ++mallocCalls;
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) ++mallocCalls;
  return __libc_calloc(count, size);
}
// Each call counts once, even when the block is resized in place.
extern "C" void* realloc(void* p, std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) ++mallocCalls;
  return __libc_realloc(p, size);
}
#endif
