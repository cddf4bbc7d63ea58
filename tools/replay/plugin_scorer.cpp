#include "tools/replay/plugin_scorer.h"

#include <map>

#include "base/contest.h"
#include "log/qso_log.h"
#include "tools/readers/band_plan.h"
#include "score/points.h"
#include "score/summary.h"

namespace kvaro::replay {

PluginScorer::PluginScorer(const readers::CountryFile& countries,
                           const readers::CabrilloPeriod& period)
    : countries_(countries), locator_(countries) {
  options_.start = period.first;
  options_.end = period.last;
}

std::optional<LogScore> PluginScorer::Score(const readers::CabrilloLog& log,
                                            const std::vector<bool>* keep) {
  std::string error;
  const std::optional<Conversion> conversion =
      ConvertCabrillo(log, countries_, options_, error, keep, &locator_);
  if (!conversion) return std::nullopt;
  const ReplayPlan& plan = conversion->plan;
  COleDateTime start{plan.start, COleDateTime::valid}, end{plan.end, COleDateTime::valid};
  plugin_.ResetStats(
      {0, plan.ownCall.c_str(), &start, &end, plan.ownPrefix.c_str(), plan.ownRegion.c_str()});
  for (const ReplayContact& c : plan.contacts) {
    const COleDateTime time{c.time, COleDateTime::valid};
    plugin_.AddData({c.call.c_str(), &time, c.freqHz, c.mode.c_str(), c.rstSent.c_str(),
                     c.rstReceived.c_str(), c.exchgSent.c_str(), c.exchgReceived.c_str(),
                     c.prefix.c_str(), c.region.c_str(), c.band.c_str()});
  }
  std::int32_t result = 0;
  const SummaryText summary = ReadSummary(plugin_.GetResult(&result));
  if (!summary.score) return std::nullopt;
  const SummaryScore& score = *summary.score;
  LogScore out{score.points, score.dxcc + score.greekStations, score.score, {}};
  // Each band row of the summary, under the log's own name of the band, with
  // the multipliers of the plug-in's own log.
  std::map<std::string, std::string> bandOfLabel;
  for (std::size_t i = 0; i < log.qsos.size(); ++i) {
    const readers::CabrilloQso& q = log.qsos[i];
    if (q.readable && !q.xQso && (!keep || (*keep)[i]))
      bandOfLabel.try_emplace(readers::BandLabel(q.band, options_.bands), q.band);
  }
  for (const SummaryRow& row : summary.rows) {
    const auto band = bandOfLabel.find(row.band);
    if (band == bandOfLabel.end()) continue;
    const std::optional<std::uint32_t> id = plugin_.qsoLog().bands().Find(row.band);
    const QsoLog::BandDistinct distinct =
        id ? plugin_.qsoLog().Distinct(*id) : QsoLog::BandDistinct{};
    out.bands.push_back({band->second, row.points,
                         static_cast<long long>(distinct.prefixes) + distinct.greekCalls});
  }
  return out;
}

int PluginScorer::Points(const readers::CabrilloLog& log, const readers::CabrilloQso& qso) {
  const std::optional<Location>& own = locator_.Find(log.callsign);
  const std::optional<Location>& worked = locator_.Find(qso.call);
  const std::string ownPrefix = own ? own->prefix : "", ownRegion = own ? own->continent : "";
  const OwnStation station{ownPrefix, ownRegion, IsGreekPrefix(ownPrefix)};
  return RateContact(station, worked ? worked->prefix : "", worked ? worked->continent : "").points;
}

}  // namespace kvaro::replay
