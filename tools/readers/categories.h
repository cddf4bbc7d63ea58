// Categories: the CATEGORY-* tags of Cabrillo 3.0 with the values each
// takes, and the contest's own categories, each a name and the Cabrillo
// values that fall under it. The contest's default list is the entrant
// dialog's (SOABAM, SOABRTTY, SOABSSB, SOABCW); a committee may replace it
// with a file of its own.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvaro::readers {

// The categories of a log, each value normalised (upper case, as Cabrillo
// 3.0 names it); empty when the log does not give it.
struct CabrilloCategory {
  std::string operatorKind, assisted, band, mode, power, station, transmitter, time, overlay;

  bool Checklog() const { return operatorKind == "CHECKLOG"; }
  // The hours of a TIME category ("6-HOURS": 6); 0 without one.
  int Hours() const;
};

// One CATEGORY-* tag: its name after "CATEGORY-", its field and the values
// that Cabrillo 3.0 lists for it.
struct CategoryTag {
  std::string_view name;
  std::string CabrilloCategory::*field;
  std::span<const std::string_view> values;
};
// In the order of the fields, which is the order of a group's name.
enum CategoryTagIndex : std::size_t {
  kOperatorTag,
  kAssistedTag,
  kBandTag,
  kModeTag,
  kPowerTag,
  kStationTag,
  kTransmitterTag,
  kTimeTag,
  kOverlayTag,
  kCategoryTagCount
};
extern const std::span<const CategoryTag, kCategoryTagCount> kCategoryTags;

// The tag of that name ("POWER"), or nothing.
const CategoryTag* FindCategoryTag(std::string_view name);
// "HIGH, LOW, QRP".
std::string ValueList(std::span<const std::string_view> values);

// A category's value for one tag: the tag's index and the value.
using CategoryValue = std::pair<std::size_t, std::string>;

// What one word of a 2.0 CATEGORY line says: a 3.0 value of a tag, or one
// of the 2.0 operator categories that name several at once ("MULTI-TWO",
// "SINGLE-OP-40M-LOW"); empty for a word that is neither.
std::vector<CategoryValue> Cabrillo20CategoryWord(const std::string& word);

// One of the contest's categories: its name, and for each tag the values a
// log may give to fall under it (none listed: any value, or none).
struct ContestCategory {
  std::string name;
  std::array<std::vector<std::string>, kCategoryTagCount>
      values;  // [tag], in the order of kCategoryTags

  // Whether a log of these values falls under it.
  bool Holds(const CabrilloCategory& c) const;
};

class ContestCategories {
 public:
  // The contest's own: SOABAM (one operator, all bands, MIXED), SOABRTTY,
  // SOABSSB and SOABCW, in the entrant dialog's order.
  static const ContestCategories& Default();

  // A committee's file: one category a line, its name and then TAG=VALUE
  // for each tag that decides it (several values as VALUE|VALUE), in any
  // order; blank lines and '#' comments are skipped. A name is 1 to 32
  // letters, digits, '-', '_' or '/'; each value must be one Cabrillo 3.0
  // lists for its tag. Nothing, with `error` "FILE:LINE: reason", for a
  // file that is none such or names a category twice.
  static std::optional<ContestCategories> Read(std::string_view text, const std::string& file,
                                               std::string& error);

  // The category of this name (as a 2.0 CATEGORY: line gives it, any letter
  // case), or nothing.
  const ContestCategory* Named(std::string_view name) const;
  // The first category, in the list's order, that the values fall under.
  const ContestCategory* Of(const CabrilloCategory& c) const;
  // "SOABAM, SOABRTTY, SOABSSB, SOABCW".
  std::string Names() const;
  const std::vector<ContestCategory>& list() const { return list_; }

 private:
  std::vector<ContestCategory> list_;
};

}  // namespace kvaro::readers
