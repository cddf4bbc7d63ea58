// Small Cabrillo logs for the robot's tests, and the country file.
#pragma once

#include <cstdio>
#include <string>

#include "base/utc_minute.h"

#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/country_file.h"
#include "tools/readers/file_text.h"

namespace kvaro::test {

// The contest period of the logs below.
inline readers::CabrilloPeriod TestPeriod() {
  return {*ParseCabrilloMinute("2023-06-17", "1200"), *ParseCabrilloMinute("2023-06-19", "1159")};
}
inline constexpr const char* kTestStart = "2023-06-17 1200";
inline constexpr const char* kTestEnd = "2023-06-19 1159";

// A log of `call` with `qsos` QSO lines (up to 600), a minute apart in the
// period, CR LF line ends.
inline std::string CabrilloLog(const std::string& call, int qsos, const std::string& claimed = "") {
  std::string log =
      "START-OF-LOG: 3.0\r\nCALLSIGN: " + call +
      "\r\nCATEGORY-OPERATOR: SINGLE-OP\r\nCATEGORY-BAND: ALL\r\nCATEGORY-MODE: CW\r\n"
      "CATEGORY-POWER: HIGH\r\n";
  if (!claimed.empty()) log += "CLAIMED-SCORE: " + claimed + "\r\n";
  static const char* const kWorked[] = {"DL1ABC", "SV2BBB", "K1ZZ", "JA1XYZ", "G4ABC", "VK2AAA"};
  for (int i = 0; i < qsos; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "QSO: %s CW 2023-06-17 %02d%02d %s 599 %03d %s%d 599 %03d\r\n",
                  i % 2 ? "7025" : "14025", 13 + i / 60, i % 60, call.c_str(), i + 1,
                  kWorked[i % 6], i / 6 % 10, 10 + i);
    log += line;
  }
  return log + "END-OF-LOG:\r\n";
}

inline const readers::CountryFile& Countries() {
  static const readers::CountryFile countries = [] {
    readers::CountryFile c;
    std::string error;
    c.Load(readers::ReadFileText(readers::kDebianCountryFile).value_or(""), error);
    return c;
  }();
  return countries;
}

}  // namespace kvaro::test
