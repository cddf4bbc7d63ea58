// The penalty arithmetic of the checked score.
#include "tools/checker/results.h"

#include <gtest/gtest.h>

namespace kvaro::checker {
namespace {

TEST(Results, PenaltyTakesPointsOffAndNeverBelowZero) {
  struct Case {
    long long points;
    double lost;
    long long expectedPoints;
  } cases[] = {{100, 0.0, 100}, {100, 10.4, 90}, {100, 10.5, 89}, {100, 250.0, 0}};
  for (const Case& c : cases) {
    const LogScore s = WithPenalty({c.points, 7, c.points * 7}, c.lost);
    EXPECT_EQ(s.points, c.expectedPoints) << c.lost;
    EXPECT_EQ(s.multipliers, 7);
    EXPECT_EQ(s.score, c.expectedPoints * 7) << c.lost;
  }
}

}  // namespace
}  // namespace kvaro::checker
