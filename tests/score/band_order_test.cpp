/*
 * Checks how band labels are ordered. Ordered runs labels through AddIfNew and OrderBands and
 * reads them back by index. A seeded random test requires OrderBands to end in the same order as
 * ExchangeSortBands. BandSortKey is pinned to filling a label with '0' on the left up to twenty
 * characters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "score/band_order.h"

namespace kvaro {
namespace {

std::vector<std::string> Ordered(const std::vector<std::string>& labels) {
  BandList bands;
  for (const std::string& l : labels) bands.AddIfNew(l);
  OrderBands(bands);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < bands.size(); ++i) out.push_back(bands[i]);
  return out;
}

// The expected orders are those of the keys compared as text, largest first. "3.5" keys to
// seventeen zeros then 3.5, and "28" to eighteen zeros then 28, so '3' beats '0' and 3.5 leads. ""
// keys to all zeros and comes last, a 26-letter label outranks any digit key, and 'm' sorts above
// 'M'.
TEST(BandOrder, Table) {
  const std::string letters26 = "abcdefghijklmnopqrstuvwxyz";
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{}, {}},
      {{"20"}, {"20"}},
      {{"10", "15", "20", "40", "80", "160"}, {"160", "80", "40", "20", "15", "10"}},
      {{"160m", "80m", "40m", "20m", "15m", "10m"}, {"160m", "80m", "40m", "20m", "15m", "10m"}},
      {{"1.8", "3.5", "7", "14", "21", "28"}, {"3.5", "1.8", "28", "21", "14", "7"}},
      {{"1.8", "3.5", "7", "14", "21", "28", "160", "80", "40", "20", "15", "10"},
       {"3.5", "160", "1.8", "80", "40", "28", "21", "20", "15", "14", "10", "7"}},
      {{"2m", "70cm", "6m"}, {"70cm", "6m", "2m"}},
      // 7 and 07 have equal keys and are never swapped with each other, but
      // the swap of 7 with 14 puts 7 behind 07.
      {{"7", "07", "14"}, {"14", "07", "7"}},
      {{"7", letters26}, {letters26, "7"}},
      {{"", "7"}, {"7", ""}},
      {{"20M", "20m"}, {"20m", "20M"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ordered(c.in), c.out);
}

// The quick way and the exchange sort end in the same order, ties or not.
TEST(BandOrder, SameOrderAsTheExchangeSortOnRandomLabels) {
  std::uint32_t seed = 12345;
  // The fixed seed makes every run draw the same labels, so a failing round can be replayed.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const char alphabet[] = "0123456789.mcMk";
  for (int round = 0; round < 300; ++round) {
    BandList quick, exchange;
    const int labels = 1 + static_cast<int>(next() % 40);
    for (int i = 0; i < labels; ++i) {
      std::string label;
      // Every third round draws labels of at most three characters, so repeats and equal keys are
      // common; other rounds reach 22 characters, past the key width.
      const int length = static_cast<int>(next() % (round % 3 == 0 ? 4 : 23));
      // The minus one keeps the literal's terminating null out of the draw.
      for (int k = 0; k < length; ++k) label += alphabet[next() % (sizeof alphabet - 1)];
      quick.AddIfNew(label);
      exchange.AddIfNew(label);
    }
    OrderBands(quick);
    ExchangeSortBands(exchange);
    ASSERT_EQ(quick.size(), exchange.size());
    for (std::size_t i = 0; i < quick.size(); ++i)
      ASSERT_EQ(quick[i], exchange[i]) << "round " << round;
  }
}

TEST(BandOrder, KeyIsFilledToTwentyCharacters) {
  EXPECT_EQ(BandSortKey("7"), "00000000000000000007");
  EXPECT_EQ(BandSortKey(""), std::string(20, '0'));
  EXPECT_EQ(BandSortKey("abcdefghijklmnopqrstu"), "abcdefghijklmnopqrstu");
}

}  // namespace
}  // namespace kvaro
