/*
 * Tests SetProfileValue, which returns the INI text with the value of Claimed in Settings set to
 * 154. Section and key names match in any case, and spaces around the key are ignored. A matching
 * line is rewritten as Claimed=154 and keeps its own line end. A missing key goes at the end of
 * its section, before a blank line. A missing section is appended. A last line without an end gets
 * CR LF.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/profile_text.h"

namespace kvaro {
namespace {

TEST(ProfileText, Table) {
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"new file", "", "[Settings]\r\nClaimed=154\r\n"},
      {"replaces the value", "[Settings]\r\nClaimed=1\r\nName=Ann\r\n",
       "[Settings]\r\nClaimed=154\r\nName=Ann\r\n"},
      {"names match in any case", "[settings]\r\n claimed = 1\r\n",
       "[settings]\r\nClaimed=154\r\n"},
      {"adds the key to its section", "[Settings]\r\nName=Ann\r\n\r\n[Other]\r\nClaimed=9\r\n",
       "[Settings]\r\nName=Ann\r\nClaimed=154\r\n\r\n[Other]\r\nClaimed=9\r\n"},
      {"adds the section", "[Other]\nA=1", "[Other]\nA=1\r\n[Settings]\r\nClaimed=154\r\n"},
      {"keeps other line ends", "[Settings]\nName=Ann\nClaimed=2\n",
       "[Settings]\nName=Ann\nClaimed=154\n"},
      {"last line without end", "[Settings]\r\nClaimed=2", "[Settings]\r\nClaimed=154\r\n"},
      {"a key in another section is not ours", "[Other]\r\nClaimed=2\r\n[Settings]\r\n",
       "[Other]\r\nClaimed=2\r\n[Settings]\r\nClaimed=154\r\n"},
  };
  // Only the key inside [Settings] counts: the same key in [Other] is left alone.
  for (const Case& c : cases) {
    EXPECT_EQ(SetProfileValue(c.before, "Settings", "Claimed", "154"), c.after) << c.name;
  }
}

}  // namespace
}  // namespace kvaro
