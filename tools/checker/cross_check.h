// Checks every entrant's log against all the others: each QSO line gets one
// status, from the line itself (invalid, x-qso, out-of-period, dupe) or from
// the other station's log (good, nil, busted-call, busted-exchange, unique).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/known_calls.h"

namespace kvaro::checker {

enum class Status : std::uint8_t {
  Good,
  Dupe,
  Nil,
  BustedCall,
  BustedExchange,
  Unique,
  OutOfPeriod,
  Invalid,
  XQso,
  WrongBand,
  OutOfTime
};
inline constexpr std::size_t kStatuses = 11;
inline constexpr std::array<const char*, kStatuses> kStatusNames = {
    "good",          "dupe",    "nil",   "busted-call", "busted-exchange", "unique",
    "out-of-period", "invalid", "x-qso", "wrong-band",  "out-of-time"};

// Calls, looked up by text of any kind.
using CallSet = std::set<std::string, std::less<>>;

struct Entrant {
  std::string file;
  readers::CabrilloLog log;
};

// What few verdicts say besides their status, kept apart so that the
// millions of good ones stay small.
struct VerdictDetail {
  std::string corrected;  // busted-call: the call that was sent
  std::string expected;   // busted-exchange: the exchange that was sent
  // A line of no other log: the calls it may have been (one or two edits
  // from a call of the band and minute), when no bust could be decided.
  std::vector<std::string> possibleCalls;
  // A line the committee ruled on: its reason, and the status the check
  // gave before the ruling.
  std::string ruling;
  Status checked = Status::Good;
};

struct Verdict {
  Verdict() = default;
  Verdict(const Verdict& other) { *this = other; }
  Verdict(Verdict&&) = default;
  Verdict& operator=(const Verdict& other) {
    status = other.status;
    matchLog = other.matchLog;
    matchQso = other.matchQso;
    matchLine = other.matchLine;
    detail = other.detail ? std::make_unique<VerdictDetail>(*other.detail) : nullptr;
    return *this;
  }
  Verdict& operator=(Verdict&&) = default;

  Status status = Status::Good;
  int matchLog = -1;            // the other log's line that confirms or contradicts this one
  std::uint32_t matchQso = 0;   // its index in that log's QSOs
  std::uint32_t matchLine = 0;  // its line in that log's file

  const std::string& corrected() const { return detail ? detail->corrected : kNone.corrected; }
  const std::string& expected() const { return detail ? detail->expected : kNone.expected; }
  const std::vector<std::string>& possibleCalls() const {
    return detail ? detail->possibleCalls : kNone.possibleCalls;
  }
  const std::string& ruling() const { return detail ? detail->ruling : kNone.ruling; }
  // The detail to fill in, made when there is none.
  VerdictDetail& Detail() {
    if (!detail) detail = std::make_unique<VerdictDetail>();
    return *detail;
  }

  std::unique_ptr<VerdictDetail> detail;

 private:
  static inline const VerdictDetail kNone{};
};

// A run of a log's QSOs whose clock differs from the rest of the log, and
// was corrected as a block.
struct ClockBlock {
  std::size_t firstQso = 0, lastQso = 0;  // indices into the log's QSOs
  int offsetMinutes = 0;                  // the block's own offset, against the other logs
};

// A busted call is looked for among the lines that the worked station's log
// holds on the band and mode within the window; of each minute, the first
// this many only.
inline constexpr std::size_t kBustCandidatesPerMinute = 32;

// The committee's ruling on one QSO line: the line of the log of
// `callsign` at `minute` (as logged) on `band` with `call` gets `status`,
// for `reason`.
struct Ruling {
  std::string callsign;
  UtcMinute minute{};  // as logged
  std::string band;    // the ADIF band, lower case: "20m"
  std::string call;
  Status status = Status::Good;
  std::string reason;
  std::string where;  // "FILE:LINE", for a ruling that matches no line
};

// The fewest clear matches (one line each way on a band and mode) that
// agree on a log's clock offset before it is moved. Measured on the
// generated contests with small logs of real offsets and two stations
// that met twice: with 1 or 2, small logs' clocks move on chance
// matches; from 3 on none does, and no real offset is lost.
inline constexpr std::size_t kDefaultClockMatches = 3;

struct CheckOptions {
  readers::CabrilloPeriod period;  // the first and last minute of the contest
  int windowMinutes = 5;  // how far apart two logs' times of one QSO may be, after clock correction
  std::size_t clockMatches = kDefaultClockMatches;
  // The super-check-partial list: a call that one log alone worked is a
  // unique only when the list lacks it. None: every such call is.
  const readers::KnownCalls* knownCalls = nullptr;
  // The committee's lists: calls that are right whatever the logs say, calls
  // that are wrong, and logs (by call) known to be incomplete, whose
  // partners get no NIL from them.
  CallSet goodCalls, badCalls, incompleteLogs;
  // For each log, its QSO lines past the operating time its category
  // allows (out-of-time); none: no rule.
  std::function<std::vector<bool>(const readers::CabrilloLog&)> pastAllowance;
  // Whether the report is judged as a part of the exchange (--check-rst);
  // the contest's exchange is the serial number alone.
  bool checkRst = false;
  // The committee's rulings, applied after the automatic check.
  std::vector<Ruling> rulings;
};

struct CrossCheckResult {
  std::vector<std::vector<Verdict>> verdicts;        // [log][QSO]
  std::vector<int> offsetMinutes;                    // each log's clock, against the others'
  std::vector<std::vector<ClockBlock>> clockBlocks;  // [log]: its blocks of another clock
  // The calls that sent no log, each with the number of logs whose lines
  // worked it, in no order.
  std::vector<std::pair<std::string, std::uint32_t>> withoutLog;
  // A line for each ruling that matches no QSO line.
  std::vector<std::string> unmatchedRulings;
  // Every call that a line names, by its number, and the number of each
  // line's call ([log][QSO]; kNoCall for a line that could not be read), so
  // that each call's country is found once.
  static constexpr std::uint32_t kNoCall = UINT32_MAX;
  std::vector<std::string> calls;
  std::vector<std::vector<std::uint32_t>> callOf;
};

CrossCheckResult CrossCheck(const std::vector<Entrant>& logs, const CheckOptions& options);

}  // namespace kvaro::checker
