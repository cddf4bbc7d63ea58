#include "tools/readers/known_calls.h"

#include <gtest/gtest.h>

namespace kvaro::readers {
namespace {

TEST(KnownCalls, ReadsTheListAndFindsPortableCalls) {
  KnownCalls calls;
  EXPECT_TRUE(calls.empty());
  calls.Load("# MASTER.SCP\r\nDL1ABC \r\nSV1XYZ\n\nK1ZZ");
  EXPECT_FALSE(calls.empty());
  for (const char* known : {"DL1ABC", "SV1XYZ", "K1ZZ", "SV9/DL1ABC", "DL1ABC/P", "K1ZZ/QRP"}) {
    EXPECT_TRUE(calls.Holds(known)) << known;
  }
  for (const char* unknown : {"DL1AB", "# MASTER.SCP", "", "SV1XY/P", "DL/P"})
    EXPECT_FALSE(calls.Holds(unknown)) << unknown;
}

}  // namespace
}  // namespace kvaro::readers
