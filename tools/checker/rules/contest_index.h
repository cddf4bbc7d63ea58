// The index of a contest that every rule of the cross-check reads: each
// readable QSO line of every log as a small entry (who logged whom, where
// and when), the logs in order and each log's entries by call, place and
// minute; the numbers of the calls and places; which log each call sent;
// and the pairs of groups of two logs that may hold one QSO. Built once,
// read-only after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/checker/cross_check.h"

namespace kvaro::checker {

using QsoLine = readers::CabrilloQsos::Line;

// Small numbers for texts, so that the index compares numbers.
class Ids {
 public:
  std::uint32_t Of(std::string_view text);
  const std::string& Text(std::uint32_t id) const { return *texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  // Looked up by a view of the text, without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  std::vector<const std::string*> texts_;
  std::optional<std::uint32_t> last_;
};

// One QSO line in the index: who logged whom, where (the band and mode, as
// one number), when (the minute as logged, MinuteNumber); 24 bytes for each
// of millions.
struct Entry {
  std::uint32_t log, call, where, qso;
  std::int64_t at = 0;
};

// The entries of `log` that named `call` on one place: [begin, end) of the
// index; and two such groups of two logs with each other.
struct GroupPair {
  std::uint32_t a, aEnd, b, bEnd;
};

class ContestIndex {
 public:
  explicit ContestIndex(const std::vector<Entrant>& logs);

  const std::vector<Entrant>& logs() const { return logs_; }
  const std::vector<Entry>& entries() const { return entries_; }
  QsoLine Qso(const Entry& e) const { return logs_[e.log].log.qsos[e.qso]; }
  QsoLine Qso(std::uint32_t log, std::size_t qso) const { return logs_[log].log.qsos[qso]; }

  // The log that `call` sent, or -1.
  int LogOf(std::uint32_t call) const { return call < logOfCall_.size() ? logOfCall_[call] : -1; }
  // Each log's own callsign, as a number.
  std::uint32_t OwnCall(std::uint32_t log) const { return ownCall_[log]; }
  const std::string& CallText(std::uint32_t call) const { return calls_.Text(call); }
  std::size_t CallCount() const { return calls_.size(); }
  const std::string& BandOf(std::uint32_t where) const { return bands_.Text(bandOf_[where]); }
  std::uint32_t ModeOf(std::uint32_t where) const { return modeOf_[where]; }

  // The entries of one log, [begin, end) of the index.
  std::pair<std::size_t, std::size_t> LogEntries(std::uint32_t log) const {
    return {logStart_[log], logStart_[log + 1]};
  }
  // The entries of `log` that named `call`, on any place.
  std::pair<std::size_t, std::size_t> Calls(std::uint32_t log, std::uint32_t call) const;
  // The groups of two logs with each other on one place, each pair once,
  // divided into parts that share no line (one a worker of OnEveryCore).
  const std::vector<std::vector<GroupPair>>& GroupPairs() const { return groupPairs_; }

 private:
  void Number();
  void Sort();
  void FindGroupPairs();

  const std::vector<Entrant>& logs_;
  std::vector<Entry> entries_;
  Ids calls_, bands_, modes_;
  std::unordered_map<std::uint64_t, std::uint32_t> places_;  // (band, mode): its place
  std::vector<std::uint32_t> bandOf_, modeOf_;               // [place]
  std::vector<std::uint32_t> ownCall_;                       // [log]
  std::vector<int> logOfCall_;                               // [call]
  std::vector<std::size_t> logStart_;                        // [log]: its first entry
  std::vector<std::vector<GroupPair>> groupPairs_;
};

}  // namespace kvaro::checker
