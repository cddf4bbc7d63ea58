/*
 * Defines the Cabrillo 3.0 category tags with their allowed values, and the named result
 * categories a contest builds from them. kTags pairs each tag name with the CabrilloCategory field
 * it fills and its value list, and both Holds and Read index per-category value lists by position
 * in that table. A category holds a log when every tag it restricts has one of its listed values,
 * and Of returns the first such category in list order. Categories come either from the built-in
 * default or from a text read by Read, while Cabrillo20CategoryWord maps one word of a 2.0
 * CATEGORY line onto tag values.
 */
#include "tools/readers/categories.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "base/ascii.h"
#include "base/contest.h"
#include "tools/readers/text.h"

namespace kvaro::readers {
namespace {

constexpr std::string_view kOperators[] = {"SINGLE-OP", "MULTI-OP", "CHECKLOG"};
constexpr std::string_view kAssisted[] = {"ASSISTED", "NON-ASSISTED"};
constexpr std::string_view kBands[] = {
    "ALL", "160M", "80M", "40M",  "20M",  "15M",  "10M",   "6M",         "4M",
    "2M",  "222",  "432", "902",  "1.2G", "2.3G", "3.4G",  "5.7G",       "10G",
    "24G", "47G",  "75G", "122G", "134G", "241G", "LIGHT", "VHF-3-BAND", "VHF-FM-ONLY"};
constexpr std::string_view kModes[] = {"CW", "DIGI", "FM", "RTTY", "SSB", "MIXED"};
constexpr std::string_view kPowers[] = {"HIGH", "LOW", "QRP"};
constexpr std::string_view kStations[] = {
    "DISTRIBUTED",     "FIXED",      "MOBILE", "PORTABLE", "ROVER",   "ROVER-LIMITED",
    "ROVER-UNLIMITED", "EXPEDITION", "HQ",     "SCHOOL",   "EXPLORER"};
constexpr std::string_view kTransmitters[] = {"ONE", "TWO", "LIMITED", "UNLIMITED", "SWL"};
constexpr std::string_view kTimes[] = {"6-HOURS", "8-HOURS", "12-HOURS", "24-HOURS"};
constexpr std::string_view kOverlays[] = {"CLASSIC", "ROOKIE",      "TB-WIRES",
                                          "YOUTH",   "NOVICE-TECH", "OVER-50"};

// A tag's position here is its index in ContestCategory::values and in kCategoryTags; the
// static_assert checks only the count.
constexpr CategoryTag kTags[] = {
    {"OPERATOR", &CabrilloCategory::operatorKind, kOperators},
    {"ASSISTED", &CabrilloCategory::assisted, kAssisted},
    {"BAND", &CabrilloCategory::band, kBands},
    {"MODE", &CabrilloCategory::mode, kModes},
    {"POWER", &CabrilloCategory::power, kPowers},
    {"STATION", &CabrilloCategory::station, kStations},
    {"TRANSMITTER", &CabrilloCategory::transmitter, kTransmitters},
    {"TIME", &CabrilloCategory::time, kTimes},
    {"OVERLAY", &CabrilloCategory::overlay, kOverlays},
};
static_assert(std::size(kTags) == kCategoryTagCount);

// Only capitals are accepted because Read upper-cases a name before testing it.
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '/';
}

// The blank-separated words of a line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // A run of trailing blanks yields no empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsOneOf(std::string_view value, std::span<const std::string_view> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

constinit const std::span<const CategoryTag, kCategoryTagCount> kCategoryTags{kTags};

// The comparison is exact and case-sensitive; Read upper-cases the word before looking up the tag.
const CategoryTag* FindCategoryTag(std::string_view name) {
  const auto* tag = std::find_if(std::begin(kTags), std::end(kTags),
                                 [name](const CategoryTag& t) { return t.name == name; });
  return tag == std::end(kTags) ? nullptr : tag;
}

std::string ValueList(std::span<const std::string_view> values) {
  std::string text;
  // {"LOW", "QRP"} gives "LOW, QRP".
  for (std::string_view v : values) text += (text.empty() ? "" : ", ") + std::string(v);
  return text;
}

int CabrilloCategory::Hours() const {
  int hours = 0;
  // "12-HOURS" parses 12 and leaves exactly "-HOURS", giving 12; any other remainder, or no
  // leading number, gives 0.
  const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), hours);
  return ec == std::errc() && std::string_view(end, time.data() + time.size() - end) == "-HOURS"
             ? hours
             : 0;
}

// A tag whose list is empty puts no restriction on the log; a restricted tag needs the log's field
// text to equal one listed value exactly.
bool ContestCategory::Holds(const CabrilloCategory& c) const {
  for (std::size_t t = 0; t < kCategoryTagCount; ++t) {
    const std::vector<std::string>& allowed = values[t];
    if (!allowed.empty() &&
        std::find(allowed.begin(), allowed.end(), c.*kTags[t].field) == allowed.end())
      return false;
  }
  return true;
}

std::vector<CategoryValue> Cabrillo20CategoryWord(const std::string& word) {
  std::vector<CategoryValue> out;
  for (std::size_t t = 0; t < kCategoryTagCount; ++t) {
    if (IsOneOf(word, kCategoryTags[t].values)) out.emplace_back(t, word);
  }
  // A word that is a value of exactly one tag maps to that tag, e.g. "CW" gives the mode CW; a
  // word listed under several tags, or none, is tried against the compound 2.0 forms below.
  if (out.size() == 1) return out;
  out.clear();
  if (word == "SINGLE-OP-ASSISTED")
    return {{kOperatorTag, "SINGLE-OP"}, {kAssistedTag, "ASSISTED"}};
  if (word == "SINGLE-OP-PORTABLE") return {{kOperatorTag, "SINGLE-OP"}, {kStationTag, "PORTABLE"}};
  if (word == "SCHOOL-CLUB") return {{kStationTag, "SCHOOL"}};
  if (word == "MULTI-ONE") return {{kOperatorTag, "MULTI-OP"}, {kTransmitterTag, "ONE"}};
  if (word == "MULTI-TWO") return {{kOperatorTag, "MULTI-OP"}, {kTransmitterTag, "TWO"}};
  if (word == "MULTI-MULTI" || word == "MULTI-UNLIMITED")
    return {{kOperatorTag, "MULTI-OP"}, {kTransmitterTag, "UNLIMITED"}};
  if (word == "MULTI-LIMITED") return {{kOperatorTag, "MULTI-OP"}, {kTransmitterTag, "LIMITED"}};
  // SINGLE-OP-BAND and SINGLE-OP-BAND-POWER, with an HF band or ALL.
  constexpr std::string_view kSingle = "SINGLE-OP-";
  // The prefix is tested by rfind at position 0. "SINGLE-OP-40M-QRP" leaves "40M" as band and
  // "QRP" as power, giving three values; "SINGLE-OP-6M" fails the HF band list and gives nothing.
  if (word.rfind(kSingle, 0) != 0) return {};
  std::string_view rest = std::string_view(word).substr(kSingle.size());
  std::string power;
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    power = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
  }
  constexpr std::string_view kHfBands[] = {"ALL", "160M", "80M", "40M", "20M", "15M", "10M"};
  if (!IsOneOf(rest, kHfBands)) return {};
  if (!power.empty() && !IsOneOf(power, kCategoryTags[kPowerTag].values)) return {};
  out = {{kOperatorTag, "SINGLE-OP"}, {kBandTag, std::string(rest)}};
  if (!power.empty()) out.emplace_back(kPowerTag, power);
  return out;
}

const ContestCategories& ContestCategories::Default() {
  // Built once, on the first call. The names of kCategoryItems and the modes of kModeOf pair up by
  // position, so the two arrays must stay in the same order; the static_assert checks only their
  // lengths.
  static const ContestCategories categories = [] {
    ContestCategories out;
    constexpr std::string_view kModeOf[] = {"MIXED", "RTTY", "SSB", "CW"};
    static_assert(std::size(kModeOf) == std::size(kCategoryItems));
    for (std::size_t k = 0; k < std::size(kCategoryItems); ++k) {
      ContestCategory c;
      c.name = kCategoryItems[k];
      c.values[kOperatorTag] = {"SINGLE-OP"};
      c.values[kBandTag] = {"ALL"};
      c.values[kModeTag] = {std::string(kModeOf[k])};
      out.list_.push_back(std::move(c));
    }
    return out;
  }();
  return categories;
}

// Each non-blank line is a name followed by TAG=VALUE words whose values are separated by '|',
// with '#' starting a comment, e.g. "SOCW operator=SINGLE-OP mode=CW|SSB". The first problem stops
// the read, sets `error` to "FILE:LINE: why" and gives nullopt.
std::optional<ContestCategories> ContestCategories::Read(std::string_view text,
                                                         const std::string& file,
                                                         std::string& error) {
  ContestCategories out;
  std::size_t number = 0;
  const auto fail = [&](const std::string& why) {
    error = Printable(file) + ":" + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  // Reading up to and including text.size() takes in a last line that has no newline; a trailing
  // newline yields an empty line, which is skipped.
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    ContestCategory c;
    c.name = Upper(words[0]);
    if (c.name.size() > 32 || !std::all_of(c.name.begin(), c.name.end(), IsNameCharacter) ||
        c.name.find('=') != std::string::npos)
      return fail("\"" + Quoted(words[0]) +
                  "\" is no category name (1 to 32 letters, digits, '-', '_' or '/')");
    // Named upper-cases and trims, so a second line naming the category in another case is also
    // caught.
    if (out.Named(c.name)) return fail("the category " + c.name + " is named twice");
    if (words.size() == 1) return fail(c.name + " names no TAG=VALUE");
    for (std::size_t w = 1; w < words.size(); ++w) {
      const std::string word = Upper(words[w]);
      const std::size_t equals = word.find('=');
      const CategoryTag* tag = equals == std::string::npos
                                   ? nullptr
                                   : FindCategoryTag(std::string_view(word).substr(0, equals));
      if (!tag)
        return fail("\"" + Quoted(words[w]) + "\" is not TAG=VALUE with a tag of " + [] {
          std::string names;
          for (const CategoryTag& t : kTags)
            names += (names.empty() ? "" : ", ") + std::string(t.name);
          return names;
        }());
      // The pointer difference is the tag's index in kTags, and a list already filled means the
      // tag was given twice on this line.
      std::vector<std::string>& allowed = c.values[static_cast<std::size_t>(tag - kTags)];
      if (!allowed.empty()) return fail(std::string(tag->name) + " is given twice for " + c.name);
      std::string_view values = std::string_view(word).substr(equals + 1);
      // Reading up to the end of `values` means an empty value, as in "MODE=", "CW||SSB" or a
      // trailing '|', is checked as an empty string, which no tag's list holds, so it is rejected.
      for (std::size_t from = 0; from <= values.size();) {
        const std::size_t bar = std::min(values.find('|', from), values.size());
        const std::string_view value = values.substr(from, bar - from);
        if (std::find(tag->values.begin(), tag->values.end(), value) == tag->values.end())
          return fail(std::string(tag->name) + " \"" + Quoted(value) + "\" is not one of " +
                      ValueList(tag->values));
        allowed.emplace_back(value);
        from = bar + 1;
      }
    }
    out.list_.push_back(std::move(c));
  }
  // A text of only blank or comment lines is rejected with no line number.
  if (out.list_.empty()) {
    error = Printable(file) + ": no category";
    return std::nullopt;
  }
  return out;
}

const ContestCategory* ContestCategories::Named(std::string_view name) const {
  // Stored names are already upper-case, so only the argument needs trimming and upper-casing.
  const std::string upper = Upper(Trim(name));
  for (const ContestCategory& c : list_) {
    if (c.name == upper) return &c;
  }
  return nullptr;
}

const ContestCategory* ContestCategories::Of(const CabrilloCategory& c) const {
  // When categories overlap, the one listed first wins.
  for (const ContestCategory& category : list_) {
    if (category.Holds(c)) return &category;
  }
  return nullptr;
}

std::string ContestCategories::Names() const {
  std::string names;
  for (const ContestCategory& c : list_) names += (names.empty() ? "" : ", ") + c.name;
  return names;
}

}  // namespace kvaro::readers
