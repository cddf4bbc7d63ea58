#include "tools/readers/band_plan.h"

#include <gtest/gtest.h>

namespace kvaro::readers {
namespace {

TEST(BandPlan, BandLabelsAndFrequencies) {
  struct Case {
    const char *band, *metres, *adif;
  } cases[] = {
      {"20m", "20", "20m"},        {"160M", "160", "160m"},    {"2m", "2", "2m"},
      {"70cm", "70cm", "70cm"},    {"1.25m", "1.25", "1.25m"}, {"13CM", "13cm", "13cm"},
      {"submm", "submm", "submm"}, {"20", "20", "20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BandLabel(c.band, BandLabels::Metres), c.metres) << c.band;
    EXPECT_EQ(BandLabel(c.band, BandLabels::Adif), c.adif) << c.band;
  }
  EXPECT_EQ(BandOfFrequency(14025000), "20m");
  EXPECT_EQ(BandOfFrequency(1800000), "160m");
  EXPECT_EQ(BandOfFrequency(144300000), "2m");
  EXPECT_EQ(BandOfFrequency(12000000), "");
}

TEST(BandPlan, Designators) {
  EXPECT_EQ(BandOfDesignator("50"), "6m");
  EXPECT_EQ(BandOfDesignator("1.2g"), "23cm");
  EXPECT_EQ(BandOfDesignator("14000"), "");
  EXPECT_EQ(BandLowerEdge("70CM"), 420000000u);
  EXPECT_EQ(BandLowerEdge("11m"), std::nullopt);
}

}  // namespace
}  // namespace kvaro::readers
