// kvaro-check's command line: the committee's options, each parsed or
// refused in one line.
#include "tools/checker/check_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kvaro::checker {
namespace {

// Builds a full command line from a fixed program name, fixed --out, --start and --end values, and
// then the case's own arguments, so each case lists only what it tests. Returns either the parsed
// command or the parser's error text.
std::variant<CheckCommand, std::string> Parse(std::vector<std::string> args) {
  std::vector<std::string> all = {
      "kvaro-check", "--out", "out", "--start", "2013-06-15 1200", "--end", "2013-06-16 1159"};
  // The case's arguments go last, so a case that ends with an option such as "--uniques" ends the
  // whole command line with it.
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which neither grow nor move before ParseCheckCommand
  // returns; data() gives the non-const char* that an argc/argv signature takes.
  for (std::string& a : all) argv.push_back(a.data());
  return ParseCheckCommand(static_cast<int>(argv.size()), argv.data());
}

// Each case pairs extra arguments with checks run on the parsed command; the first case, "logs"
// alone, pins the defaults.
TEST(CheckOptions, CommitteeOptions) {
  const struct Case {
    std::vector<std::string> args;
    std::function<void(const CheckCommand&)> expect;
  } cases[] = {
      {{"logs"},
       [](const CheckCommand& c) {
         EXPECT_EQ(c.scoring.uniques, Uniques::Credit);
         EXPECT_EQ(c.scpFile, readers::kDebianScpFile);
         EXPECT_FALSE(c.offTimeMinutes);
         EXPECT_FALSE(c.deadline);
         EXPECT_EQ(c.missingMin, 5);
         EXPECT_TRUE(c.goodCallsFile.empty() && c.receivedFile.empty());
       }},
      {{"--uniques", "remove", "logs"},
       [](const CheckCommand& c) { EXPECT_EQ(c.scoring.uniques, Uniques::Remove); }},
      {{"--uniques", "credit", "logs"},
       [](const CheckCommand& c) { EXPECT_EQ(c.scoring.uniques, Uniques::Credit); }},
      {{"--scp", "my.scp", "--good-calls", "g", "--bad-calls", "b", "--incomplete", "i",
        "--do-not-check", "d", "--disqualified", "q", "logs"},
       [](const CheckCommand& c) {
         EXPECT_EQ(c.scpFile, "my.scp");
         // Joining the five file fields checks in one comparison that each option filled its own
         // field: "g"+"b"+"i"+"d"+"q" gives "gbidq".
         EXPECT_EQ(c.goodCallsFile + c.badCallsFile + c.incompleteFile + c.doNotCheckFile +
                       c.disqualifiedFile,
                   "gbidq");
         EXPECT_EQ(c.paths, std::vector<std::string>{"logs"});
       }},
      {{"--received", "r.csv", "--deadline", "2013-06-21 2359", "logs"},
       [](const CheckCommand& c) {
         EXPECT_EQ(c.receivedFile, "r.csv");
         // ASSERT returns from the lambda when the deadline is empty, so the dereference below is
         // not reached.
         ASSERT_TRUE(c.deadline);
         EXPECT_GT(*c.deadline, c.period->last);
       }},
      // The minimum off-time is optional: a number after the option is it.
      {{"--operating-time", "logs"},
       [](const CheckCommand& c) {
         // "logs" is no number, so the minimum takes its default of 60 and "logs" stays a path.
         EXPECT_EQ(c.offTimeMinutes, 60);
         EXPECT_EQ(c.paths, std::vector<std::string>{"logs"});
       }},
      {{"--operating-time", "30", "logs"},
       [](const CheckCommand& c) {
         // The number 30 after the option is taken as the minimum and does not become a path.
         EXPECT_EQ(c.offTimeMinutes, 30);
         EXPECT_EQ(c.paths, std::vector<std::string>{"logs"});
       }},
      {{"logs", "--operating-time"},
       [](const CheckCommand& c) { EXPECT_EQ(c.offTimeMinutes, 60); }},
      {{"--missing-min", "2", "logs"}, [](const CheckCommand& c) { EXPECT_EQ(c.missingMin, 2); }},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.args);
    const std::string* error = std::get_if<std::string>(&parsed);
    // The streamed *error is evaluated only when the assertion fails, that is, when error is
    // non-null.
    ASSERT_EQ(error, nullptr) << *error;
    SCOPED_TRACE(c.args.front());
    // std::get cannot throw here, because the assertion above ensured the variant holds a
    // CheckCommand.
    c.expect(std::get<CheckCommand>(parsed));
  }
}

// Each case gives the exact message expected: a value that is missing or unknown, an empty file
// name, --received or --deadline alone, a date without HHMM, and numbers that are out of range or
// not whole.
TEST(CheckOptions, CommitteeOptionsRefused) {
  const struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--uniques", "keep", "logs"}, "--uniques needs credit or remove"},
      {{"logs", "--uniques"}, "--uniques needs credit or remove"},
      {{"logs", "--scp"}, "--scp needs a file"},
      {{"--good-calls", "", "logs"}, "--good-calls needs a file"},
      {{"logs", "--disqualified"}, "--disqualified needs a file"},
      {{"--received", "r.csv", "logs"}, "--received and --deadline go together"},
      {{"--deadline", "2013-06-21 2359", "logs"}, "--received and --deadline go together"},
      {{"--received", "r.csv", "--deadline", "2013-06-21", "logs"},
       "--deadline 2013-06-21 is not \"YYYY-MM-DD HHMM\""},
      {{"--operating-time", "0", "logs"}, "--operating-time needs whole minutes from 1 to 1440"},
      {{"--operating-time", "1441", "logs"}, "--operating-time needs whole minutes from 1 to 1440"},
      {{"--operating-time", "7.5", "logs"}, "--operating-time needs whole minutes from 1 to 1440"},
      {{"--missing-min", "0", "logs"}, "--missing-min needs a whole number from 1 to 1000000"},
      {{"--missing-min", "x", "logs"}, "--missing-min needs a whole number from 1 to 1000000"},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.args);
    const std::string* error = std::get_if<std::string>(&parsed);
    // A case that parses without error stops the test and prints the message it should have given.
    ASSERT_NE(error, nullptr) << c.error;
    // The match is exact: 0, 1441 and 7.5 all yield one message for --operating-time.
    EXPECT_EQ(*error, c.error);
  }
}

}  // namespace
}  // namespace kvaro::checker
