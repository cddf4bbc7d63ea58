#include "tools/program/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace kvaro::program {
namespace {

// A worker that throws, on any thread, does not end the program: every
// worker still runs to its end, and the caller gets the exception.
TEST(OnEveryCore, AWorkersExceptionReachesTheCaller) {
  for (std::size_t thrower = 0; thrower < Workers(); ++thrower) {
    std::atomic<std::size_t> finished{0};
    EXPECT_THROW(OnEveryCore([&](std::size_t worker) {
                   if (worker == thrower) throw std::bad_alloc();
                   ++finished;
                 }),
                 std::bad_alloc)
        << thrower;
    EXPECT_EQ(finished, Workers() - 1);
  }
  std::atomic<std::size_t> ran{0};
  OnEveryCore([&](std::size_t) { ++ran; });
  EXPECT_EQ(ran, Workers());
}

}  // namespace
}  // namespace kvaro::program
