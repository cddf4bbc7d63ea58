#include "tools/readers/cabrillo_columns.h"

#include <charconv>
#include <cstdint>

#include "base/ascii.h"
#include "tools/readers/band_plan.h"
#include "tools/readers/cabrillo_reader.h"

namespace kvaro::readers {
namespace {

bool IsDate(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && AllDigits(s.substr(0, 4)) &&
         AllDigits(s.substr(5, 2)) && AllDigits(s.substr(8, 2));
}

bool IsFrequency(std::string_view s) {
  std::uint32_t khz = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), khz);
  return !BandOfDesignator(s).empty() || (ec == std::errc() && end == s.data() + s.size());
}

bool IsCall(std::string_view s) { return IsPossibleCallsign(Upper(s)); }

bool IsReport(std::string_view s) {
  const std::string r = Upper(s);
  return r == "59" || r == "599" || r == "5NN";
}

}  // namespace

MissingColumn FillMissingColumn(std::vector<std::string_view>& c) {
  if (!IsDate(c[2])) {
    if (!IsDate(c[1])) return {true, "a QSO line has 9 columns, not 10, and no date in the third"};
    return {true,
            IsFrequency(c[0]) ? "a QSO line without its mode" : "a QSO line without its frequency"};
  }
  const bool own = IsCall(c[4]), at6 = IsCall(c[6]), at7 = IsCall(c[7]);
  std::size_t missing = 0;
  if (own && at7 && !at6) {  // one received column
    missing = IsReport(c[8]) ? 9 : 8;
  } else if (own && at6 && !at7) {  // one sent column
    missing = IsReport(c[5]) ? 6 : 5;
  } else if (!own && at6 && !at7) {
    missing = 4;
  } else {
    return {true, "a QSO line has 9 columns, not 10, and which one is missing cannot be told"};
  }
  c.insert(c.begin() + static_cast<std::ptrdiff_t>(missing), std::string_view());
  switch (missing) {
    case 4:
      return {false, "no own call; CALLSIGN's is taken"};
    case 5:
      return {false, "no sent report"};
    case 8:
      return {false, "no received report"};
    default:
      return {};
  }
}

}  // namespace kvaro::readers
