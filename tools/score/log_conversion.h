// Turns the records of an ADIF log into the contacts the host hands over:
// callsign, time, frequency, band label, mode, reports, exchanges, and the
// country prefix and continent of the worked station.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/score/adif_reader.h"
#include "tools/score/cabrillo_reader.h"
#include "tools/score/country_file.h"
#include "tools/score/replay_plan.h"

namespace kvaro::score {

enum class BandLabels {
  Metres,  // "20m" gives 20, "70cm" gives 70cm, "2m" gives 2
  Adif,    // the ADIF band as it stands, in lower case: "20m", "70cm"
};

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

// The band label of a band as ADIF names it ("20m", "70CM").
std::string BandLabel(const std::string& adifBand, BandLabels style);

// The ADIF band that a frequency in Hz lies in, or empty.
std::string BandOfFrequency(std::uint64_t hz);

// The lower edge in Hz of an ADIF band ("20m", "70CM"), or nothing for a
// band that the ADIF band plan does not hold.
std::optional<std::uint64_t> BandLowerEdge(const std::string& adifBand);

// The same from a Cabrillo log: its readable QSO lines (not X-QSO), with the
// own station from CALLSIGN. The caller has dealt with the lines that could
// not be read.
// `keep`, when given, names the QSOs to take, by index; `locator`, when
// given, serves many logs.
std::optional<Conversion> ConvertCabrillo(const CabrilloLog& log, const CountryFile& countries,
                                          const ConversionOptions& options, std::string& error,
                                          const std::vector<bool>* keep = nullptr, CallLocator* locator = nullptr);

// What a Cabrillo reader will refuse in the QSO lines of these contacts, as
// the plug-in writes them: one line per kind, with the count.
std::vector<std::string> CabrilloLineWarnings(const ReplayPlan& plan);

// "14.025" MHz in Hz, rounded to the nearest Hz; nothing when the text is
// not a frequency.
std::optional<std::uint64_t> ParseMegahertz(const std::string& text);

// YYYYMMDD and HHMM or HHMMSS as an OLE date; nothing when either is not a
// date or a time.
std::optional<double> ParseAdifDateTime(const std::string& date, const std::string& time);
std::optional<double> ParseAdifDate(const std::string& date);

// Builds the plan, or sets `error` to one line naming the record.
std::optional<Conversion> ConvertLog(const AdifLog& log, const CountryFile& countries,
                                     const ConversionOptions& options, std::string& error);

}  // namespace kvaro::score
