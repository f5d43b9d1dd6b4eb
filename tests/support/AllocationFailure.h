// Failing allocations from a chosen point: the program's global operator new is replaced
// so that the n-th allocation after arming throws std::bad_alloc (the nothrow forms answer
// null) and every other one succeeds, or, for a memory that stays exhausted, every one
// from the n-th on fails. Natively every library of the process shares this
// operator new; a Windows DLL keeps its own and is not reached.
#pragma once

namespace kovax::test {

void failAllocationNumber(long n);  // 1-based, counted from this call
void failAllocationsFrom(long n);   // the n-th and every later one
long stopFailingAllocations();      // disarms; the allocations made while armed

}  // namespace kovax::test
