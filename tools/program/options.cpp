/*
 * Options are registered by chained builder calls. Parse then walks argv once, in order, calling
 * each option's callback as the option is met. Find matches an argument to the first option that
 * lists its exact name. Anything unmatched goes to Others unless it starts with '-'. Parse stops
 * at the first error text and returns it; std::nullopt means every argument was taken.
 */
#include "tools/program/options.h"

#include <algorithm>

namespace kvaro::program {

Options& Options::Switch(std::initializer_list<std::string_view> names, std::function<void()> set,
                         bool stop) {
  Option o;
  o.names.assign(names.begin(), names.end());
  o.kind = Option::kSwitch;
  o.set = std::move(set);
  o.stop = stop;
  options_.push_back(std::move(o));
  return *this;
}

Options& Options::Value(std::initializer_list<std::string_view> names, std::string needs,
                        std::function<Error(const std::string&)> take, bool nonEmpty) {
  Option o;
  o.names.assign(names.begin(), names.end());
  o.kind = Option::kValue;
  o.needs = std::move(needs);
  o.take = std::move(take);
  o.nonEmpty = nonEmpty;
  options_.push_back(std::move(o));
  return *this;
}

Options& Options::OptionalValue(std::initializer_list<std::string_view> names,
                                std::function<bool(const std::string&)> isValue,
                                std::function<Error(const std::optional<std::string>&)> take) {
  Option o;
  o.names.assign(names.begin(), names.end());
  o.kind = Option::kOptional;
  o.isValue = std::move(isValue);
  o.takeOptional = std::move(take);
  options_.push_back(std::move(o));
  return *this;
}

Options& Options::Others(std::function<Error(const std::string&)> take) {
  others_ = std::move(take);
  return *this;
}

const Options::Option* Options::Find(std::string_view arg) const {
  for (const Option& o : options_) {
    // Names are compared whole, so "--out=x" matches no option named "--out" and is reported as
    // unknown.
    if (std::find(o.names.begin(), o.names.end(), arg) != o.names.end()) return &o;
  }
  return nullptr;
}

Options::Error Options::Parse(int argc, char** argv) const {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const Option* o = Find(arg);
    if (!o) {
      // A lone "-" also counts as an unknown option here.
      if (!arg.empty() && arg[0] == '-') return "unknown option " + arg;
      if (!others_) return "unknown argument " + arg;
      if (Error e = others_(arg)) return e;
      continue;
    }
    switch (o->kind) {
      case Option::kSwitch:
        o->set();
        // A stop switch ends parsing at once: the arguments after it are not read.
        if (o->stop) return std::nullopt;
        break;
      case Option::kValue:
        // The error is the option's name followed by needs: with needs "a folder", a trailing "-o"
        // gives "-o a folder". An empty value is refused only when nonEmpty is set.
        if (i + 1 >= argc || (o->nonEmpty && argv[i + 1][0] == '\0')) return arg + " " + o->needs;
        // The next argument is taken even when it begins with '-', so "-o -x" gives -o the value
        // "-x".
        if (Error e = o->take(argv[++i])) return e;
        break;
      case Option::kOptional: {
        std::optional<std::string> value;
        // When isValue refuses the next argument, takeOptional gets nullopt and that argument is
        // read on its own in the next round.
        if (i + 1 < argc && o->isValue(argv[i + 1])) value = argv[++i];
        if (Error e = o->takeOptional(value)) return e;
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace kvaro::program
