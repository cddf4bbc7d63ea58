// What one contact is worth in the contest.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvaro {

struct OwnStation {
  std::string_view prefix;
  std::string_view region;
  bool greek = false;
};

// The line of the points table that gives a contact its points.
enum class PointsCase : std::uint8_t {
  GreekFromGreece,           // 4: a Greek station worked from Greece
  SameContinentFromGreece,   // 2
  OtherContinentFromGreece,  // 3
  OwnCountry,                // 1: the own prefix, from outside Greece
  SameContinent,             // 2
  GreekSameContinent,        // 5: a Greek station on the own continent
  OtherContinent,            // 3
  GreekOtherContinent,       // 6
};

struct ContactValue {
  int points = 0;  // 1 to 6
  PointsCase why = PointsCase::OtherContinent;
};

// From whether the own and the worked station are Greek, and whether the
// worked station shares the own prefix or region.
ContactValue RateContact(const OwnStation& own, std::string_view prefix, std::string_view region);

// The same from what decides it: whether the own station is Greek, whether
// the worked prefix is Greek, and whether it equals the own prefix and its
// region the own region.
ContactValue RateContact(bool ownGreek, bool greek, bool samePrefix, bool sameRegion);

// RateContact's points alone.
inline int ContactPoints(const OwnStation& own, std::string_view prefix, std::string_view region) {
  return RateContact(own, prefix, region).points;
}
inline int ContactPoints(bool ownGreek, bool greek, bool samePrefix, bool sameRegion) {
  return RateContact(ownGreek, greek, samePrefix, sameRegion).points;
}

}  // namespace kvaro
