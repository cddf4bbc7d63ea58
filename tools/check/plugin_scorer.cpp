/*
 * Scores a Cabrillo log by replaying it through an in-process Plugin. Score first converts the log
 * into a replay plan. Then it resets the plug-in's statistics with the plan's own station and
 * period, adds each contact, and reads the points and the two multiplier counts back out of the
 * summary text. The one plugin_ is reused for every log, and each replay starts with ResetStats.
 * Points skips the plug-in and calls ContactPoints directly, using the prefixes and continents
 * that the call locator finds.
 */
#include "tools/check/plugin_scorer.h"

#include <cstdio>

#include "log/qso_record.h"
#include "score/points.h"

namespace kvaro::check {

PluginScorer::PluginScorer(const score::CountryFile& countries, const score::CabrilloPeriod& period)
    : countries_(countries), locator_(countries) {
  options_.start = period.first;
  options_.end = period.last;
}

std::optional<LogScore> PluginScorer::Score(const score::CabrilloLog& log, const std::vector<bool>* keep) {
  std::string error;
  const std::optional<score::Conversion> conversion =
      score::ConvertCabrillo(log, countries_, options_, error, keep, &locator_);
  if (!conversion) return std::nullopt;
  const score::ReplayPlan& plan = conversion->plan;
  COleDateTime start{plan.start, COleDateTime::valid}, end{plan.end, COleDateTime::valid};
  plugin_.ResetStats({0, plan.ownCall.c_str(), &start, &end, plan.ownPrefix.c_str(), plan.ownRegion.c_str()});
  for (const score::ReplayContact& c : plan.contacts) {
    const COleDateTime time{c.time, COleDateTime::valid};
    plugin_.AddData({c.call.c_str(), &time, c.freqHz, c.mode.c_str(), c.rstSent.c_str(), c.rstReceived.c_str(),
                     c.exchgSent.c_str(), c.exchgReceived.c_str(), c.prefix.c_str(), c.region.c_str(),
                     c.band.c_str()});
  }
  std::int32_t result = 0;
  const std::string summary = plugin_.GetResult(&result);
  // The summary ends with "Score: POINTS*(DXCC+GREEK) = SCORE".
  const std::size_t at = summary.rfind("Score: ");
  LogScore s;
  long long dxcc = 0, greek = 0;
  if (at == std::string::npos ||
      std::sscanf(summary.c_str() + at, "Score: %lld*(%lld+%lld) = %lld", &s.points, &dxcc, &greek, &s.score) != 4) {
    return std::nullopt;
  }
  s.multipliers = dxcc + greek;
  return s;
}

int PluginScorer::Points(const score::CabrilloLog& log, const score::CabrilloQso& qso) {
  const std::optional<score::Location>& own = locator_.Find(log.callsign);
  const std::optional<score::Location>& worked = locator_.Find(qso.call);
  // A call the locator doesn't know gives an empty prefix and continent, and ContactPoints
  // receives them as they are.
  const std::string ownPrefix = own ? own->prefix : "", ownRegion = own ? own->continent : "";
  const OwnStation station{ownPrefix, ownRegion, IsGreekPrefix(ownPrefix)};
  return ContactPoints(station, worked ? worked->prefix : "", worked ? worked->continent : "");
}

}  // namespace kvaro::check
