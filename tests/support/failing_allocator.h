// This test program's global operator new can be told to fail: the N-th
// allocation from now throws std::bad_alloc.
#pragma once

namespace kvaro::test {

// Arms the `n`-th allocation from now to fail (1: the next one); 0 disarms.
void FailAllocation(long n);
// Whether an armed allocation has failed since FailAllocation.
bool AllocationFailed();

// Runs `call` with its `n`-th allocation failing; true when it did fail.
template <typename Call>
bool FailsAtAllocation(long n, Call call) {
  FailAllocation(n);
  call();
  const bool failed = AllocationFailed();
  FailAllocation(0);
  return failed;
}

}  // namespace kvaro::test
