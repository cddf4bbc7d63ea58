#include "tools/readers/band_plan.h"

#include <utility>

#include "base/ascii.h"

namespace kvaro::readers {
namespace {

struct BandRange {
  const char* name;
  std::uint64_t lowHz, highHz;
};

// The ADIF band plan, lower and upper edge in Hz.
constexpr BandRange kBands[] = {
    {"2190m", 135700, 137800},        {"630m", 472000, 479000},
    {"560m", 501000, 504000},         {"160m", 1800000, 2000000},
    {"80m", 3500000, 4000000},        {"60m", 5060000, 5450000},
    {"40m", 7000000, 7300000},        {"30m", 10100000, 10150000},
    {"20m", 14000000, 14350000},      {"17m", 18068000, 18168000},
    {"15m", 21000000, 21450000},      {"12m", 24890000, 24990000},
    {"10m", 28000000, 29700000},      {"8m", 40000000, 45000000},
    {"6m", 50000000, 54000000},       {"5m", 54000001, 69900000},
    {"4m", 70000000, 71000000},       {"2m", 144000000, 148000000},
    {"1.25m", 222000000, 225000000},  {"70cm", 420000000, 450000000},
    {"33cm", 902000000, 928000000},   {"23cm", 1240000000, 1300000000},
    {"13cm", 2300000000, 2450000000}, {"9cm", 3300000000, 3500000000},
};

}  // namespace

std::string BandLabel(const std::string& adifBand, BandLabels style) {
  const std::string band = Lower(adifBand);
  if (style == BandLabels::Adif) return band;
  const bool metres = band.size() > 1 && band.back() == 'm' && band[band.size() - 2] != 'c' &&
                      band[band.size() - 2] != 'm';
  return metres ? band.substr(0, band.size() - 1) : band;
}

std::string BandOfFrequency(std::uint64_t hz) {
  for (const BandRange& b : kBands) {
    if (hz >= b.lowHz && hz <= b.highHz) return b.name;
  }
  return {};
}

std::optional<std::uint64_t> BandLowerEdge(const std::string& adifBand) {
  const std::string band = Lower(adifBand);
  for (const BandRange& b : kBands) {
    if (band == b.name) return b.lowHz;
  }
  return std::nullopt;
}

std::string BandOfDesignator(std::string_view designator) {
  static constexpr std::pair<std::string_view, std::string_view> kDesignators[] = {
      {"50", "6m"},    {"70", "4m"},     {"144", "2m"},    {"222", "1.25m"}, {"432", "70cm"},
      {"902", "33cm"}, {"1.2G", "23cm"}, {"2.3G", "13cm"}, {"3.4G", "9cm"},
  };
  const std::string upper = Upper(designator);
  for (const auto& [name, band] : kDesignators) {
    if (upper == name) return std::string(band);
  }
  return {};
}

}  // namespace kvaro::readers
