// The verdicts of a cross-check as its rules reach them: each line's
// verdict, and whether a line of another log has been paired with it (it
// confirms, contradicts or decides the line). The rules fill it in, in the
// order cross_check.cpp gives.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/checker/rules/contest_index.h"

namespace kvaro::checker {

class Judgement {
 public:
  explicit Judgement(const ContestIndex& index);

  Verdict& Of(const Entry& e) { return verdicts[e.log][e.qso]; }
  const Verdict& Of(const Entry& e) const { return verdicts[e.log][e.qso]; }
  bool Paired(const Entry& e) const { return paired[e.log][e.qso] != 0; }
  // A line still to be decided: good so far, and no other log's line paired.
  bool Open(const Entry& e) const { return Of(e).status == Status::Good && !Paired(e); }

  // Pairs two lines of two logs: each names the other.
  void Pair(const Entry& a, const Entry& b) {
    Name(a, b);
    Name(b, a);
  }
  // `mine` is paired with `theirs`, and names it.
  void Name(const Entry& mine, const Entry& theirs);

  std::vector<std::vector<Verdict>> verdicts;  // [log][QSO]
  // [log][QSO]: bytes, so that threads may set lines of their own side by side.
  std::vector<std::vector<std::uint8_t>> paired;

 private:
  const ContestIndex& index_;
};

}  // namespace kvaro::checker
