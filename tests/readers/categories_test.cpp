#include "tools/readers/categories.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/readers/cabrillo_reader.h"

namespace kvaro::readers {
namespace {

std::string Names(const ContestCategories& c) { return c.Names(); }

// The file the packages ship says what the contest's own list says.
TEST(ContestCategories, TheShippedFileIsTheContestsOwnList) {
  std::ifstream in(KVARO_SOURCE_DIR "/examples/categories.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const std::optional<ContestCategories> shipped =
      ContestCategories::Read(text.str(), "categories.txt", error);
  ASSERT_TRUE(shipped) << error;
  const ContestCategories& own = ContestCategories::Default();
  EXPECT_EQ(Names(*shipped), "SOABAM, SOABRTTY, SOABSSB, SOABCW");
  ASSERT_EQ(shipped->list().size(), own.list().size());
  for (std::size_t k = 0; k < own.list().size(); ++k) {
    EXPECT_EQ(shipped->list()[k].name, own.list()[k].name);
    EXPECT_EQ(shipped->list()[k].values, own.list()[k].values) << own.list()[k].name;
  }
}

TEST(ContestCategories, ACommitteesListGroupsTheLogs) {
  std::string error;
  const std::optional<ContestCategories> list = ContestCategories::Read(
      "# a committee's own\n"
      "SO-LP  operator=single-op power=LOW|qrp   # low power, any band or mode\n"
      "\n"
      "MULTI  OPERATOR=MULTI-OP\n",
      "mine.txt", error);
  ASSERT_TRUE(list) << error;
  const auto group = [&](const std::string& head) {
    return ReadCabrillo("START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n" + head + "END-OF-LOG:\n",
                        std::nullopt, &*list);
  };
  EXPECT_EQ(group("CATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-POWER: QRP\n").category, "SO-LP");
  EXPECT_EQ(group("CATEGORY: MULTI-TWO\n").category, "MULTI");
  EXPECT_EQ(group("CATEGORY: so-lp\n").category, "SO-LP");
  EXPECT_EQ(group("CATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-POWER: HIGH\n").category,
            "SINGLE-OP HIGH");
  // The contest's own names are no category of this list.
  const CabrilloLog own = group("CATEGORY: SOABCW\n");
  ASSERT_EQ(own.problems.size(), 1u);
  EXPECT_EQ(
      own.problems[0].text,
      "CATEGORY \"SOABCW\" is none of the contest's categories (SO-LP, MULTI) and no Cabrillo "
      "category");
}

TEST(ContestCategories, AFileThatIsNoListIsRefusedWithItsLine) {
  const struct {
    const char *text, *error;
  } cases[] = {
      {"", "c.txt: no category"},
      {"# only a comment\n", "c.txt: no category"},
      {"SOABCW\n", "c.txt:1: SOABCW names no TAG=VALUE"},
      {"SOAB CW OPERATOR=SINGLE-OP\n",
       "c.txt:1: \"CW\" is not TAG=VALUE with a tag of OPERATOR, ASSISTED, BAND, MODE, POWER, "
       "STATION, TRANSMITTER, TIME, OVERLAY"},
      {"A MODE=PSK\n", "c.txt:1: MODE \"PSK\" is not one of CW, DIGI, FM, RTTY, SSB, MIXED"},
      {"A MODE=CW|\n", "c.txt:1: MODE \"\" is not one of CW, DIGI, FM, RTTY, SSB, MIXED"},
      {"A MODE=CW MODE=SSB\n", "c.txt:1: MODE is given twice for A"},
      {"A MODE=CW\nB MODE=SSB\na BAND=ALL\n", "c.txt:3: the category A is named twice"},
      {"SO<b> MODE=CW\n",
       "c.txt:1: \"SO<b>\" is no category name (1 to 32 letters, digits, '-', '_' or '/')"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ContestCategories::Read(c.text, "c.txt", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace kvaro::readers
