// Turns the records of an ADIF log into the contacts the host hands over:
// callsign, time, frequency, band label, mode, reports, exchanges, and the
// country prefix and continent of the worked station.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/readers/adif_reader.h"
#include "tools/readers/band_plan.h"
#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/country_file.h"
#include "tools/replay/replay_plan.h"

namespace kvaro::replay {

using readers::AdifLog;
using readers::BandLabels;
using readers::CabrilloLog;
using readers::CountryFile;
using readers::Location;

struct ConversionOptions {
  BandLabels bands = BandLabels::Metres;
  std::optional<std::string> ownCall, ownPrefix, ownRegion;
  std::optional<double> start, end;  // OLE dates
};

// Finds each call's country prefix and continent, each call once.
class CallLocator {
 public:
  explicit CallLocator(const CountryFile& countries) : countries_(countries) {}
  const std::optional<Location>& Find(const std::string& call);

 private:
  const CountryFile& countries_;
  std::unordered_map<std::string, std::optional<Location>> found_;
};

struct Conversion {
  ReplayPlan plan;
  std::size_t unknownCalls = 0;       // contacts whose callsign no entity holds
  std::size_t frequencyFromBand = 0;  // contacts without FREQ, given their band's lower edge
  std::size_t blankedTexts = 0;       // texts whose tabs, line breaks or NUL bytes became blanks
  std::vector<std::string> warnings;  // one line each, naming the record
};

// Where each QSO line's call is, by the line's index, when a caller that
// reads many logs has found each call once.
using LocatedLines = std::vector<const std::optional<Location>*>;

// The same from a Cabrillo log: its readable QSO lines (not X-QSO), with the
// own station from CALLSIGN. The caller has dealt with the lines that could
// not be read.
// `keep`, when given, names the QSOs to take, by index; `locator`, when
// given, serves many logs; `located`, when given, says where each line's
// call is, and no call is looked up.
std::optional<Conversion> ConvertCabrillo(const CabrilloLog& log, const CountryFile& countries,
                                          const ConversionOptions& options, std::string& error,
                                          const std::vector<bool>* keep = nullptr,
                                          CallLocator* locator = nullptr,
                                          const LocatedLines* located = nullptr);

// What a Cabrillo reader will refuse in the QSO lines of these contacts, as
// the plug-in writes them: one line per kind, with the count.
std::vector<std::string> CabrilloLineWarnings(const ReplayPlan& plan);

// "14.025" MHz in Hz, rounded to the nearest Hz; nothing when the text is
// not a frequency.
std::optional<std::uint64_t> ParseMegahertz(const std::string& text);

// Builds the plan, or sets `error` to one line naming the record.
std::optional<Conversion> ConvertLog(const AdifLog& log, const CountryFile& countries,
                                     const ConversionOptions& options, std::string& error);

}  // namespace kvaro::replay
