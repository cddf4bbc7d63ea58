// The replaceable global allocation functions of the test program; the
// array and sized forms of the standard library call these. They live in a
// file of their own, so that no caller sees them inline.
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

long g_failAt = 0;  // the allocation that fails, counted from arming; 0: none
long g_allocations = 0;
bool g_failed = false;

}  // namespace

namespace kvaro::test {

void FailAllocation(long n) {
  g_allocations = 0;
  g_failed = false;
  g_failAt = n;
}

bool AllocationFailed() { return g_failed; }

}  // namespace kvaro::test

void* operator new(std::size_t size) {
  if (g_failAt > 0 && ++g_allocations == g_failAt) {
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
