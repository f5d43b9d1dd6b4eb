// Counts the allocations this test program makes while counting is on: a replaced global
// operator new in both builds, and natively (without AddressSanitizer, which owns malloc)
// malloc, calloc and realloc as well.
#pragma once

namespace kovax::test {

struct AllocationCount {
  long operatorNew = 0;
  long mallocFamily = 0;  // stays 0 where malloc is not counted
};

void startCountingAllocations();
AllocationCount stopCountingAllocations();
bool countsMalloc();

}  // namespace kovax::test
