#include "tools/readers/cabrillo_reader.h"

#include <charconv>

#include "base/ascii.h"
#include "base/date_text.h"
#include "tools/readers/band_plan.h"
#include "tools/readers/limits.h"
#include "tools/readers/text.h"

namespace kvaro::readers {
namespace {

std::vector<std::string_view> Columns(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

template <typename T>
bool Number(std::string_view s, T& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// A report fits its mode: three digits (RST) on CW and RTTY, two (RS) on phone.
bool ReportFits(std::string_view mode, std::string_view rst) {
  if (rst.empty()) return true;  // a log without reports: nothing to judge
  const bool phone = mode == "PH" || mode == "FM";
  if (!AllDigits(rst) || rst.size() != (phone ? 2u : 3u)) return false;
  return rst[0] >= '1' && rst[0] <= '5' && rst[1] >= '1';
}

// Some programs begin their files with UTF-8's byte order mark.
std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

class Reader {
 public:
  Reader(std::string_view text, const std::optional<CabrilloPeriod>& period)
      : text_(text), period_(period) {}

  CabrilloLog Run() {
    std::size_t number = 0;
    bool started = false;
    for (std::size_t pos = 0; pos < text_.size();) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      const std::string_view line = text_.substr(pos, end - pos);
      pos = end + 1;
      if (++number > kMaxLogLines) {
        Problem(number, true,
                "the log has more than " + std::to_string(kMaxLogLines) +
                    " lines; the rest is not read");
        break;
      }
      if (line.size() > kMaxLineBytes) {
        Problem(number, true,
                "a line of " + std::to_string(line.size()) + " bytes, over the limit of " +
                    std::to_string(kMaxLineBytes) + "; it is not read");
        // A QSO line that is not read still counts as one, as invalid.
        const std::string tag = Tag(line.substr(0, kMaxLineBytes));
        if (tag == "QSO" || tag == "X-QSO") {
          CabrilloQso unread;
          unread.line = number;
          unread.xQso = tag == "X-QSO";
          log_.qsos.push_back(std::move(unread));
        }
        continue;
      }
      if (Trim(line).empty()) continue;
      if (!started) {
        started = true;
        if (Tag(line) != "START-OF-LOG")
          Problem(number, true, "the log does not begin with START-OF-LOG:");
      }
      Line(number, line);
      if (log_.ended) break;
    }
    if (!log_.ended) Problem(0, false, "the log has no END-OF-LOG: line");
    if (log_.callsign.empty()) Problem(0, true, "the log has no CALLSIGN: line");
    return std::move(log_);
  }

 private:
  // The tag of a line, upper case, without its colon; empty when there is none.
  static std::string Tag(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return Upper(Trim(line.substr(0, colon)));
  }

  void Problem(std::size_t line, bool error, std::string text) {
    std::size_t& listed = error ? errorsListed_ : warningsListed_;
    if (listed == kMaxProblemsListed) {
      ++(error ? log_.unlistedErrors : log_.unlistedWarnings);
      return;
    }
    ++listed;
    log_.problems.push_back({line, error, std::move(text)});
  }

  void Line(std::size_t number, std::string_view line) {
    const std::string tag = Tag(line);
    const std::string_view value =
        tag.empty() ? std::string_view() : Trim(line.substr(line.find(':') + 1));
    if (tag == "START-OF-LOG") {
      log_.version = std::string(value);
    } else if (tag == "END-OF-LOG") {
      log_.ended = true;
    } else if (tag == "CALLSIGN") {
      log_.callsign = Upper(value);
      if (!IsPossibleCallsign(log_.callsign)) {
        Problem(number, true, "CALLSIGN \"" + Quoted(value) + "\" is not a callsign");
      }
    } else if (tag == "CATEGORY") {
      log_.category = std::string(value);
    } else if (tag.rfind("CATEGORY-", 0) == 0) {
      log_.category += (log_.category.empty() ? "" : " ") + std::string(value);
    } else if (tag == "CLAIMED-SCORE") {
      long long score = 0;
      if (Number(value, score)) {
        log_.claimedScore = score;
      } else if (!value.empty()) {
        Problem(number, false, "CLAIMED-SCORE \"" + Quoted(value) + "\" is not a number");
      }
    } else if (tag == "QSO" || tag == "X-QSO") {
      Qso(number, value, tag == "X-QSO");
    } else if (tag.empty()) {
      Problem(number, true, "a line without a tag");
    }
  }

  void Qso(std::size_t number, std::string_view value, bool xQso) {
    CabrilloQso q;
    q.line = number;
    q.xQso = xQso;
    std::vector<std::string_view> c = Columns(value);
    // The columns without reports, as some templates have them; without the
    // last exchange, which a blank column leaves out; or with a transmitter
    // number at the end.
    if (c.size() == 9) c.emplace_back();
    if (c.size() == 8) {
      c.insert(c.begin() + 5, std::string_view());
      c.insert(c.begin() + 8, std::string_view());
    }
    if (c.size() == 11) c.pop_back();
    if (c.size() != 10) {
      Problem(number, true, "a QSO line has " + std::to_string(c.size()) + " columns, not 10");
      log_.qsos.push_back(std::move(q));
      return;
    }
    std::uint32_t khz = 0;
    q.band = BandOfDesignator(c[0]);
    if (q.band.empty() && Number(c[0], khz)) {
      q.freqKhz = khz;
      q.band = BandOfFrequency(std::uint64_t{khz} * 1000);
    }
    if (q.band.empty()) {
      Problem(number, true, "frequency \"" + Quoted(c[0]) + "\" lies in no band");
      log_.qsos.push_back(std::move(q));
      return;
    }
    q.mode = Upper(c[1]);
    const std::optional<double> when = ParseCabrilloDateTime(c[2], c[3]);
    if (!when) {
      Problem(number, true,
              "\"" + Quoted(c[2]) + " " + Quoted(c[3]) + "\" is not a date and a time");
      log_.qsos.push_back(std::move(q));
      return;
    }
    q.time = *when;
    q.sentCall = Upper(c[4]);
    q.sentRst = std::string(c[5]);
    q.sentExch = Upper(c[6]);
    q.call = Upper(c[7]);
    q.rcvdRst = std::string(c[8]);
    q.rcvdExch = Upper(c[9]);
    q.readable = true;

    if (!log_.callsign.empty() && q.sentCall != log_.callsign) {
      Problem(number, true,
              "own call " + Quoted(q.sentCall) + " differs from CALLSIGN " + Quoted(log_.callsign));
    }
    if (lastTime_ && q.time < *lastTime_) Problem(number, false, "out of time order");
    lastTime_ = q.time;
    if (period_ && (q.time < period_->first || q.time > period_->last + 0.5 / 1440)) {
      Problem(number, false, "outside the contest period");
    }
    if (q.mode != "CW" && q.mode != "PH" && q.mode != "RY" && q.mode != "FM" && q.mode != "DG") {
      Problem(number, false, "mode " + Quoted(q.mode) + " is none of CW, PH, RY, FM, DG");
    }
    if (!ReportFits(q.mode, q.sentRst) || !ReportFits(q.mode, q.rcvdRst)) {
      Problem(number, false, "a report that does not fit the mode " + Quoted(q.mode));
    }
    if (!IsPossibleCallsign(q.call))
      Problem(number, false, "impossible callsign " + Quoted(q.call));
    if (q.sentExch.empty() || q.rcvdExch.empty()) Problem(number, false, "a missing exchange");
    log_.qsos.push_back(std::move(q));
  }

  std::string_view text_;
  const std::optional<CabrilloPeriod>& period_;
  CabrilloLog log_;
  std::optional<double> lastTime_;
  std::size_t errorsListed_ = 0, warningsListed_ = 0;
};

}  // namespace

int CabrilloCategory::Hours() const {
  int hours = 0;
  const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), hours);
  return ec == std::errc() && std::string_view(end, time.data() + time.size() - end) == "-HOURS"
             ? hours
             : 0;
}

bool CabrilloLog::HasErrors() const {
  if (unlistedErrors > 0) return true;
  for (const CabrilloProblem& p : problems) {
    if (p.error) return true;
  }
  return false;
}

std::string CabrilloLog::UnlistedText() const {
  if (unlistedErrors == 0 && unlistedWarnings == 0) return {};
  const auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " more " + what + (n == 1 ? "" : "s");
  };
  std::string text;
  if (unlistedErrors > 0) text = count(unlistedErrors, "error");
  if (unlistedWarnings > 0)
    text += (text.empty() ? "" : " and ") + count(unlistedWarnings, "warning");
  return text + (unlistedErrors + unlistedWarnings == 1 ? " is" : " are") + " not listed";
}

bool LooksLikeCabrillo(std::string_view text) {
  text = WithoutByteOrderMark(text);
  const std::string_view start = Trim(text).substr(0, 13);
  return Upper(start) == "START-OF-LOG:";
}

CabrilloLog ReadCabrillo(std::string_view text, const std::optional<CabrilloPeriod>& period) {
  text = WithoutByteOrderMark(text);
  return Reader(text, period).Run();
}

bool IsPossibleCallsign(std::string_view call) {
  if (call.size() < 3 || call.size() > 15 || call.front() == '/' || call.back() == '/')
    return false;
  bool letter = false, digit = false;
  for (char c : call) {
    letter = letter || (c >= 'A' && c <= 'Z');
    digit = digit || (c >= '0' && c <= '9');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return false;
  }
  return letter && digit;
}

}  // namespace kvaro::readers
