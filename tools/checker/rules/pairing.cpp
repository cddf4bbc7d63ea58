// Each line paired with the other log's line of the QSO.
#include <algorithm>
#include <cstdlib>

#include "tools/checker/rules/rules.h"
#include "tools/program/parallel.h"

namespace kvaro::checker {
namespace {

// Two groups larger than this together (lines times lines) are paired in
// one pass in time order instead of the best pairing: a real log names one
// station a few times on a band and mode, never hundreds.
constexpr std::size_t kMaxPairingCells = 1 << 16;

// A line of a group: its entry, and its minutes corrected and as logged.
struct Timed {
  const Entry* entry;
  std::int64_t corrected, logged;
};

// What pairing two lines costs, the nearer the less: their corrected minutes
// apart when within the window, else (worse than any of those) their logged
// minutes apart when those are; -1 when they may not pair.
std::int64_t Cost(const Timed& x, const Timed& y, std::int64_t window) {
  const std::int64_t corrected = std::llabs(x.corrected - y.corrected);
  if (corrected <= window) return corrected;
  const std::int64_t logged = std::llabs(x.logged - y.logged);
  return logged <= window ? window + 1 + logged : -1;
}

// The most pairs of two groups' lines, each group in time order, and of
// those the pairing of least cost; lines pair in order (an earlier line of
// one log with an earlier line of the other), which for lines on one time
// line loses nothing.
class GroupPairing {
 public:
  explicit GroupPairing(std::int64_t window) : window_(window) {}

  template <typename Pair>
  void Run(const std::vector<Timed>& x, const std::vector<Timed>& y, Pair pair) {
    const std::size_t n = x.size(), m = y.size();
    if (n * m > kMaxPairingCells) return InTimeOrder(x, y, pair);
    const std::size_t width = m + 1;
    best_.assign((n + 1) * width, Best{});
    for (std::size_t i = 1; i <= n; ++i) {
      for (std::size_t j = 1; j <= m; ++j) {
        Best b = std::max(best_[(i - 1) * width + j], best_[i * width + j - 1]);
        const std::int64_t cost = Cost(x[i - 1], y[j - 1], window_);
        if (cost >= 0) b = std::max(b, Matched(best_[(i - 1) * width + j - 1], cost));
        best_[i * width + j] = b;
      }
    }
    // Back from the end, taking a pair only where the best needs one: of
    // pairings equally good, the earlier lines pair (a line logged twice in
    // one minute is a dupe beside its QSO, not a NIL).
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
      const Best here = best_[i * width + j];
      if (best_[i * width + j - 1] == here) {
        --j;
      } else if (best_[(i - 1) * width + j] == here) {
        --i;
      } else {
        pair(*x[i - 1].entry, *y[j - 1].entry);
        --i;
        --j;
      }
    }
  }

 private:
  // More pairs first, then the lesser cost.
  struct Best {
    std::int64_t pairs = 0, cost = 0;
    auto Key() const { return std::make_pair(pairs, -cost); }
    bool operator<(const Best& o) const { return Key() < o.Key(); }
    bool operator==(const Best& o) const { return Key() == o.Key(); }
  };
  static Best Matched(Best b, std::int64_t cost) { return {b.pairs + 1, b.cost + cost}; }

  template <typename Pair>
  void InTimeOrder(const std::vector<Timed>& x, const std::vector<Timed>& y, Pair pair) const {
    for (std::size_t i = 0, j = 0; i < x.size() && j < y.size();) {
      if (Cost(x[i], y[j], window_) >= 0) {
        pair(*x[i++].entry, *y[j++].entry);
      } else if (x[i].corrected < y[j].corrected) {
        ++i;
      } else {
        ++j;
      }
    }
  }

  std::int64_t window_;
  std::vector<Best> best_;
};

}  // namespace

void PairLines(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
               Judgement& judgement) {
  const std::vector<Entry>& entries = index.entries();
  const std::vector<std::vector<GroupPair>>& parts = index.GroupPairs();
  program::OnEveryCore([&](std::size_t worker) {
    GroupPairing pairing(options.windowMinutes);
    std::vector<Timed> x, y;
    const auto timed = [&](std::size_t from, std::size_t to, std::vector<Timed>& out) {
      out.clear();
      for (std::size_t k = from; k < to; ++k)
        out.push_back({&entries[k], clocks.Corrected(entries[k]), entries[k].at});
      std::stable_sort(out.begin(), out.end(),
                       [](const Timed& a, const Timed& b) { return a.corrected < b.corrected; });
    };
    const auto pair = [&judgement](const Entry& a, const Entry& b) { judgement.Pair(a, b); };
    for (const GroupPair& p : parts[worker]) {
      if (p.aEnd - p.a == 1 && p.bEnd - p.b == 1) {  // most QSOs: one line each way
        const Timed one{&entries[p.a], clocks.Corrected(entries[p.a]), entries[p.a].at};
        const Timed other{&entries[p.b], clocks.Corrected(entries[p.b]), entries[p.b].at};
        if (Cost(one, other, options.windowMinutes) >= 0) pair(*one.entry, *other.entry);
        continue;
      }
      timed(p.a, p.aEnd, x);
      timed(p.b, p.bEnd, y);
      pairing.Run(x, y, pair);
    }
  });
}

}  // namespace kvaro::checker
