/*
 * Replaces the global operator new and delete with malloc and free, and lets a test make chosen
 * allocations fail. Arming restarts the count and sets the first failing number; allocate then
 * numbers each request and answers null for the chosen ones. The throwing forms turn that null
 * into std::bad_alloc, the nothrow forms hand it on.
 */
#include "tests/support/AllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> made{0};
std::atomic<long> failing{0};
std::atomic<bool> failingOnward{false};

// Null for the allocations chosen to fail.
void* allocate(std::size_t size) {
  if (armed.load(std::memory_order_relaxed)) {
    const long number = ++made;
    const long first = failing.load(std::memory_order_relaxed);
    // With first = 3, requests 1 and 2 succeed and 3 fails; request 4 fails only if failingOnward
    // is set.
    if (number == first || (failingOnward.load(std::memory_order_relaxed) && number > first)) return nullptr;
  }
  // malloc(0) may answer null, which the callers would take for a failure.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace kovax::test {

void failAllocationNumber(long n) {
  made = 0;
  failing = n;
  failingOnward = false;
  armed = true;
}

void failAllocationsFrom(long n) {
  made = 0;
  failing = n;
  failingOnward = true;
  armed = true;
}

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
// Each delete form must end in free, because each new form gets its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
