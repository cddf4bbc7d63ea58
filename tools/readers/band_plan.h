// The amateur bands as ADIF names them ("20m", "70cm"), their edges, the
// Cabrillo band designators above 50 MHz, and the host's band labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro::readers {

enum class BandLabels {
  Metres,  // "20m" gives 20, "70cm" gives 70cm, "2m" gives 2
  Adif,    // the ADIF band as it stands, in lower case: "20m", "70cm"
};

// The band label of a band as ADIF names it ("20m", "70CM").
std::string BandLabel(const std::string& adifBand, BandLabels style);

// The ADIF band that a frequency in Hz lies in, or empty.
std::string BandOfFrequency(std::uint64_t hz);

// The lower edge in Hz of an ADIF band ("20m", "70CM"), or nothing for a
// band that the ADIF band plan does not hold.
std::optional<std::uint64_t> BandLowerEdge(const std::string& adifBand);

// The ADIF band of a Cabrillo band designator ("50", "144", "1.2G"), or empty.
std::string BandOfDesignator(std::string_view designator);

}  // namespace kvaro::readers
