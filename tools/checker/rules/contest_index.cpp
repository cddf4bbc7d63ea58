/*
 * Builds the index of every readable QSO line: an Entry of its log, call number, band-and-mode
 * place, line number and minute, with calls, bands and modes numbered once for all logs. The
 * constructor runs its steps in a fixed order, since each needs the one before. Own callsigns are
 * numbered first; Number then fills and numbers the entries. Sort orders each log's block by call,
 * place and minute. FindGroupPairs relies on that order and on logOfCall_ to pair a log's lines
 * for another station with that station's lines for it on the same place.
 */
#include "tools/checker/rules/contest_index.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "tools/program/parallel.h"

namespace kvaro::checker {
namespace {

// This compares only within one log's block, so the log itself is not compared.
bool ByCall(const Entry& a, const Entry& b) {
  if (a.call != b.call) return a.call < b.call;
  if (a.where != b.where) return a.where < b.where;
  return a.at < b.at;
}

// The calls and places that one part of the logs names, numbered in the
// order they first appear.
struct PartNumbers {
  Ids calls, bands, modes;
  // A place key packs the band number into the high 32 bits and the mode number into the low 32.
  std::unordered_map<std::uint64_t, std::uint32_t> places;
  std::vector<std::uint32_t> bandOf, modeOf;

  std::uint32_t Where(std::string_view band, std::string_view mode) {
    const std::uint32_t b = bands.Of(band), m = modes.Of(mode);
    // A new band-and-mode pair gets the next place number, which is the count of places so far.
    const auto [it, added] =
        places.try_emplace(std::uint64_t{b} << 32 | m, static_cast<std::uint32_t>(bandOf.size()));
    if (added) {
      bandOf.push_back(b);
      modeOf.push_back(m);
    }
    return it->second;
  }
};

}  // namespace

std::uint32_t Ids::Of(std::string_view text) {
  // Bands and modes come in long runs of one text.
  if (last_ && *texts_[*last_] == text) return *last_;
  auto it = ids_.find(text);
  if (it == ids_.end()) {
    it = ids_.emplace(std::string(text), static_cast<std::uint32_t>(ids_.size())).first;
    // texts_ keeps a pointer to the map's own key, which an unordered_map does not move when it
    // rehashes, so each number maps back to its text.
    texts_.push_back(&it->first);
  }
  last_ = it->second;
  return it->second;
}

ContestIndex::ContestIndex(const std::vector<Entrant>& logs) : logs_(logs) {
  // Own callsigns are numbered before any QSO line's call, so every log has a call number to index
  // logOfCall_ by.
  for (const Entrant& e : logs_) ownCall_.push_back(calls_.Of(e.log.callsign));
  Number();
  Sort();
  FindGroupPairs();
}

// Every readable line into the index, the logs numbered on every core, each
// part numbering its calls and places on its own; the numbers are then made
// the same for all, in the order the texts first appear.
void ContestIndex::Number() {
  // Offsets count every line, readable or not, so each worker writes into a region of its own; the
  // gaps left by unreadable lines are squeezed out below.
  std::vector<std::size_t> lineStart(logs_.size() + 1, 0);
  for (std::size_t i = 0; i < logs_.size(); ++i)
    lineStart[i + 1] = lineStart[i] + logs_[i].log.qsos.size();
  if (lineStart.back() > UINT32_MAX) throw std::length_error("more than 2^32 QSO lines");
  entries_.resize(lineStart.back());
  const std::size_t parts = program::Workers();
  // Logs are split evenly by count: 10 logs over 4 workers start at 0, 2, 5 and 7.
  const auto firstLog = [&](std::size_t w) { return logs_.size() * w / parts; };
  std::vector<PartNumbers> numbers(parts);
  std::vector<std::size_t> ends(parts);
  program::OnEveryCore([&](std::size_t w) {
    std::size_t at = lineStart[firstLog(w)];
    for (std::size_t i = firstLog(w); i < firstLog(w + 1); ++i) {
      const readers::CabrilloQsos& qsos = logs_[i].log.qsos;
      for (std::size_t j = 0; j < qsos.size(); ++j) {
        const QsoLine q = qsos[j];
        if (!q.readable()) continue;
        entries_[at++] = {static_cast<std::uint32_t>(i), numbers[w].calls.Of(q.call()),
                          numbers[w].Where(q.band(), q.mode()), static_cast<std::uint32_t>(j),
                          MinuteNumber(q.minute())};
      }
    }
    ends[w] = at;
  });
  std::size_t kept = 0;
  // Parts are merged in log order, so global numbers follow first appearance across the logs.
  // Compacting in place works because the write position `kept` never passes the read position
  // `k`.
  for (std::size_t w = 0; w < parts; ++w) {
    std::vector<std::uint32_t> callOf, whereOf;
    for (std::uint32_t id = 0; id < numbers[w].calls.size(); ++id)
      callOf.push_back(calls_.Of(numbers[w].calls.Text(id)));
    for (std::uint32_t id = 0; id < numbers[w].bandOf.size(); ++id) {
      const std::uint32_t b = bands_.Of(numbers[w].bands.Text(numbers[w].bandOf[id]));
      const std::uint32_t m = modes_.Of(numbers[w].modes.Text(numbers[w].modeOf[id]));
      const auto [it, added] = places_.try_emplace(std::uint64_t{b} << 32 | m,
                                                   static_cast<std::uint32_t>(bandOf_.size()));
      if (added) {
        bandOf_.push_back(b);
        modeOf_.push_back(m);
      }
      whereOf.push_back(it->second);
    }
    for (std::size_t k = lineStart[firstLog(w)]; k < ends[w]; ++k) {
      Entry e = entries_[k];
      e.call = callOf[e.call];
      e.where = whereOf[e.where];
      entries_[kept++] = e;
    }
  }
  entries_.resize(kept);
  logOfCall_.assign(calls_.size(), -1);
  // A call with no log stays -1; if two logs share a callsign, the later log is kept.
  for (std::size_t i = 0; i < logs_.size(); ++i) logOfCall_[ownCall_[i]] = static_cast<int>(i);
}

// Each log's part of the index sorted by call, place and minute, on every
// core.
void ContestIndex::Sort() {
  // Number leaves the entries grouped by log in log order, so counting gives each log's block from
  // logStart_[log] to logStart_[log + 1].
  logStart_.assign(logs_.size() + 1, 0);
  for (const Entry& e : entries_) ++logStart_[e.log + 1];
  for (std::size_t log = 0; log < logs_.size(); ++log) logStart_[log + 1] += logStart_[log];
  std::atomic<std::size_t> next{0};
  program::OnEveryCore([&](std::size_t) {
    for (std::size_t log; (log = next++) < logs_.size();) {
      std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log]),
                entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log + 1]), ByCall);
    }
  });
}

std::pair<std::size_t, std::size_t> ContestIndex::Calls(std::uint32_t log,
                                                        std::uint32_t call) const {
  // These bounds span every place and minute of the call within the log.
  const Entry low{log, call, 0, 0, INT64_MIN}, high{log, call, UINT32_MAX, 0, INT64_MAX};
  const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log]);
  const auto to = entries_.begin() + static_cast<std::ptrdiff_t>(logStart_[log + 1]);
  const auto begin = std::lower_bound(from, to, low, ByCall);
  const auto end = std::upper_bound(begin, to, high, ByCall);
  return {static_cast<std::size_t>(begin - entries_.begin()),
          static_cast<std::size_t>(end - entries_.begin())};
}

// The pairs of groups that may hold one QSO, found by each worker in its
// part of the logs: a group of the lower-numbered log with its partner's.
void ContestIndex::FindGroupPairs() {
  const std::size_t parts = program::Workers();
  groupPairs_.assign(parts, {});
  program::OnEveryCore([&](std::size_t worker) {
    const std::size_t from = logStart_[logs_.size() * worker / parts],
                      to = logStart_[logs_.size() * (worker + 1) / parts];
    // Each worker's range starts on a log boundary, so no group spans two workers.
    for (std::size_t g = from; g < to;) {
      const Entry& e = entries_[g];
      std::size_t end = g;
      while (end < to && entries_[end].log == e.log && entries_[end].call == e.call &&
             entries_[end].where == e.where) {
        ++end;
      }
      const int other = LogOf(e.call);
      // Only the lower-numbered log of a pair searches, so each pair of groups is found once; a
      // call with no log (-1) never qualifies.
      if (other > static_cast<int>(e.log)) {
        const auto [cb, ce] = Calls(static_cast<std::uint32_t>(other), ownCall_[e.log]);
        // The other log's lines for our call are sorted by place, so those on our place form one
        // run.
        const auto first = std::partition_point(entries_.begin() + static_cast<std::ptrdiff_t>(cb),
                                                entries_.begin() + static_cast<std::ptrdiff_t>(ce),
                                                [&e](const Entry& x) { return x.where < e.where; });
        std::size_t ob = static_cast<std::size_t>(first - entries_.begin()), oe = ob;
        while (oe < ce && entries_[oe].where == e.where) ++oe;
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

}  // namespace kvaro::checker
