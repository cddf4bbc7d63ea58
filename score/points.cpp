/*
 * Works out what one contest contact is worth. The string overload reduces the own station and the
 * worked prefix and region to four flags, and the flag overload turns those flags into points and
 * the points-table case.
 */
#include "score/points.h"

#include "base/contest.h"

namespace kvaro {

ContactValue RateContact(const OwnStation& own, std::string_view prefix, std::string_view region) {
  return RateContact(own.greek, IsGreekPrefix(prefix), prefix == own.prefix, region == own.region);
}

ContactValue RateContact(bool ownGreek, bool greek, bool samePrefix, bool sameRegion) {
  using enum PointsCase;
  if (ownGreek) {
    // A Greek own station never compares its own prefix.
    if (greek) return {4, GreekFromGreece};
    return sameRegion ? ContactValue{2, SameContinentFromGreece}
                      : ContactValue{3, OtherContinentFromGreece};
  }
  // Outside Greece the own-prefix case is checked first, so it earns 1 point before the region or
  // the Greek flag is looked at.
  if (samePrefix) return {1, OwnCountry};
  if (sameRegion)
    return greek ? ContactValue{5, GreekSameContinent} : ContactValue{2, SameContinent};
  return greek ? ContactValue{6, GreekOtherContinent} : ContactValue{3, OtherContinent};
}

}  // namespace kvaro
