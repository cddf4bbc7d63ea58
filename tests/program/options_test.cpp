#include "tools/program/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvaro::program {
namespace {

struct Read {
  bool help = false, flag = false;
  std::string file;
  std::optional<std::string> minutes = "unset";
  std::vector<std::string> others;
  Options::Error error;
};

Read Parse(std::vector<std::string> args) {
  Read r;
  Options table;
  table
      .Switch(
          {"--help", "-h"}, [&r] { r.help = true; }, true)
      .Switch({"--flag"}, [&r] { r.flag = true; })
      .Value(
          {"--file"}, "needs a file",
          [&r](const std::string& v) -> Options::Error {
            if (v == "bad") return std::string("--file is bad");
            r.file = v;
            return std::nullopt;
          },
          true)
      .OptionalValue(
          {"--minutes"}, [](const std::string& v) { return !v.empty() && v[0] != '-'; },
          [&r](const std::optional<std::string>& v) -> Options::Error {
            r.minutes = v;
            return std::nullopt;
          })
      .Others([&r](const std::string& v) -> Options::Error {
        r.others.push_back(v);
        return std::nullopt;
      });
  args.insert(args.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  r.error = table.Parse(static_cast<int>(argv.size()), argv.data());
  return r;
}

TEST(Options, ATableReadsACommandLine) {
  const Read all = Parse({"a.log", "--flag", "--file", "x", "--minutes", "--flag", "b.log"});
  EXPECT_FALSE(all.error);
  EXPECT_TRUE(all.flag);
  EXPECT_EQ(all.file, "x");
  EXPECT_EQ(all.minutes, std::nullopt);  // the next argument is no value
  EXPECT_EQ(all.others, (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_EQ(Parse({"--minutes", "30"}).minutes, "30");
  // --help stops the reading: what follows is not judged.
  const Read help = Parse({"--help", "--nonsense"});
  EXPECT_TRUE(help.help);
  EXPECT_FALSE(help.error);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } errors[] = {
      {{"--file"}, "--file needs a file"},     {{"--file", ""}, "--file needs a file"},
      {{"--file", "bad"}, "--file is bad"},    {{"--nonsense"}, "unknown option --nonsense"},
      {{"-x", "--help"}, "unknown option -x"},
  };
  for (const auto& e : errors) EXPECT_EQ(Parse(e.args).error, e.error) << e.args[0];
}

}  // namespace
}  // namespace kvaro::program
