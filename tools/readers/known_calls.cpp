#include "tools/readers/known_calls.h"

#include <algorithm>

namespace kvaro::readers {

void KnownCalls::Load(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && line[0] != '#') calls_.emplace(line);
  }
}

bool KnownCalls::Holds(std::string_view call) const {
  if (calls_.count(std::string(call))) return true;
  std::string_view longest;
  std::size_t from = 0;
  for (std::size_t slash; from <= call.size(); from = slash + 1) {
    slash = std::min(call.find('/', from), call.size());
    if (slash - from > longest.size()) longest = call.substr(from, slash - from);
  }
  return calls_.count(std::string(longest)) > 0;
}

}  // namespace kvaro::readers
