/*
 * Scores Cabrillo logs by turning each into a replay plan and running its contacts through a
 * private Plugin: ResetStats opens a statistics run, AddData feeds each contact, and GetResult
 * returns a summary text that ReadSummary parses into points, multipliers and band rows. One
 * CallLocator lives as long as the scorer, so a call looked up for one log is not looked up again
 * for the next. Band rows are mapped back to the log's own band names through BandsOfLabels.
 * ScoreFiledAndKept gets both scores from one conversion and one statistics run, because the
 * summary does not depend on the contacts' order.
 */
#include "tools/replay/plugin_scorer.h"

#include <algorithm>
#include <map>

#include "base/contest.h"
#include "log/qso_log.h"
#include "tools/readers/band_plan.h"
#include "score/points.h"
#include "score/summary.h"

namespace kvaro::replay {

PluginScorer::PluginScorer(const readers::CountryFile& countries,
                           const readers::CabrilloPeriod& period)
    : countries_(countries), period_(period), locator_(countries) {
  // Every conversion by this scorer uses the period's first and last minutes, as OLE dates.
  options_.start = OleDateOfMinute(period.first);
  options_.end = OleDateOfMinute(period.last);
}

std::unique_ptr<PluginScorer> PluginScorer::Another() const {
  // A new Plugin and locator of its own; the country file is shared by reference, so it must
  // outlive both scorers.
  return std::make_unique<PluginScorer>(countries_, period_);
}

std::optional<LogScore> PluginScorer::Score(const readers::CabrilloLog& log,
                                            const std::vector<bool>* keep) {
  std::string error;
  const std::optional<Conversion> conversion =
      ConvertCabrillo(log, countries_, options_, error, keep, &locator_);
  // A log the conversion refuses has no score, and its error text is dropped.
  if (!conversion) return std::nullopt;
  return Replay(BandsOfLabels(log), conversion->plan, nullptr);
}

std::map<std::string, std::string> PluginScorer::BandsOfLabels(
    const readers::CabrilloLog& log) const {
  std::map<std::string, std::string> out;
  std::string_view previous;  // bands come in runs of lines
  for (const readers::CabrilloQsos::Line q : log.qsos) {
    // The out.empty() test lets the first readable line through even when its band is empty, which
    // the empty `previous` would otherwise match.
    if (!q.readable() || q.xQso() || (!out.empty() && q.band() == previous)) continue;
    previous = q.band();
    const std::string band(previous);
    // try_emplace keeps the first log band met for a label, when two log bands share one label.
    out.try_emplace(readers::BandLabel(band, options_.bands), band);
  }
  return out;
}

PluginScorer::FiledAndKept PluginScorer::ScoreFiledAndKept(const readers::CabrilloLog& log,
                                                           const std::vector<bool>& keep,
                                                           const LocatedLines* located) {
  std::string error;
  const std::optional<Conversion> conversion =
      ConvertCabrillo(log, countries_, options_, error, nullptr, &locator_, located);
  if (!conversion) return {};
  // The plan holds the readable QSO lines that are no X-QSO lines, in order.
  std::vector<bool> kept;
  kept.reserve(conversion->plan.contacts.size());
  // `keep` is indexed by log line and `kept` by plan contact, so this walks the log lines and
  // appends only those the plan holds; lines beyond the end of `keep` count as not kept.
  for (std::size_t i = 0; i < log.qsos.size(); ++i) {
    if (log.qsos[i].readable() && !log.qsos[i].xQso()) kept.push_back(i < keep.size() && keep[i]);
  }
  FiledAndKept out;
  const std::map<std::string, std::string> bands = BandsOfLabels(log);
  if (std::find(kept.begin(), kept.end(), true) == kept.end()) {
    out.filed = Replay(bands, conversion->plan, nullptr);
    out.kept = Score(log, &keep);  // no contact: as Score makes the empty log's score
    return out;
  }
  // One statistics run: the kept contacts, the summary; then the others,
  // the summary again. The summary counts contacts and distinct prefixes
  // and Greek calls per band, which do not depend on the contacts' order.
  out.kept = Replay(bands, conversion->plan, &kept);
  std::vector<bool> rest(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) rest[k] = !kept[k];
  out.filed = Replay(bands, conversion->plan, &rest, false);
  return out;
}

std::optional<LogScore> PluginScorer::Replay(const std::map<std::string, std::string>& bandOfLabel,
                                             const ReplayPlan& plan, const std::vector<bool>* keep,
                                             bool newRun) {
  COleDateTime start{plan.start, COleDateTime::valid}, end{plan.end, COleDateTime::valid};
  if (newRun) {
    plugin_.ResetStats(
        {0, plan.ownCall.c_str(), &start, &end, plan.ownPrefix.c_str(), plan.ownRegion.c_str()});
  }
  for (std::size_t k = 0; k < plan.contacts.size(); ++k) {
    // `keep` is indexed like plan.contacts and must be at least as long.
    if (keep && !(*keep)[k]) continue;
    const ReplayContact& c = plan.contacts[k];
    const COleDateTime time{c.time, COleDateTime::valid};
    plugin_.AddData({c.call.c_str(), &time, c.freqHz, c.mode.c_str(), c.rstSent.c_str(),
                     c.rstReceived.c_str(), c.exchgSent.c_str(), c.exchgReceived.c_str(),
                     c.prefix.c_str(), c.region.c_str(), c.band.c_str()});
  }
  std::int32_t result = 0;
  const SummaryText summary = ReadSummary(plugin_.GetResult(&result));
  // A summary without a score gives no LogScore.
  if (!summary.score) return std::nullopt;
  const SummaryScore& score = *summary.score;
  // Multipliers are DXCC entities plus Greek stations: 40 entities and 3 Greek stations give 43.
  LogScore out{score.points, score.dxcc + score.greekStations, score.score, {}};
  // Each band row of the summary, under the log's own name of the band, with
  // the multipliers of the plug-in's own log.
  for (const SummaryRow& row : summary.rows) {
    const auto band = bandOfLabel.find(row.band);
    // Summary rows whose label no QSO line of the log has are left out.
    if (band == bandOfLabel.end()) continue;
    // A band's multipliers come from the plug-in's log rather than the summary; a label the log's
    // bands cannot find counts zero.
    const std::optional<std::uint32_t> id = plugin_.qsoLog().bands().Find(row.band);
    const QsoLog::BandDistinct distinct =
        id ? plugin_.qsoLog().Distinct(*id) : QsoLog::BandDistinct{};
    out.bands.push_back({band->second, row.points,
                         static_cast<long long>(distinct.prefixes) + distinct.greekCalls});
  }
  return out;
}

int PluginScorer::Points(const readers::CabrilloLog& log, readers::CabrilloQsos::Line qso) {
  // An unknown call gives an empty prefix and continent for both the own and the worked station.
  const std::optional<Location>& own = locator_.Find(log.callsign);
  const std::optional<Location>& worked = locator_.Find(std::string(qso.call()));
  const std::string ownPrefix = own ? own->prefix : "", ownRegion = own ? own->continent : "";
  const OwnStation station{ownPrefix, ownRegion, IsGreekPrefix(ownPrefix)};
  // Only prefixes and continents are rated; the QSO's band, mode and time play no part.
  return RateContact(station, worked ? worked->prefix : "", worked ? worked->continent : "").points;
}

}  // namespace kvaro::replay
