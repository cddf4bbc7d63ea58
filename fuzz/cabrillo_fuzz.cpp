// The Cabrillo reader and the cross-check on random input: nothing crashes,
// every QSO line keeps its line number, every line gets one verdict, and the
// reader holds at most kBytesPerByte bytes per input byte besides a fixed
// amount, with at most the listed problems.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/memory_bound.h"
#include "tools/checker/cross_check.h"
#include "tools/readers/cabrillo_reader.h"
#include "base/utc_minute.h"
#include "tools/readers/limits.h"

namespace {
constexpr std::size_t kBytesPerByte = 64, kFixedBytes = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kvaro::readers::LooksLikeCabrillo(text);
  const kvaro::fuzz::PeakScope reading;
  kvaro::checker::Entrant fuzzed{
      "fuzzed.log", kvaro::readers::ReadCabrillo(
                        text, kvaro::readers::CabrilloPeriod{kvaro::MinuteOfOleDate(45000.5),
                                                             kvaro::MinuteOfOleDate(45001.5)})};
  kvaro::fuzz::AssertPeakAtMost(reading, kBytesPerByte * size + kFixedBytes);
  if (fuzzed.log.problems.size() > 2 * kvaro::readers::kMaxProblemsListed) std::abort();
  std::size_t line = 0;
  for (const auto& q : fuzzed.log.qsos) {
    if (q.line() <= line) std::abort();
    line = q.line();
  }
  // Checked against a log that worked it, whatever its call.
  kvaro::checker::Entrant other{
      "other.log", kvaro::readers::ReadCabrillo(
                       "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nQSO: 14012 CW 2023-03-15 1300 DL1KV "
                       "599 001 " +
                       fuzzed.log.callsign + " 599 7\nEND-OF-LOG:\n")};
  const std::vector<kvaro::checker::Entrant> logs = {std::move(fuzzed), std::move(other)};
  const kvaro::checker::CrossCheckResult r = kvaro::checker::CrossCheck(logs, {});
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (r.verdicts[i].size() != logs[i].log.qsos.size()) std::abort();
    for (const auto& v : r.verdicts[i]) {
      if (v.status == kvaro::checker::Status::BustedCall && v.corrected().empty()) std::abort();
      if (v.matchLog >= static_cast<int>(logs.size())) std::abort();
    }
  }
  return 0;
}
