// The exchange of a QSO both logs hold: the serial number, and the report
// only when the committee asks for it.
#include <atomic>
#include <charconv>

#include "tools/checker/rules/rules.h"
#include "tools/program/parallel.h"
#include "tools/readers/text.h"

namespace kvaro::checker {

// Works on a copy, so the caller's text stays as logged; the five cut-number letters are mapped in
// either case, any other letter stays and is left to readers::IsSerialNumber. For example "tt5"
// becomes "005", which reads as 5.
std::optional<long> SerialOf(std::string_view exchange) {
  std::string digits(exchange);
  for (char& c : digits) {
    switch (UpperAscii(c)) {
      case 'T':
      case 'O':
        c = '0';
        break;
      case 'A':
        c = '1';
        break;
      case 'E':
        c = '5';
        break;
      case 'N':
        c = '9';
        break;
      default:
        break;
    }
  }
  if (!readers::IsSerialNumber(digits)) return std::nullopt;
  long n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

bool SameExchange(std::string_view a, std::string_view b) {
  // Exact text is tried first, so two equal exchanges that are no serials still agree; otherwise
  // both must read as serials, so "TT5" and "005" agree as 5.
  if (a == b) return true;
  const std::optional<long> x = SerialOf(a), y = SerialOf(b);
  return x && y && *x == *y;
}

// Logs are dealt out one at a time through the atomic counter, and each worker writes only the
// verdict row of the log it took. Only lines still good, paired and naming a matched log are
// looked at.
void CheckExchanges(const ContestIndex& index, const CheckOptions& options, Judgement& judgement) {
  const std::vector<Entrant>& logs = index.logs();
  std::atomic<std::size_t> next{0};
  program::OnEveryCore([&](std::size_t) {
    for (std::size_t i; (i = next++) < logs.size();) {
      for (std::size_t j = 0; j < logs[i].log.qsos.size(); ++j) {
        Verdict& v = judgement.verdicts[i][j];
        if (v.status != Status::Good || !judgement.paired[i][j] || v.matchLog < 0) continue;
        const QsoLine mine = logs[i].log.qsos[j];
        const QsoLine theirs = index.Qso(static_cast<std::uint32_t>(v.matchLog), v.matchQso);
        // A differing report busts the line whatever the serial says, and then the expected text
        // holds the other side's report and exchange, separated by a space.
        const bool rst = options.checkRst && !SameExchange(mine.rcvdRst(), theirs.sentRst());
        if (!rst && SameExchange(mine.rcvdExch(), theirs.sentExch())) continue;
        v.status = Status::BustedExchange;
        v.Detail().expected =
            rst ? std::string(theirs.sentRst()) + " " + std::string(theirs.sentExch())
                : std::string(theirs.sentExch());
      }
    }
  });
}

}  // namespace kvaro::checker
