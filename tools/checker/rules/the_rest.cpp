// What no log confirmed: NILs, uniques, and the calls without a log.
#include <algorithm>
#include <unordered_map>

#include "tools/checker/rules/rules.h"
#include "tools/readers/call_similarity.h"

namespace kvaro::checker {
namespace {

// How many calls a unique line may list as possible.
constexpr std::size_t kPossibleCalls = 5;

// The submitted logs' own calls that a unique call may have been, found
// through the variants of each own call with one character dropped.
class PossibleCalls {
 public:
  explicit PossibleCalls(const std::vector<Entrant>& logs) : logs_(logs) {}

  std::vector<std::string> Of(std::string_view call, bool cw) {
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

 private:
  const std::vector<Entrant>& logs_;
  std::unordered_multimap<std::string, std::size_t> variants_;
};

}  // namespace

std::vector<std::pair<std::string, std::uint32_t>> JudgeTheRest(const ContestIndex& index,
                                                                const CheckOptions& options,
                                                                Judgement& judgement) {
  const std::vector<Entry>& entries = index.entries();
  // [call]: how many logs hold it; a log's entries come by call.
  std::vector<std::uint32_t> workedBy(index.CallCount(), 0);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k == 0 || entries[k].log != entries[k - 1].log || entries[k].call != entries[k - 1].call)
      ++workedBy[entries[k].call];
  }
  std::vector<std::pair<std::string, std::uint32_t>> withoutLog;
  for (std::uint32_t call = 0; call < workedBy.size(); ++call) {
    if (workedBy[call] > 0 && index.LogOf(call) < 0)
      withoutLog.emplace_back(index.CallText(call), workedBy[call]);
  }
  PossibleCalls possible(index.logs());
  for (const Entry& e : entries) {
    if (!judgement.Open(e)) continue;
    Verdict& v = judgement.Of(e);
    const QsoLine q = index.Qso(e);
    if (const int other = index.LogOf(e.call); other >= 0) {
      if (!options.incompleteLogs.count(index.logs()[static_cast<std::size_t>(other)].log.callsign))
        v.status = Status::Nil;
    } else if (workedBy[e.call] < 2 && !options.goodCalls.count(q.call()) &&
               !(options.knownCalls && options.knownCalls->Holds(q.call()))) {
      v.status = Status::Unique;
      v.Detail().possibleCalls = possible.Of(q.call(), q.mode() == "CW");
    }
  }
  return withoutLog;
}

}  // namespace kvaro::checker
