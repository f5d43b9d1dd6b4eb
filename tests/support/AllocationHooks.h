// The test program's allocations, watched through a replaced global operator new (and,
// natively without AddressSanitizer, which owns malloc, through malloc, calloc and realloc):
// - counting: how many allocations the program makes while counting is on;
// - failing: the n-th allocation after arming throws std::bad_alloc (the nothrow forms answer
//   null), or, for a memory that stays exhausted, every one from the n-th on.
// Natively every library of the process shares this operator new; a Windows DLL keeps its
// own and is not reached.
#pragma once

namespace kovax::test {

struct AllocationCount {
  long operatorNew = 0;
  long mallocFamily = 0;  // stays 0 where malloc is not counted
};

void startCountingAllocations();
AllocationCount stopCountingAllocations();
bool countsMalloc();

void failAllocationNumber(long n);  // 1-based, counted from this call
void failAllocationsFrom(long n);   // the n-th and every later one
long stopFailingAllocations();      // disarms; the allocations made while armed

}  // namespace kovax::test
