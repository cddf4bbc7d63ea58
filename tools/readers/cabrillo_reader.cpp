#include "tools/readers/cabrillo_reader.h"

#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <span>
#include <utility>

#include "base/ascii.h"
#include "base/utc_minute.h"
#include "base/utf8.h"
#include "tools/readers/band_plan.h"
#include "tools/readers/cabrillo_columns.h"
#include "tools/readers/limits.h"
#include "tools/readers/text.h"

namespace kvaro::readers {
namespace {

// The blank-separated columns of a line, into `out` (which keeps its room
// from line to line).
void Columns(std::string_view s, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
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

// A text's lines one after the other: a CR LF, an LF or a CR alone ends a
// line (the old Macintosh's line end). Each byte is looked at a bounded
// number of times, whichever ends the lines.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool More() const { return pos_ < text_.size(); }
  std::string_view Next() {
    if (lf_ < pos_ || lf_ == kUnknown) {
      lf_ = text_.find('\n', pos_);
      if (lf_ == std::string_view::npos) lf_ = text_.size();
    }
    std::size_t end = lf_, next = lf_ + 1;
    // A CR ends the line there; one or two CRs right before an LF are its own
    // (some programs write CR CR LF).
    const std::size_t cr = text_.substr(0, lf_).find('\r', pos_);
    if (cr != std::string_view::npos) {
      end = cr;
      const bool own = cr + 1 == lf_ || (cr + 2 == lf_ && text_[cr + 1] == '\r');
      if (!own) next = cr + 1;
    }
    const std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = next;
    return line;
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::string_view text_;
  std::size_t pos_ = 0, lf_ = kUnknown;
};

bool IsOneOf(std::string_view value, std::span<const std::string_view> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

class Reader {
 public:
  Reader(std::string_view text, const std::optional<CabrilloPeriod>& period,
         const ContestCategories& categories)
      : text_(text), period_(period), categories_(categories) {}

  CabrilloLog Run() {
    std::size_t number = 0;
    bool started = false;
    for (Lines lines(text_); lines.More();) {
      const std::string_view line = lines.Next();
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
        if (Tag(line) != "START-OF-LOG") firstLine_ = number;
      }
      Line(number, line);
      if (log_.ended) break;
    }
    // A file whose first or last line was lost is read all the same.
    if (firstLine_ != 0) {
      Problem(firstLine_, false,
              startLine_ == 0 ? "the log has no START-OF-LOG: line; it is read as Cabrillo"
                              : "the log does not begin with START-OF-LOG: (line " +
                                    std::to_string(startLine_) + ")");
    }
    if (!log_.ended) Problem(0, false, "the log has no END-OF-LOG: line");
    if (log_.callsign.empty()) Problem(0, true, "the log has no CALLSIGN: line");
    log_.category = CategoryText();
    // A checker holds thousands of logs at once: no room to spare in each.
    log_.qsos.shrink_to_fit();
    return std::move(log_);
  }

 private:
  // The tag of a line, upper case, without its colon; empty when there is none.
  static std::string Tag(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return Upper(Trim(line.substr(0, colon)));
  }

  void Problem(std::size_t line, bool error, std::string text, bool header = false) {
    std::size_t& listed = error ? errorsListed_ : warningsListed_;
    if (listed == kMaxProblemsListed) {
      ++(error ? log_.unlistedErrors : log_.unlistedWarnings);
      return;
    }
    ++listed;
    log_.problems.push_back({line, error, std::move(text), header});
  }

  void Line(std::size_t number, std::string_view line) {
    const std::string tag = Tag(line);
    const std::string_view value =
        tag.empty() ? std::string_view() : Trim(line.substr(line.find(':') + 1));
    if (tag == "START-OF-LOG") {
      log_.version = std::string(value);
      if (startLine_ == 0) startLine_ = number;
    } else if (tag == "END-OF-LOG") {
      log_.ended = true;
    } else if (tag == "CALLSIGN") {
      log_.callsign = Upper(value);
      if (!IsPossibleCallsign(log_.callsign)) {
        Problem(number, true, "CALLSIGN \"" + Quoted(value) + "\" is not a callsign");
      }
    } else if (tag == "CATEGORY") {
      CategoryLine(number, value);
    } else if (tag.rfind("CATEGORY-", 0) == 0) {
      CategoryTagLine(number, std::string_view(tag).substr(9), value);
    } else if (tag == "CLAIMED-SCORE") {
      long long score = 0;
      if (Number(value, score)) {
        log_.claimedScore = score;
      } else if (!value.empty()) {
        Problem(number, false, "CLAIMED-SCORE \"" + Quoted(value) + "\" is not a number");
      }
    } else if (tag == "SOAPBOX") {
      // The lines joined by blanks, as far as the results show them.
      if (!value.empty() && log_.soapbox.size() < kMaxSoapboxBytes) {
        if (!log_.soapbox.empty()) log_.soapbox += ' ';
        log_.soapbox += value.substr(0, kMaxSoapboxBytes - log_.soapbox.size());
      }
    } else if (tag == "QSO" || tag == "X-QSO") {
      Qso(number, value, tag == "X-QSO");
    } else if (tag.empty()) {
      Problem(number, true, "a line without a tag");
    }
  }

  // A value of a category tag, the later one of two with a warning.
  void SetCategory(std::size_t tag, std::string value, std::size_t number) {
    std::string& field = log_.categories.*kCategoryTags[tag].field;
    if (categoryLines_[tag] != 0) {
      Problem(number, false,
              "CATEGORY-" + std::string(kCategoryTags[tag].name) + " given again (line " +
                  std::to_string(categoryLines_[tag]) + ": " + field + "); " + value + " holds");
    }
    field = std::move(value);
    categoryLines_[tag] = number;
  }

  // A 3.0 tag: CATEGORY-POWER: LOW. A value that is none of the tag's is a
  // header error; a blank one says nothing.
  void CategoryTagLine(std::size_t number, std::string_view name, std::string_view value) {
    const CategoryTag* tag = FindCategoryTag(name);
    if (!tag) {
      Problem(number, false, "CATEGORY-" + Quoted(name) + " is not a category tag; it is not read");
      return;
    }
    if (value.empty()) return;
    std::string upper = Upper(value);
    if (!IsOneOf(upper, tag->values)) {
      Problem(number, true,
              "CATEGORY-" + std::string(tag->name) + " \"" + Quoted(value) + "\" is not one of " +
                  ValueList(tag->values),
              true);
      return;
    }
    SetCategory(static_cast<std::size_t>(tag - kCategoryTags.data()), std::move(upper), number);
  }

  // The 2.0 line: one of the contest's categories (CATEGORY: SOABCW, as the
  // plug-in writes it), or Cabrillo's words (CATEGORY: SINGLE-OP ALL LOW,
  // CATEGORY: MULTI-TWO). Text that is neither (an abbreviation the operator
  // typed, "SOAB") is kept as written, in capitals, with a header error.
  void CategoryLine(std::size_t number, std::string_view value) {
    if (categoryLine_ != 0) {
      Problem(number, false,
              "CATEGORY given again (first on line " + std::to_string(categoryLine_) +
                  "); the later one holds");
      for (std::size_t t = 0; t < kCategoryTagCount; ++t) {
        if (categoryLines_[t] != categoryLine_) continue;
        (log_.categories.*kCategoryTags[t].field).clear();
        categoryLines_[t] = 0;
      }
      unknownCategory_.clear();
      namedCategory_.clear();
    }
    categoryLine_ = number;
    std::vector<CategoryValue> values;
    if (const ContestCategory* own = categories_.Named(value)) {
      // The category's values where it names one for a tag.
      for (std::size_t t = 0; t < kCategoryTagCount; ++t) {
        if (own->values[t].size() == 1) values.emplace_back(t, own->values[t][0]);
      }
      for (CategoryValue& v : values) SetCategory(v.first, std::move(v.second), number);
      namedCategory_ = own->name;
      return;
    }
    std::array<bool, kCategoryTagCount> said{};
    bool known = true;
    std::vector<std::string_view> words;
    Columns(value, words);
    for (std::string_view word : words) {
      const std::vector<CategoryValue> meaning = Cabrillo20CategoryWord(Upper(word));
      known = known && !meaning.empty();
      for (const CategoryValue& v : meaning) {
        known = known && !said[v.first];  // a line that says two bands is none
        said[v.first] = true;
      }
      values.insert(values.end(), meaning.begin(), meaning.end());
    }
    if (!known) {
      unknownCategory_ = Upper(value);
      Problem(number, true,
              "CATEGORY \"" + Quoted(value) + "\" is none of the contest's categories (" +
                  categories_.Names() + ") and no Cabrillo category",
              true);
      return;
    }
    for (CategoryValue& v : values) SetCategory(v.first, std::move(v.second), number);
  }

  // The results group: the contest's category the values fall under; else
  // the values in the order of the tags, then a 2.0 text that is no
  // category.
  std::string CategoryText() const {
    if (!namedCategory_.empty()) return namedCategory_;
    if (unknownCategory_.empty()) {
      if (const ContestCategory* own = categories_.Of(log_.categories)) return own->name;
    }
    std::string text;
    for (const CategoryTag& t : kCategoryTags) {
      const std::string& value = log_.categories.*t.field;
      if (!value.empty()) text += (text.empty() ? "" : " ") + value;
    }
    if (!unknownCategory_.empty()) text += (text.empty() ? "" : " ") + unknownCategory_;
    return text;
  }

  void Qso(std::size_t number, std::string_view value, bool xQso) {
    CabrilloQso q;
    q.line = number;
    q.xQso = xQso;
    std::vector<std::string_view>& c = columns_;
    Columns(value, c);
    // The columns without reports, as some templates have them; with one
    // column missing, which the others' shapes tell; or with a transmitter
    // number at the end.
    if (c.size() == 9) {
      const MissingColumn missing = FillMissingColumn(c);
      if (!missing.problem.empty()) Problem(number, missing.error, missing.problem);
      if (missing.error) {
        log_.qsos.push_back(std::move(q));
        return;
      }
    }
    if (c.size() == 8) {
      c.insert(c.begin() + 5, std::string_view());
      c.insert(c.begin() + 8, std::string_view());
    }
    if (c.size() == 11) {
      q.transmitter = std::string(c[10]);
      c.pop_back();
    }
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
    const std::optional<UtcMinute> when = ParseCabrilloMinute(c[2], c[3]);
    if (!when) {
      Problem(number, true,
              "\"" + Quoted(c[2]) + " " + Quoted(c[3]) + "\" is not a date and a time");
      log_.qsos.push_back(std::move(q));
      return;
    }
    q.minute = *when;
    q.sentCall = c[4].empty() ? log_.callsign : Upper(c[4]);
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
    if (lastTime_ && q.minute < *lastTime_) Problem(number, false, "out of time order");
    lastTime_ = q.minute;
    if (period_ && (q.minute < period_->first || q.minute > period_->last)) {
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
    const std::string& transmitters = log_.categories.transmitter;
    if (q.transmitter.empty() &&
        (transmitters == "TWO" || transmitters == "LIMITED" || transmitters == "UNLIMITED")) {
      Problem(number, false,
              "no transmitter number, which CATEGORY-TRANSMITTER " + transmitters + " asks for");
    }
    log_.qsos.push_back(std::move(q));
  }

  std::string_view text_;
  const std::optional<CabrilloPeriod>& period_;
  const ContestCategories& categories_;
  std::size_t startLine_ = 0;              // the START-OF-LOG: line
  std::size_t firstLine_ = 0;              // the first line that is not blank, when it is none such
  std::vector<std::string_view> columns_;  // of the QSO line being read
  CabrilloLog log_;
  std::optional<UtcMinute> lastTime_;
  std::array<std::size_t, kCategoryTagCount> categoryLines_{};  // the line of each, 0 for none
  std::size_t categoryLine_ = 0;                                // the 2.0 CATEGORY: line
  std::string unknownCategory_;                                 // its text, when it is none
  std::string namedCategory_;  // the contest's category it names, when it names one
  std::size_t errorsListed_ = 0, warningsListed_ = 0;
};

}  // namespace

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
  if (const std::optional<std::string> utf8 = Utf16AsUtf8(text)) return LooksLikeCabrillo(*utf8);
  text = WithoutByteOrderMark(text);
  const std::string_view start = Trim(text).substr(0, 13);
  if (Upper(start) == "START-OF-LOG:") return true;
  // A file whose first line was lost: a CALLSIGN: and a QSO: line, each at
  // the start of a line.
  bool callsign = false, qso = false;
  for (Lines lines(text); lines.More() && !(callsign && qso);) {
    const std::string_view line = Trim(lines.Next().substr(0, 16));
    const std::string head = Upper(line.substr(0, 9));
    callsign = callsign || head == "CALLSIGN:";
    qso = qso || head.rfind("QSO:", 0) == 0;
  }
  return callsign && qso;
}

CabrilloLog ReadCabrillo(std::string_view text, const std::optional<CabrilloPeriod>& period,
                         const ContestCategories* categories) {
  if (const std::optional<std::string> utf8 = Utf16AsUtf8(text))
    return ReadCabrillo(*utf8, period, categories);
  text = WithoutByteOrderMark(text);
  return Reader(text, period, categories ? *categories : ContestCategories::Default()).Run();
}

std::vector<std::string> ProblemLines(const std::string& file, const CabrilloLog& log) {
  std::vector<std::string> out;
  for (const CabrilloProblem& p : log.problems) {
    out.push_back(file + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": " +
                  (p.error ? "error: " : "warning: ") + p.text);
  }
  if (const std::string unlisted = log.UnlistedText(); !unlisted.empty())
    out.push_back(file + ": " + unlisted);
  return out;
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
