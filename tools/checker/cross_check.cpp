#include "tools/checker/cross_check.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "tools/program/parallel.h"
#include "tools/readers/call_similarity.h"
#include "tools/readers/text.h"

namespace kvaro::checker {
namespace {

using QsoLine = readers::CabrilloQsos::Line;

// Small numbers for texts, so that the index compares numbers.
class Ids {
 public:
  std::uint32_t Of(std::string_view text) {
    // Bands and modes come in long runs of one text.
    if (last_ && *texts_[*last_] == text) return *last_;
    const auto [it, added] =
        ids_.try_emplace(std::string(text), static_cast<std::uint32_t>(ids_.size()));
    if (added) texts_.push_back(&it->first);
    last_ = it->second;
    return it->second;
  }
  const std::string& Text(std::uint32_t id) const { return *texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<const std::string*> texts_;
  std::optional<std::uint32_t> last_;
};

// One QSO line in the index: who logged whom, where (the band and mode, as
// one number), when; 24 bytes for each of millions.
struct Entry {
  std::uint32_t log, call, where, qso;
  std::int64_t at = 0;  // the minute with the log's clock corrected
};

// Who logged whom, as one number to compare.
std::uint64_t Who(const Entry& e) { return std::uint64_t{e.log} << 32 | e.call; }

bool ByCall(const Entry& a, const Entry& b) {
  const std::uint64_t x = Who(a), y = Who(b);
  if (x != y) return x < y;
  if (a.where != b.where) return a.where < b.where;
  return a.at < b.at;
}
bool ByTime(const Entry& a, const Entry& b) {
  if (a.log != b.log) return a.log < b.log;
  if (a.where != b.where) return a.where < b.where;
  return a.at < b.at;
}

// The number that a text begins with, as atol reads it; 0 for none.
long Serial(std::string_view s) {
  long n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}

// Exchanges match when equal, serial numbers also when equal as numbers.
bool SameExchange(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return readers::IsSerialNumber(a) && readers::IsSerialNumber(b) && Serial(a) == Serial(b);
}

std::int64_t Minute(double oleDate) { return std::llround(oleDate * 1440.0); }

int Median(std::vector<std::int64_t>& values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return static_cast<int>(values[values.size() / 2]);
}

// The numbers of the texts that the index compares: calls, and places (a
// band and a mode together).
struct Numbers {
  Ids calls, bands, modes;
  std::unordered_map<std::uint64_t, std::uint32_t> places;  // (band, mode): its place
  std::vector<std::uint32_t> bandOf, modeOf;                // [place]

  std::uint32_t Where(std::string_view band, std::string_view mode) {
    const std::uint32_t b = bands.Of(band), m = modes.Of(mode);
    const auto [it, added] =
        places.try_emplace(std::uint64_t{b} << 32 | m, static_cast<std::uint32_t>(bandOf.size()));
    if (added) {
      bandOf.push_back(b);
      modeOf.push_back(m);
    }
    return it->second;
  }
  const std::string& BandOf(std::uint32_t where) const { return bands.Text(bandOf[where]); }
  const std::string& ModeOf(std::uint32_t where) const { return modes.Text(modeOf[where]); }
};

// The fewest QSO lines of a clock block, and how many calls a unique line
// may list as possible.
constexpr std::size_t kBlockLines = 4;
constexpr std::size_t kPossibleCalls = 5;

class Checker {
 public:
  Checker(const std::vector<Entrant>& logs, const CheckOptions& options)
      : logs_(logs), options_(options) {}

  CrossCheckResult Run() {
    result_.verdicts.resize(logs_.size());
    result_.offsetMinutes.assign(logs_.size(), 0);
    result_.clockBlocks.resize(logs_.size());
    for (std::size_t i = 0; i < logs_.size(); ++i) {
      ownCall_.push_back(numbers_.calls.Of(logs_[i].log.callsign));
      logOfCall_[ownCall_.back()] = static_cast<int>(i);
    }
    JudgeLines();
    Index();
    EstimateOffsets();
    FindClockBlocks();
    clear_ = {};
    Recorrect();
    Pair();
    groupPairs_ = {};
    FindBustedCalls();
    FindWrongBands();
    CheckSerialsOfStationsWithoutLog();
    JudgeTheRest();
    return std::move(result_);
  }

 private:
  Verdict& Of(const Entry& e) { return result_.verdicts[e.log][e.qso]; }
  const Verdict& Of(const Entry& e) const { return result_.verdicts[e.log][e.qso]; }
  QsoLine Qso(const Entry& e) const { return logs_[e.log].log.qsos[e.qso]; }
  int LogOf(std::uint32_t call) const {
    if (call < logOfCallId_.size()) return logOfCallId_[call];
    const auto it = logOfCall_.find(call);
    return it == logOfCall_.end() ? -1 : it->second;
  }
  bool Open(const Entry& e) const { return Of(e).status == Status::Good && !paired_[e.log][e.qso]; }
  // A line that confirms the other side's: a good one, an X-QSO line, and a
  // QSO past the operating time, which was made though it earns nothing.
  bool Counts(const Entry& e) const {
    const Status s = Of(e).status;
    return s == Status::Good || s == Status::XQso || s == Status::OutOfTime;
  }
  // The clock offset of one line: its block's, or its log's.
  int OffsetOf(std::uint32_t log, std::uint32_t qso) const {
    for (const ClockBlock& b : result_.clockBlocks[log]) {
      if (qso >= b.firstQso && qso <= b.lastQso) return b.offsetMinutes;
    }
    return result_.offsetMinutes[log];
  }

  // One log's lines, numbered by `numbers`, into the index from `at` on.
  void JudgeLog(std::size_t i, Numbers& numbers, std::size_t& at) {
    const double first = options_.period.first, last = options_.period.last + 0.5 / 1440;
    const readers::CabrilloQsos& qsos = logs_[i].log.qsos;
    std::vector<Verdict>& verdicts = result_.verdicts[i];
    verdicts.resize(qsos.size());
    const std::vector<bool> past = options_.pastAllowance ? options_.pastAllowance(logs_[i].log)
                                                          : std::vector<bool>(qsos.size(), false);
    // The call, band and mode of the lines that count so far.
    std::unordered_set<std::uint64_t> worked;
    worked.reserve(qsos.size());
    for (std::size_t j = 0; j < qsos.size(); ++j) {
      const QsoLine q = qsos[j];
      Status& status = verdicts[j].status;
      if (!q.readable()) {
        status = Status::Invalid;
        continue;
      }
      const Entry e{static_cast<std::uint32_t>(i), numbers.calls.Of(q.call()),
                    numbers.Where(q.band(), q.mode()), static_cast<std::uint32_t>(j)};
      // Whether the call, band and mode are new to the lines that count.
      const auto isNew = [&] {
        return worked.insert(std::uint64_t{e.call} << 32 | e.where).second;
      };
      if (q.xQso()) {
        status = Status::XQso;
      } else if (q.time() < first || q.time() > last) {
        status = Status::OutOfPeriod;
      } else if (j < past.size() && past[j]) {
        status = Status::OutOfTime;
      } else if (!isNew()) {
        status = Status::Dupe;
      } else if (options_.badCalls.count(q.call())) {
        status = Status::BustedCall;
      }
      entries_[at++] = e;
    }
  }

  // What a line says of itself, in the order invalid, x-qso, out-of-period,
  // out-of-time, dupe, and the committee's bad calls; every line that is
  // read goes into the index. The logs are judged on every core, each part
  // numbering its calls and places on its own; the numbers are then made
  // the same for all, in the order the texts first appear.
  void JudgeLines() {
    std::vector<std::size_t> lineStart(logs_.size() + 1, 0);
    for (std::size_t i = 0; i < logs_.size(); ++i)
      lineStart[i + 1] = lineStart[i] + logs_[i].log.qsos.size();
    entries_.resize(lineStart.back());
    const std::size_t parts = program::Workers();
    const auto firstLog = [&](std::size_t w) { return logs_.size() * w / parts; };
    std::vector<Numbers> numbers(parts);
    std::vector<std::size_t> ends(parts);  // where each part's entries end
    program::OnEveryCore([&](std::size_t w) {
      std::size_t at = lineStart[firstLog(w)];
      for (std::size_t i = firstLog(w); i < firstLog(w + 1); ++i) JudgeLog(i, numbers[w], at);
      ends[w] = at;
    });
    std::size_t kept = 0;
    for (std::size_t w = 0; w < parts; ++w) {
      std::vector<std::uint32_t> callOf, whereOf;
      for (std::uint32_t id = 0; id < numbers[w].calls.size(); ++id)
        callOf.push_back(numbers_.calls.Of(numbers[w].calls.Text(id)));
      for (std::uint32_t id = 0; id < numbers[w].bandOf.size(); ++id)
        whereOf.push_back(numbers_.Where(numbers[w].BandOf(id), numbers[w].ModeOf(id)));
      for (std::size_t k = lineStart[firstLog(w)]; k < ends[w]; ++k) {
        Entry e = entries_[k];
        e.call = callOf[e.call];
        e.where = whereOf[e.where];
        entries_[kept++] = e;
      }
    }
    entries_.resize(kept);
    paired_.resize(logs_.size());
    for (std::size_t i = 0; i < logs_.size(); ++i) paired_[i].assign(logs_[i].log.qsos.size(), 0);
    // Every call now has its number: which log each one sent, by number.
    logOfCallId_.assign(numbers_.calls.size(), -1);
    for (const auto& [call, log] : logOfCall_) logOfCallId_[call] = log;
  }

  // The index in the order of logs, calls, places and minutes as logged.
  // The lines come in the order of the logs: each log's part is sorted on
  // its own, on every core. The pairs of groups that may hold one QSO are
  // found once, for the clear matches and for the pairing.
  void Index() {
    if (entries_.size() > UINT32_MAX) throw std::length_error("more than 2^32 QSO lines");
    logStart_.assign(logs_.size() + 1, 0);
    for (const Entry& e : entries_) ++logStart_[e.log + 1];
    for (std::size_t log = 0; log < logs_.size(); ++log) logStart_[log + 1] += logStart_[log];
    std::atomic<std::size_t> next{0};
    program::OnEveryCore([&](std::size_t) {
      for (std::size_t log; (log = next++) < logs_.size();) {
        const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log]),
                   end = entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log + 1]);
        for (auto it = begin; it != end; ++it) it->at = Minute(Qso(*it).time());
        std::sort(begin, end, ByCall);
      }
    });
    groupPairs_.assign(program::Workers(), {});
    program::OnEveryCore([&](std::size_t worker) {
      const std::size_t parts = program::Workers();
      const std::size_t from = logStart_[logs_.size() * worker / parts],
                        to = logStart_[logs_.size() * (worker + 1) / parts];
      for (std::size_t g = from; g < to;) {
        const Entry& e = entries_[g];
        std::size_t end = g;
        while (end < to && entries_[end].log == e.log && entries_[end].call == e.call &&
               entries_[end].where == e.where) {
          ++end;
        }
        const int other = LogOf(e.call);
        if (other > static_cast<int>(e.log)) {
          const auto [ob, oe] = Group(static_cast<std::uint32_t>(other), ownCall_[e.log], e.where);
          if (ob < oe) {
            groupPairs_[worker].push_back(
                {static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(end),
                 static_cast<std::uint32_t>(ob), static_cast<std::uint32_t>(oe)});
          }
        }
        g = end;
      }
    });
  }

  // The corrected minutes once the offsets and blocks are known. A log's
  // offset moves all its lines alike, so only the groups of logs with clock
  // blocks need sorting again.
  void Recorrect() {
    for (Entry& e : entries_) e.at = Minute(Qso(e).time()) - OffsetOf(e.log, e.qso);
    for (std::size_t g = 0; g < entries_.size();) {
      std::size_t end = g + 1;
      while (end < entries_.size() && Who(entries_[end]) == Who(entries_[g]) &&
             entries_[end].where == entries_[g].where)
        ++end;
      if (end - g > 1 && !result_.clockBlocks[entries_[g].log].empty())
        std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(g),
                  entries_.begin() + static_cast<std::ptrdiff_t>(end), ByCall);
      g = end;
    }
  }

  // The entries of `log` that worked `call` on `band` and `mode`.
  std::pair<std::size_t, std::size_t> Group(std::uint32_t log, std::uint32_t call,
                                            std::uint32_t where) const {
    const Entry low{log, call, where, 0, INT64_MIN}, high{log, call, where, 0, INT64_MAX};
    const auto [from, to] = LogRange(log);
    const auto begin = std::lower_bound(from, to, low, ByCall);
    const auto end = std::upper_bound(begin, to, high, ByCall);
    return {static_cast<std::size_t>(begin - entries_.begin()),
            static_cast<std::size_t>(end - entries_.begin())};
  }

  // The entries of one log: the index is sorted by log first.
  std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator> LogRange(
      std::uint32_t log) const {
    return {entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log]),
            entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log + 1])};
  }

  // The entries of `log` that worked `call`, on any band and mode.
  std::pair<std::size_t, std::size_t> Calls(std::uint32_t log, std::uint32_t call) const {
    const Entry low{log, call, 0, 0, INT64_MIN};
    const Entry high{log, call, UINT32_MAX, 0, INT64_MAX};
    const auto [from, to] = LogRange(log);
    const auto begin = std::lower_bound(from, to, low, ByCall);
    const auto end = std::upper_bound(begin, to, high, ByCall);
    return {static_cast<std::size_t>(begin - entries_.begin()),
            static_cast<std::size_t>(end - entries_.begin())};
  }

  // Calls over the groups of QSO lines of two logs with each other, on one
  // band and mode: fn(worker, begin, end, otherBegin, otherEnd), each pair
  // once, on every core. A line belongs to one group and a group to one
  // pair, so that the calls of the workers share no line.
  template <typename Fn>
  void ForEachPairOfGroups(Fn fn) {
    program::OnEveryCore([&](std::size_t worker) {
      for (const GroupPair& p : groupPairs_[worker]) fn(worker, p.a, p.aEnd, p.b, p.bEnd);
    });
  }

  // The QSOs that match without doubt: one line each way on the band and
  // mode; (log, its QSO, partner, difference of the logged minutes, a
  // difference of more than 2^30 minutes, two thousand years, counting as
  // that).
  struct Clear {
    std::uint32_t log, qso, partner;
    std::int32_t difference;
  };
  // Taken before any clock is corrected: the entries' minutes are as logged.
  std::vector<Clear> ClearMatches() {
    const auto difference = [](std::int64_t d) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, -(1 << 30), 1 << 30));
    };
    const auto isClear = [](const GroupPair& p) { return p.aEnd - p.a == 1 && p.bEnd - p.b == 1; };
    // Placed by log, then each log's sorted by line.
    std::vector<std::size_t> start(logs_.size() + 1, 0);
    for (const std::vector<GroupPair>& part : groupPairs_) {
      for (const GroupPair& p : part) {
        if (!isClear(p)) continue;
        ++start[entries_[p.a].log + 1];
        ++start[entries_[p.b].log + 1];
      }
    }
    for (std::size_t log = 0; log < logs_.size(); ++log) start[log + 1] += start[log];
    std::vector<Clear> clear(start.back());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const std::vector<GroupPair>& part : groupPairs_) {
      for (const GroupPair& p : part) {
        if (!isClear(p)) continue;
        const Entry &x = entries_[p.a], &y = entries_[p.b];
        clear[next[x.log]++] = {x.log, x.qso, y.log, difference(x.at - y.at)};
        clear[next[y.log]++] = {y.log, y.qso, x.log, difference(y.at - x.at)};
      }
    }
    std::atomic<std::size_t> nextLog{0};
    program::OnEveryCore([&](std::size_t) {
      for (std::size_t log; (log = nextLog++) < logs_.size();) {
        std::sort(clear.begin() + static_cast<std::ptrdiff_t>(start[log]),
                  clear.begin() + static_cast<std::ptrdiff_t>(start[log + 1]),
                  [](const Clear& a, const Clear& b) { return a.qso < b.qso; });
      }
    });
    return clear;
  }

  // A log's clock offset: the median difference to its partners' times over
  // the QSOs that match without doubt within an hour, taken twice so that
  // the partners' offsets count.
  void EstimateOffsets() {
    clear_ = ClearMatches();
    for (int round = 0; round < 2; ++round) {
      std::vector<int> next(logs_.size(), 0);
      std::vector<std::int64_t> values;
      for (std::size_t k = 0; k < clear_.size();) {
        const std::uint32_t log = clear_[k].log;
        values.clear();
        for (; k < clear_.size() && clear_[k].log == log; ++k) {
          if (std::llabs(clear_[k].difference) > 60) continue;
          values.push_back(clear_[k].difference + result_.offsetMinutes[clear_[k].partner]);
        }
        next[log] = Median(values);
      }
      result_.offsetMinutes = next;
    }
  }

  // Runs of at least kBlockLines clear matches, in the order of the log's
  // lines, whose offset differs from the log's by more than the window and
  // agrees within it among them: a clock that jumped (reset at midnight, a
  // computer swapped) for a block of the log.
  void FindClockBlocks() {
    const std::int64_t window = options_.windowMinutes;
    for (std::size_t k = 0; k < clear_.size();) {
      const std::uint32_t log = clear_[k].log;
      std::size_t end = k;
      while (end < clear_.size() && clear_[end].log == log) ++end;
      const std::int64_t own = result_.offsetMinutes[log];
      const auto offsetAt = [&](std::size_t i) {
        return clear_[i].difference + result_.offsetMinutes[clear_[i].partner];
      };
      // A run [from, to) of clear matches off the log's clock and agreeing
      // among them; the block reaches to the lines of the matches around it.
      for (std::size_t from = k; from < end;) {
        if (std::llabs(offsetAt(from) - own) <= window) {
          ++from;
          continue;
        }
        std::size_t to = from + 1;
        while (to < end && std::llabs(offsetAt(to) - offsetAt(from)) <= window) ++to;
        if (to - from >= kBlockLines) {
          std::vector<std::int64_t> offsets;
          for (std::size_t i = from; i < to; ++i) offsets.push_back(offsetAt(i));
          const int offset = Median(offsets);
          // Between the last match on the log's clock and the first on the
          // block's, the clock jumped where the logged times jump most its
          // way; and back where they jump most the other way.
          const std::size_t first =
              from > k ? Jump(log, clear_[from - 1].qso, clear_[from].qso, offset - own) : 0;
          const std::size_t last =
              to < end ? Jump(log, clear_[to - 1].qso, clear_[to].qso, own - offset) - 1
                       : logs_[log].log.qsos.size() - 1;
          result_.clockBlocks[log].push_back({first, last, offset});
        }
        from = to;
      }
      k = end;
    }
  }

  // The line in (`after`, `upTo`] of the log where the logged time jumps
  // furthest in the direction of `shift`: the first line on the new clock.
  std::size_t Jump(std::uint32_t log, std::size_t after, std::size_t upTo,
                   std::int64_t shift) const {
    const readers::CabrilloQsos& qsos = logs_[log].log.qsos;
    std::size_t best = upTo;
    double most = -1e300;
    std::optional<double> previous;
    for (std::size_t j = after; j <= upTo; ++j) {
      if (!qsos[j].readable()) continue;
      const double minute = qsos[j].time() * 1440.0;
      if (previous) {
        const double jump = (minute - *previous) * (shift < 0 ? -1.0 : 1.0);
        if (jump > most) {
          most = jump;
          best = j;
        }
      }
      previous = minute;
    }
    return best;
  }

  // QSOs that both logs hold within the window, paired in time order.
  void Pair() {
    const std::int64_t window = options_.windowMinutes;
    ForEachPairOfGroups(
        [&](std::size_t, std::size_t a, std::size_t aEnd, std::size_t b, std::size_t bEnd) {
          while (a < aEnd && b < bEnd) {
            const Entry &x = entries_[a], &y = entries_[b];
            if (!Counts(x) || paired_[x.log][x.qso]) {
              ++a;
              continue;
            }
            if (!Counts(y) || paired_[y.log][y.qso]) {
              ++b;
              continue;
            }
            const std::int64_t d = x.at - y.at;
            if (std::llabs(d) <= window) {
              Confirm(x, y);
              Confirm(y, x);
              ++a;
              ++b;
            } else if (d < 0) {
              ++a;
            } else {
              ++b;
            }
          }
        });
  }

  // The verdict names the other log's line that confirms or contradicts it.
  void Match(Verdict& v, const Entry& other) const {
    v.matchLog = static_cast<int>(other.log);
    v.matchQso = other.qso;
    v.matchLine = static_cast<std::uint32_t>(Qso(other).line());
  }

  // `mine` is confirmed by the other log's line `theirs`: good, unless what
  // it received is not what the other station sent.
  void Confirm(const Entry& mine, const Entry& theirs) {
    paired_[mine.log][mine.qso] = 1;
    Verdict& v = Of(mine);
    Match(v, theirs);
    if (v.status != Status::Good) return;  // an X-QSO stays what it is
    const QsoLine m = Qso(mine), t = Qso(theirs);
    if (m.rcvdRst() != t.sentRst() || !SameExchange(m.rcvdExch(), t.sentExch())) {
      v.status = Status::BustedExchange;
      v.Detail().expected = m.rcvdRst() != t.sentRst()
                                ? std::string(t.sentRst()) + " " + std::string(t.sentExch())
                                : std::string(t.sentExch());
    }
  }

  // Whether `logged` may be a miscopy of the call `sent`, `minutes` apart:
  // one edit or a slip (MayBeMiscopied), or two edits within half the
  // window. The edits, or 0 when it may not.
  std::size_t Miscopy(std::string_view logged, std::string_view sent, bool cw,
                      std::int64_t minutes) const {
    if (options_.goodCalls.count(logged)) return 0;  // the committee says it is right
    if (readers::MayBeMiscopied(logged, sent, cw)) return 1;
    if (2 * std::llabs(minutes) <= options_.windowMinutes &&
        readers::EditDistance(logged, sent, 2) == 2) {
      return 2;
    }
    return 0;
  }

  // A line that the other log does not hold may be one whose call was
  // miscopied: the station that was really worked logged this one at that
  // band, mode and time, and its call is close to the one logged. Of several
  // such lines, the one whose frequency agrees within 1 kHz, then the
  // nearest in time, then the fewest edits.
  void FindBustedCalls() {
    // The lines that may be a miscopy: those no log confirmed yet.
    byTime_.clear();
    for (const Entry& e : entries_) {
      if (Open(e)) byTime_.push_back(e);
    }
    std::sort(byTime_.begin(), byTime_.end(), ByTime);
    const std::int64_t window = options_.windowMinutes;
    for (const Entry& theirs : entries_) {
      if (!Open(theirs)) continue;
      const int miscopier = LogOf(theirs.call);
      if (miscopier < 0) continue;
      const std::string& sent = logs_[theirs.log].log.callsign;
      const QsoLine said = Qso(theirs);
      const bool cw = said.mode() == "CW";
      // Both sides' minutes are corrected, so lines of clock blocks are found
      // where they belong.
      const Entry low{static_cast<std::uint32_t>(miscopier), 0, theirs.where, 0,
                      theirs.at - window};
      const Entry high{static_cast<std::uint32_t>(miscopier), 0, theirs.where, 0,
                       theirs.at + window};
      const Entry* best = nullptr;
      std::tuple<int, std::int64_t, std::size_t> bestRank{};
      std::int64_t minute = INT64_MIN;
      std::size_t ofMinute = 0;
      for (auto it = std::lower_bound(byTime_.begin(), byTime_.end(), low, ByTime);
           it != byTime_.end() && !ByTime(high, *it); ++it) {
        // At most kBustCandidatesPerMinute lines of one minute are looked
        // at, so that a log of many lines in one minute costs no more than
        // a real one for each line that worked it.
        if (it->at != minute) {
          minute = it->at;
          ofMinute = 0;
        }
        if (++ofMinute > kBustCandidatesPerMinute) {
          Entry next = *it;
          next.at = minute + 1;
          it = std::lower_bound(it, byTime_.end(), next, ByTime) - 1;
          continue;
        }
        if (!Open(*it)) continue;
        const std::int64_t apart = std::llabs(it->at - theirs.at);
        const std::size_t edits = Miscopy(Qso(*it).call(), sent, cw, apart);
        if (edits == 0) continue;
        const QsoLine logged = Qso(*it);
        const std::uint32_t a = said.freqKhz(), b = logged.freqKhz();
        const bool sameFrequency = a > 0 && b > 0 && (a > b ? a - b : b - a) <= 1;
        const std::tuple<int, std::int64_t, std::size_t> rank{sameFrequency ? 0 : 1, apart, edits};
        if (!best || rank < bestRank) {
          best = &*it;
          bestRank = rank;
        }
      }
      if (!best) continue;
      Verdict& busted = Of(*best);
      busted.status = Status::BustedCall;
      busted.Detail().corrected = sent;
      Match(busted, theirs);
      paired_[best->log][best->qso] = 1;
      // The station that logged the call right keeps its QSO.
      paired_[theirs.log][theirs.qso] = 1;
      Match(Of(theirs), *best);
    }
  }

  // The band of the line before and after a QSO in its own log: how many of
  // the two are on `band`.
  int NeighboursOn(std::uint32_t log, std::uint32_t qso, std::string_view band) const {
    const readers::CabrilloQsos& qsos = logs_[log].log.qsos;
    int on = 0;
    for (int step : {-1, 1}) {
      for (std::int64_t k = static_cast<std::int64_t>(qso) + step;
           k >= 0 && k < static_cast<std::int64_t>(qsos.size()); k += step) {
        const QsoLine q = qsos[static_cast<std::size_t>(k)];
        if (!q.readable() || q.xQso()) continue;
        on += q.band() == band;
        break;
      }
    }
    return on;
  }

  // Both logs hold the QSO within the window, each naming the other on the
  // same mode, but on different bands: the side whose neighbouring lines are
  // on the other side's band logged the wrong band; the other side keeps its
  // QSO. When the neighbours do not tell, both stay unconfirmed.
  void FindWrongBands() {
    const std::int64_t window = options_.windowMinutes;
    for (const Entry& x : entries_) {
      if (!Open(x)) continue;
      const int other = LogOf(x.call);
      if (other < 0 || static_cast<std::uint32_t>(other) == x.log) continue;
      const auto [begin, end] = Calls(static_cast<std::uint32_t>(other), ownCall_[x.log]);
      for (std::size_t k = begin; k < end; ++k) {
        const Entry& y = entries_[k];
        if (y.where == x.where || numbers_.modeOf[y.where] != numbers_.modeOf[x.where] ||
            !Open(y) || std::llabs(y.at - x.at) > window)
          continue;
        const int xOff = NeighboursOn(x.log, x.qso, Qso(y).band());
        const int yOff = NeighboursOn(y.log, y.qso, Qso(x).band());
        if (xOff == yOff) continue;
        const Entry& wrong = xOff > yOff ? x : y;
        const Entry& right = xOff > yOff ? y : x;
        Confirm(right, wrong);
        paired_[wrong.log][wrong.qso] = 1;
        Verdict& v = Of(wrong);
        v.status = Status::WrongBand;
        Match(v, right);
        break;
      }
    }
  }

  // A station that sent no log still sent serial numbers that grow with
  // time, each one once. Over every line that worked it, in corrected time
  // order (in one minute by serial), the longest run of serials that grows
  // is taken as what it sent;
  // a serial off that run, and outside what the run's neighbours allow
  // within the window's time, is a busted exchange, with the serial that
  // fits there as the expected one.
  void CheckSerialsOfStationsWithoutLog() {
    const std::int64_t window = options_.windowMinutes;
    // The open lines of stations without a log: (index, serial received).
    std::vector<std::pair<std::size_t, long>> open;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (LogOf(entries_[k].call) >= 0 || !Open(entries_[k])) continue;
      open.emplace_back(k, Serial(Qso(entries_[k]).rcvdExch()));
    }
    std::sort(open.begin(), open.end(), [&](const auto& a, const auto& b) {
      return std::tie(entries_[a.first].call, entries_[a.first].at, a.second) <
             std::tie(entries_[b.first].call, entries_[b.first].at, b.second);
    });
    std::vector<std::size_t> order;
    order.reserve(open.size());
    for (const auto& [k, serial] : open) order.push_back(k);
    open = {};
    std::vector<const Entry*> lines;
    std::vector<long> serials;
    for (std::size_t g = 0; g < order.size();) {
      const std::uint32_t call = entries_[order[g]].call;
      std::size_t end = g;
      lines.clear();
      serials.clear();
      for (; end < order.size() && entries_[order[end]].call == call; ++end) {
        const Entry& e = entries_[order[end]];
        const std::string_view rcvd = Qso(e).rcvdExch();
        if (!Open(e) || !readers::IsSerialNumber(rcvd) || rcvd.empty()) continue;
        lines.push_back(&e);
        serials.push_back(Serial(rcvd));
      }
      g = end;
      if (LogOf(call) >= 0 || lines.size() < 3) continue;
      const std::vector<bool> kept = GrowingRun(serials);
      std::vector<std::size_t> run;  // the kept lines, in time order; their serials grow
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (kept[i]) run.push_back(i);
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (kept[i]) continue;
        // The run's serials around it, widened by the window's time.
        const std::int64_t at = lines[i]->at;
        const auto before = std::partition_point(
            run.begin(), run.end(), [&](std::size_t j) { return lines[j]->at < at - window; });
        const auto after = std::partition_point(
            run.begin(), run.end(), [&](std::size_t j) { return lines[j]->at <= at + window; });
        // The first and last lines have a neighbour on one side only: the
        // serials may grow without end after the last.
        if (before == run.begin() && after == run.end()) continue;
        const long low = before == run.begin() ? LONG_MIN : serials[*(before - 1)];
        const long high = after == run.end() ? LONG_MAX : serials[*after];
        if (serials[i] >= low && serials[i] <= high) continue;
        Verdict& v = Of(*lines[i]);
        v.status = Status::BustedExchange;
        v.Detail().expected = std::to_string(Expected(serials[i], low, high));
      }
    }
  }

  // Which of the serials form the longest run that grows.
  static std::vector<bool> GrowingRun(const std::vector<long>& serials) {
    const std::size_t n = serials.size();
    std::vector<std::size_t> parent(n, n), tailIndex;
    for (std::size_t i = 0; i < n; ++i) {
      const auto at = std::lower_bound(
          tailIndex.begin(), tailIndex.end(), serials[i],
          [&serials](std::size_t index, long value) { return serials[index] < value; });
      const std::size_t length = static_cast<std::size_t>(at - tailIndex.begin());
      if (length > 0) parent[i] = tailIndex[length - 1];
      if (at == tailIndex.end()) {
        tailIndex.push_back(i);
      } else {
        *at = i;
      }
    }
    std::vector<bool> kept(n, false);
    for (std::size_t i = tailIndex.empty() ? n : tailIndex.back(); i < n; i = parent[i])
      kept[i] = true;
    return kept;
  }

  // The serial that the station most likely sent where `logged` was
  // copied, between `low` and `high` (either may be open): the logged one
  // off by one or with two neighbouring digits swapped, when that fits,
  // else the middle, or next to the one bound.
  static long Expected(long logged, long low, long high) {
    std::vector<long> near = {logged - 1, logged + 1};
    const std::string digits = std::to_string(logged);
    for (std::size_t k = 0; k + 1 < digits.size(); ++k) {
      std::string swapped = digits;
      std::swap(swapped[k], swapped[k + 1]);
      near.push_back(std::atol(swapped.c_str()));
    }
    for (long candidate : near) {
      if (candidate >= low && candidate <= high && candidate > 0) return candidate;
    }
    if (low == LONG_MIN) return std::max(1L, high - 1);
    if (high == LONG_MAX) return low + 1;
    return low + (high - low) / 2;
  }

  // What no log confirmed: NIL when the worked station sent a log (unless
  // the committee knows that log is incomplete); good when others worked it
  // too, when the super-check-partial list or the committee knows it; else
  // unique, with the calls it may have been.
  void JudgeTheRest() {
    std::vector<std::uint32_t> workedBy(numbers_.calls.size(), 0);  // [call]: how many logs hold it
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (k == 0 || entries_[k].log != entries_[k - 1].log ||
          entries_[k].call != entries_[k - 1].call) {
        ++workedBy[entries_[k].call];
      }
    }
    for (std::uint32_t call = 0; call < workedBy.size(); ++call) {
      if (workedBy[call] > 0 && LogOf(call) < 0)
        result_.withoutLog.emplace_back(numbers_.calls.Text(call), workedBy[call]);
    }
    for (const Entry& e : entries_) {
      Verdict& v = Of(e);
      if (!Open(e)) continue;
      const std::string_view call = Qso(e).call();
      if (const int other = LogOf(e.call); other >= 0) {
        if (!options_.incompleteLogs.count(logs_[static_cast<std::size_t>(other)].log.callsign))
          v.status = Status::Nil;
      } else if (workedBy[e.call] < 2 && !options_.goodCalls.count(call) &&
                 !(options_.knownCalls && options_.knownCalls->Holds(call))) {
        v.status = Status::Unique;
        v.Detail().possibleCalls = PossibleCalls(call, Qso(e).mode() == "CW");
      }
    }
  }

  // The submitted logs' own calls that a unique call may have been.
  std::vector<std::string> PossibleCalls(std::string_view call, bool cw) {
    if (variants_.empty()) {
      for (std::size_t i = 0; i < logs_.size(); ++i) {
        const std::string& own = logs_[i].log.callsign;
        for (std::size_t k = 0; k < own.size(); ++k)
          variants_.emplace(own.substr(0, k) + own.substr(k + 1), i);
        variants_.emplace(own, i);
      }
    }
    std::vector<std::string> out;
    const auto consider = [&](const std::string& key) {
      const auto [begin, end] = variants_.equal_range(key);
      for (auto it = begin; it != end && out.size() < kPossibleCalls; ++it) {
        const std::string& own = logs_[it->second].log.callsign;
        if (readers::MayBeMiscopied(call, own, cw) &&
            std::find(out.begin(), out.end(), own) == out.end())
          out.push_back(own);
      }
    };
    consider(std::string(call));
    for (std::size_t k = 0; k < call.size() && k < 32; ++k)
      consider(std::string(call.substr(0, k)) + std::string(call.substr(k + 1)));
    std::sort(out.begin(), out.end());
    return out;
  }

  const std::vector<Entrant>& logs_;
  const CheckOptions& options_;
  CrossCheckResult result_;
  Numbers numbers_;
  std::vector<std::uint32_t> ownCall_;  // each log's callsign, as a number
  std::unordered_map<std::uint32_t, int> logOfCall_;
  std::vector<int> logOfCallId_;       // the same, by the call's number
  std::vector<std::size_t> logStart_;  // where each log's entries begin in the index
  std::vector<Entry> entries_, byTime_;
  std::vector<Clear> clear_;
  // The index's groups [a, aEnd) and [b, bEnd) of two logs with each other
  // on one band and mode, as each worker found them; the groups keep their
  // places when their lines are sorted again.
  struct GroupPair {
    std::uint32_t a, aEnd, b, bEnd;
  };
  std::vector<std::vector<GroupPair>> groupPairs_;
  // [log][QSO]: whether a line of another log confirms or decides the line;
  // bytes, so that threads may set lines of their own side by side.
  std::vector<std::vector<std::uint8_t>> paired_;
  std::unordered_multimap<std::string, std::size_t> variants_;  // own calls' one-deletion variants
};

}  // namespace

CrossCheckResult CrossCheck(const std::vector<Entrant>& logs, const CheckOptions& options) {
  return Checker(logs, options).Run();
}

}  // namespace kvaro::checker
