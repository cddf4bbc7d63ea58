// The calls of a super-check-partial list (MASTER.SCP): one call a line,
// lines that begin with "#" are comments.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace kvaro::readers {

// Where Debian's package hamradio-files keeps the list.
inline constexpr const char* kDebianScpFile = "/usr/share/hamradio-files/MASTER.SCP";

class KnownCalls {
 public:
  // Reads the list's text; blanks and carriage returns at a line's end are
  // dropped.
  void Load(std::string_view text);

  bool empty() const { return calls_.empty(); }

  // Whether the list holds the call, or, for a portable call (SV9/DL1ABC,
  // DL1ABC/P), its longest part: the station's own call.
  bool Holds(std::string_view call) const;

 private:
  std::unordered_set<std::string> calls_;
};

}  // namespace kvaro::readers
