// The points table: each case with its points, and the same answer from the
// texts as from the facts that decide it.
#include "score/points.h"

#include <gtest/gtest.h>

namespace kvaro {
namespace {

TEST(Points, EveryCaseOfTheTable) {
  struct Case {
    OwnStation own;
    const char *prefix, *region;
    int points;
    PointsCase why;
  } cases[] = {
      {{"SV", "EU", true}, "SV9", "EU", 4, PointsCase::GreekFromGreece},
      {{"SV", "EU", true},
       "SV",
       "EU",
       4,
       PointsCase::GreekFromGreece},  // a Greek station never counts as own
      {{"SV", "EU", true}, "DL", "EU", 2, PointsCase::SameContinentFromGreece},
      {{"SV", "EU", true}, "K", "NA", 3, PointsCase::OtherContinentFromGreece},
      {{"DL", "EU", false}, "DL", "EU", 1, PointsCase::OwnCountry},
      {{"DL", "EU", false}, "F", "EU", 2, PointsCase::SameContinent},
      {{"DL", "EU", false}, "SV5", "EU", 5, PointsCase::GreekSameContinent},
      {{"DL", "EU", false}, "JA", "AS", 3, PointsCase::OtherContinent},
      {{"K", "NA", false}, "SV", "EU", 6, PointsCase::GreekOtherContinent},
  };
  for (const Case& c : cases) {
    const ContactValue v = RateContact(c.own, c.prefix, c.region);
    EXPECT_EQ(v.points, c.points) << c.own.prefix << " works " << c.prefix;
    EXPECT_EQ(v.why, c.why) << c.own.prefix << " works " << c.prefix;
    EXPECT_EQ(ContactPoints(c.own, c.prefix, c.region), c.points);
  }
}

}  // namespace
}  // namespace kvaro
