// The generated logs that the benchmarks run on, and the country file that
// resolves their calls.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/readers/country_file.h"
#include "tools/readers/file_text.h"

namespace kvaro::bench {

// Debian's cty.dat, loaded once.
inline const readers::CountryFile& DebianCountries() {
  static const readers::CountryFile countries = [] {
    readers::CountryFile c;
    std::string error;
    if (!c.Load(readers::ReadFileText(readers::kDebianCountryFile).value_or(""), error))
      throw std::runtime_error(error);
    return c;
  }();
  return countries;
}

// The ADIF text of the generated log of `contacts` contacts.
inline std::string BenchLogText(long long contacts) {
  const std::string path =
      std::string(KVARO_BENCH_LOGS) + "/log-" + std::to_string(contacts) + ".adi";
  const std::optional<std::string> text = readers::ReadFileText(path);
  if (!text) throw std::runtime_error("cannot read " + path);
  return *text;
}

}  // namespace kvaro::bench
