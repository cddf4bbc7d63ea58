/*
 * Tests SafeFileNames, which gives one file name per call, with the given extension. Letters are
 * upper-cased, and every byte outside A-Z and 0-9 becomes '_', including NUL, dots and each byte
 * of a non-ASCII letter. Windows device names get a trailing '_'. A name that was already given is
 * numbered -2, -3 and so on, in input order.
 */
#include "tools/pages/file_names.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kvaro::pages {
namespace {

TEST(SafeFileNames, SafeOnLinuxAndWindowsAndOnePerEntrant) {
  // 300 letters are cut to 40, the most the pattern allows, so both long calls collide and the
  // second one gets -2.
  const std::string longCall(300, 'A');
  const std::string forty(40, 'A');
  struct Case {
    std::vector<std::string> calls, names;
  } cases[] = {
      {{"DL1KV", "SV1ABC/P", "VP2E/DL1ABC/QRP"},
       {"DL1KV.txt", "SV1ABC_P.txt", "VP2E_DL1ABC_QRP.txt"}},
      {{"SV1ABC/P", "SV1ABC_P", "SV1ABC\\P"}, {"SV1ABC_P.txt", "SV1ABC_P-2.txt", "SV1ABC_P-3.txt"}},
      {{std::string("AB\0CD", 5), "AB"}, {"AB_CD.txt", "AB.txt"}},
      {{".", "..", "", ".hidden"}, {"_.txt", "__.txt", "_-2.txt", "_HIDDEN.txt"}},
      {{"CON", "con", "Com1", "LPT1", "NUL", "AUX", "PRN", "NUL.TXT", "COM1.log", "CON_"},
       {"CON_.txt", "CON_-2.txt", "COM1_.txt", "LPT1_.txt", "NUL_.txt", "AUX_.txt", "PRN_.txt",
        "NUL_TXT.txt", "COM1_LOG.txt", "CON_-3.txt"}},
      {{longCall, longCall + "B"}, {forty + ".txt", forty + "-2.txt"}},
      // A numbered name is never another entrant's own: '-' is not kept.
      {{"K1ZZ", "k1zz", "K1ZZ-2", "K1ZZ_2"},
       {"K1ZZ.txt", "K1ZZ-2.txt", "K1ZZ_2.txt", "K1ZZ_2-2.txt"}},
      {{"=cmd|' /C calc'!A0", "SP5/K1ZZ.*?<>:\"", "Ä1ÖÜ"},
       {"_CMD____C_CALC__A0.txt", "SP5_K1ZZ_______.txt", "__1____.txt"}},
  };
  // Every name must fit this pattern: 1 to 40 safe characters, an optional number and then ".txt".
  const std::regex safe("[A-Z0-9_]{1,40}(-[0-9]+)?\\.txt");
  for (const Case& c : cases) {
    const std::vector<std::string> names = SafeFileNames(c.calls, ".txt");
    EXPECT_EQ(names, c.names) << c.calls.front();
    // A repeated name would fail the insert, so every name in a case must be distinct.
    std::set<std::string> distinct;
    for (const std::string& name : names) {
      EXPECT_TRUE(std::regex_match(name, safe)) << name;
      EXPECT_TRUE(distinct.insert(name).second) << name;
    }
  }
}

}  // namespace
}  // namespace kvaro::pages
