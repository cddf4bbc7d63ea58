// A tool's command line read against a table of its options: each option a
// line of the table (its names, what value it needs, and what to do with
// it), so that the three tools read their command lines one way. A usage
// error is one line: "--out needs a value", "unknown option --x", or the
// option's own sentence.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvaro::program {

class Options {
 public:
  // What an option's action says: nothing when the value is taken, else the
  // usage error.
  using Error = std::optional<std::string>;

  // A switch, without a value. `stop`: the rest of the command line is not
  // read (--help).
  Options& Switch(std::initializer_list<std::string_view> names, std::function<void()> set,
                  bool stop = false);
  // An option with a value; `needs` says what it wants, for the error when
  // it is missing ("needs a file": "--cty needs a file"). An empty value
  // counts as missing when `nonEmpty`.
  Options& Value(std::initializer_list<std::string_view> names, std::string needs,
                 std::function<Error(const std::string&)> take, bool nonEmpty = false);
  // An option whose value may be left out: the next argument is its value
  // when `isValue` says so.
  Options& OptionalValue(std::initializer_list<std::string_view> names,
                         std::function<bool(const std::string&)> isValue,
                         std::function<Error(const std::optional<std::string>&)> take);
  // Every argument that is no option, in order.
  Options& Others(std::function<Error(const std::string&)> take);

  // Reads argv[1..]; the first usage error, or nothing.
  Error Parse(int argc, char** argv) const;

 private:
  struct Option {
    std::vector<std::string> names;
    enum Kind { kSwitch, kValue, kOptional } kind = kSwitch;
    std::string needs;
    bool nonEmpty = false, stop = false;
    std::function<void()> set;
    std::function<Error(const std::string&)> take;
    std::function<bool(const std::string&)> isValue;
    std::function<Error(const std::optional<std::string>&)> takeOptional;
  };
  const Option* Find(std::string_view arg) const;

  std::vector<Option> options_;
  std::function<Error(const std::string&)> others_;
};

}  // namespace kvaro::program
