#include "tools/scorer/report_model.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/contest.h"
#include "base/ole_date_time.h"
#include "log/qso_log.h"
#include "tools/readers/call_similarity.h"
#include "tools/readers/text.h"

namespace kvaro::scorer {
namespace {

using readers::IsSerialNumber;

ContactTexts TextsOf(const ReplayContact& c) {
  return {c.call,        c.prefix,  c.region,        c.band,     c.mode,
          c.rstReceived, c.rstSent, c.exchgReceived, c.exchgSent};
}

// The plug-in's own contact log counts the multipliers: a contact brings a
// new one when the distinct prefixes or Greek calls of its band grow.
class MultiplierCount {
 public:
  struct Added {
    bool newPrefix = false, newGreek = false;
  };
  Added Add(const ReplayContact& c) {
    const QsoLog::BandDistinct before = Distinct(c.band);
    log_.Append(TextsOf(c), c.freqHz / 1000, {c.time, COleDateTime::valid});
    const QsoLog::BandDistinct after = Distinct(c.band);
    return {after.prefixes > before.prefixes, after.greekCalls > before.greekCalls};
  }
  QsoLog::BandDistinct Distinct(const std::string& band) const {
    const std::optional<std::uint32_t> id = log_.bands().Find(band);
    return id ? log_.Distinct(*id) : QsoLog::BandDistinct{};
  }

 private:
  QsoLog log_;
};

class Builder {
 public:
  explicit Builder(const ReportInput& in) : in_(in), plan_(*in.plan) {}

  ReportModel Build() {
    m_.summary = ReadSummary(in_.outcome->summary);
    m_.bands = m_.summary.bands;
    Qsos();
    Rates();
    Checks();
    return std::move(m_);
  }

 private:
  void Qsos() {
    const OwnStation own{plan_.ownPrefix, plan_.ownRegion, IsGreekPrefix(plan_.ownPrefix)};
    MultiplierCount inLogOrder;
    for (std::size_t i = 0; i < plan_.contacts.size(); ++i) {
      const ReplayContact& c = plan_.contacts[i];
      ReportQso q{&c, i, m_.BandIndex(c.band), RateContact(own, c.prefix, c.region)};
      if (q.band == m_.bands.size())
        m_.bands.push_back(c.band);  // a band the summary has no row for
      q.dupe = i < in_.outcome->checks.size() && in_.outcome->checks[i] == 0;
      const MultiplierCount::Added added = inLogOrder.Add(c);
      q.newPrefix = added.newPrefix;
      q.newGreek = added.newGreek;
      m_.qsos.push_back(q);
    }
    m_.breakdown.resize(m_.bands.size());
    for (const ReportQso& q : m_.qsos) {
      BandBreakdown& r = m_.breakdown[q.band];
      const ReplayContact& c = *q.contact;
      ++r.continents[c.region.empty() ? "?" : c.region];
      r.greekQsos += IsGreekPrefix(c.prefix);
      (c.mode == "CW" ? r.cw : c.mode == "SSB" ? r.ssb : c.mode == "RTTY" ? r.rtty : r.other)++;
    }
    for (std::size_t b = 0; b < m_.bands.size(); ++b) {
      const QsoLog::BandDistinct d = inLogOrder.Distinct(m_.bands[b]);
      m_.breakdown[b].prefixes = d.prefixes;
      m_.breakdown[b].greekStations = d.greekCalls;
    }

    // Time order, by the minute as logs write times, within a minute in log
    // order; and the claimed score as it grew. The plug-in counts every
    // contact with a call, dupes too.
    m_.byTime.resize(m_.qsos.size());
    for (std::size_t i = 0; i < m_.byTime.size(); ++i) m_.byTime[i] = i;
    const auto minute = [this](std::size_t i) { return m_.qsos[i].contact->minute; };
    std::stable_sort(m_.byTime.begin(), m_.byTime.end(),
                     [&minute](std::size_t a, std::size_t b) { return minute(a) < minute(b); });
    MultiplierCount inTimeOrder;
    long long points = 0, multipliers = 0;
    for (std::size_t i : m_.byTime) {
      ReportQso& q = m_.qsos[i];
      const MultiplierCount::Added added = inTimeOrder.Add(*q.contact);
      if (!q.contact->call.empty()) points += q.value.points;
      multipliers += (added.newPrefix ? 1 : 0) + (added.newGreek ? 1 : 0);
      q.scoreAfter = points * multipliers;
      m_.bestScore = std::max(m_.bestScore, q.scoreAfter);
    }
  }

  // The charts' span: the contest period (given, or the days of the first
  // and last QSO); a period longer than kMaxChartHours narrows to the hours
  // of its first and last QSO, and is then cut at kMaxChartHours.
  void Rates() {
    using std::chrono::days;
    using std::chrono::hours;
    // The period's days, from the first minute of the first to the end of
    // the last; without a period, the plan's days.
    const auto day = [](double oleDay) { return MinuteOfOleDate(oleDay); };
    UtcMinute start = in_.periodStart.value_or(day(plan_.start));
    UtcMinute end = in_.periodEnd.value_or(day(plan_.end)) + days{1};
    const auto hourOf = [](UtcMinute t) { return std::chrono::floor<hours>(t); };
    if (end - start > hours{kMaxChartHours}) {
      const auto inside = [&](std::size_t i) {
        const UtcMinute t = m_.qsos[i].contact->minute;
        return t >= start && t < end;
      };
      const auto first = std::find_if(m_.byTime.begin(), m_.byTime.end(), inside);
      const auto last = std::find_if(m_.byTime.rbegin(), m_.byTime.rend(), inside);
      if (first != m_.byTime.end()) {
        start = std::max(start, UtcMinute{hourOf(m_.qsos[*first].contact->minute)});
        end = std::min(end, UtcMinute{hourOf(m_.qsos[*last].contact->minute) + hours{1}});
      }
      end = std::min(end, start + hours{kMaxChartHours});
    }
    m_.start = start;
    m_.end = end;
    const auto count =
        std::max<std::int64_t>(1, std::chrono::ceil<hours>(m_.end - m_.start).count());
    m_.perHour.assign(static_cast<std::size_t>(count), std::vector<int>(m_.bands.size()));
    for (const ReportQso& q : m_.qsos) {
      const std::int64_t hour = std::chrono::floor<hours>(q.contact->minute - m_.start).count();
      if (hour < 0 || hour >= count) {
        ++m_.outsideCharts;  // in the table and the checks
        continue;
      }
      ++m_.perHour[static_cast<std::size_t>(hour)][q.band];
    }

    std::vector<UtcMinute> minutes;
    for (std::size_t i : m_.byTime) minutes.push_back(m_.qsos[i].contact->minute);
    const auto bestWindow = [&minutes](std::chrono::minutes length) {
      BestWindow best;
      for (std::size_t a = 0, b = 0; b < minutes.size(); ++b) {
        while (minutes[b] - minutes[a] >= length) ++a;
        if (b - a + 1 > best.qsos) best = {b - a + 1, minutes[a]};
      }
      return best;
    };
    m_.shortWindow = bestWindow(kShortWindowMinutes);
    m_.longWindow = bestWindow(kLongWindowMinutes);
    for (std::size_t k = 1; k < minutes.size(); ++k) {
      if (minutes[k] - minutes[k - 1] >= kBreakMinutes) {
        m_.offMinutes += minutes[k] - minutes[k - 1];
        ++m_.breaks;
      }
    }
    const std::chrono::minutes span =
        minutes.empty() ? std::chrono::minutes{0} : minutes.back() - minutes.front();
    m_.onMinutes = span - m_.offMinutes;
  }

  void Add(std::size_t qso, const char* kind, std::string text) {
    m_.checks.push_back({qso, kind, std::move(text)});
  }

  void Checks() {
    const std::vector<ReportQso>& qsos = m_.qsos;
    // The same station twice: its serial number must have grown, any other
    // exchange must be the same.
    std::unordered_map<std::string, std::vector<std::size_t>> byCall;
    for (std::size_t i : m_.byTime) byCall[qsos[i].contact->call].push_back(i);
    for (const auto& [call, list] : byCall) {
      for (std::size_t k = 1; k < list.size(); ++k) {
        const ReplayContact &before = *qsos[list[k - 1]].contact, &now = *qsos[list[k]].contact;
        const bool serials =
            IsSerialNumber(before.exchgReceived) && IsSerialNumber(now.exchgReceived);
        if (serials ? std::stol(now.exchgReceived) <= std::stol(before.exchgReceived)
                    : now.exchgReceived != before.exchgReceived) {
          Add(list[k], "exchange",
              call + " sent " + now.exchgReceived + " after " + before.exchgReceived + " at " +
                  ReportTime(before.minute));
        }
      }
    }
    // The serial numbers sent go up with time.
    const ReplayContact* previous = nullptr;
    for (std::size_t i : m_.byTime) {
      const ReplayContact& c = *qsos[i].contact;
      if (!IsSerialNumber(c.exchgSent)) continue;
      if (previous && std::stol(c.exchgSent) <= std::stol(previous->exchgSent)) {
        Add(i, "serial", "sent " + c.exchgSent + " after " + previous->exchgSent);
      }
      previous = &c;
    }
    // Calls that no super-check-partial list holds, and calls one edit from
    // another call of the same band.
    std::unordered_map<std::string, std::unordered_map<std::string, int>>
        callsOfBand;  // band: call, how often
    for (const ReportQso& q : qsos) {
      if (q.contact->call.empty()) continue;
      ++callsOfBand[q.contact->band][q.contact->call];
      if (in_.knownCalls && !in_.knownCalls->empty() && !in_.knownCalls->Holds(q.contact->call)) {
        Add(q.index, "unknown call", q.contact->call + " is not in the super-check-partial list");
      }
    }
    // A call one edit from another of the band that was logged as often or
    // more is the likelier miscopy; of several, the most logged one, then
    // the first in the alphabet. Calls one edit apart share a variant with
    // one character left out; each call is compared with at most
    // kNearMissCandidates others of a variant, and calls longer than
    // kMaxNearMissCall are no calls to compare.
    using Entry = std::pair<const std::string, int>;
    const auto better = [](const Entry* a, const Entry* b) {
      return a->second != b->second ? a->second > b->second : a->first < b->first;
    };
    std::map<std::pair<std::string, std::string>, const Entry*> nearMiss;  // (band, call): other
    for (const auto& [band, calls] : callsOfBand) {
      std::unordered_map<std::string, std::vector<const Entry*>> variants;
      for (const Entry& entry : calls) {
        const std::string& call = entry.first;
        if (call.size() > kMaxNearMissCall) continue;
        for (std::size_t k = 0; k < call.size(); ++k)
          variants[call.substr(0, k) + call.substr(k + 1)].push_back(&entry);
        variants[call].push_back(&entry);
      }
      for (auto& [variant, list] : variants) {
        std::sort(list.begin(), list.end(), better);
        for (const Entry* a : list) {
          std::size_t tried = 0;
          for (const Entry* b : list) {
            if (b->second < a->second || tried == kNearMissCandidates) break;
            if (a == b) continue;
            ++tried;
            if (!readers::OneEditApart(a->first, b->first)) continue;
            const auto [it, added] = nearMiss.emplace(std::pair{band, a->first}, b);
            if (!added && better(b, it->second)) it->second = b;
            break;
          }
        }
      }
    }
    for (const ReportQso& q : qsos) {
      const ReplayContact& c = *q.contact;
      const auto it = nearMiss.find({c.band, c.call});
      if (it != nearMiss.end())
        Add(q.index, "near miss",
            c.call + " is one edit from " + it->second->first + " on this band");
      if (in_.periodStart &&
          (c.minute < *in_.periodStart || c.minute >= *in_.periodEnd + std::chrono::days{1})) {
        Add(q.index, "outside the period", "logged at " + ReportTime(c.minute));
      }
    }
    std::sort(m_.checks.begin(), m_.checks.end(),
              [](const ReportCheck& a, const ReportCheck& b) { return a.qso < b.qso; });
  }

  const ReportInput& in_;
  const ReplayPlan& plan_;
  ReportModel m_;
};

}  // namespace

ReportModel BuildReportModel(const ReportInput& input) { return Builder(input).Build(); }

std::size_t ReportModel::BandIndex(const std::string& band) const {
  return static_cast<std::size_t>(std::find(bands.begin(), bands.end(), band) - bands.begin());
}

std::string ReportTime(UtcMinute minute, const char* format) {
  return FormatOleDate({OleDateOfMinute(minute), COleDateTime::valid}, format);
}

const char* PointsCaseText(PointsCase why) {
  switch (why) {
    case PointsCase::GreekFromGreece:
      return "Greek station worked from Greece";
    case PointsCase::SameContinentFromGreece:
      return "same continent, from Greece";
    case PointsCase::OtherContinentFromGreece:
      return "other continent, from Greece";
    case PointsCase::OwnCountry:
      return "own country";
    case PointsCase::SameContinent:
      return "same continent";
    case PointsCase::GreekSameContinent:
      return "Greek station, same continent";
    case PointsCase::OtherContinent:
      return "other continent";
    case PointsCase::GreekOtherContinent:
      return "Greek station, other continent";
  }
  return "";
}

}  // namespace kvaro::scorer
