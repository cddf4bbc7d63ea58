/*
 * Dumps JSON with nlohmann-json, passing each text through AsUtf8 and using
 * error_handler_t::replace so that a bad byte never throws.
 */
#include "tools/pages/json.h"

#include "tools/pages/html.h"

namespace kvaro::pages {

Json JsonText(std::string_view text) { return AsUtf8(text); }

std::string JsonLine(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string JsonList(const std::vector<Json>& elements) {
  std::string out = "[";
  // The first element follows "[" on a new line, and each later one gets ",\n " before it.
  for (const Json& e : elements)
    out +=
        (out.size() > 1 ? ",\n " : "\n ") + e.dump(-1, ' ', false, Json::error_handler_t::replace);
  return out + (elements.empty() ? "]\n" : "\n]\n");
}

}  // namespace kvaro::pages
