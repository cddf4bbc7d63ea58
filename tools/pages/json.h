// JSON answers and data (nlohmann-json), with texts kept as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvaro::pages {

// An object whose keys keep the order they were set in.
using Json = nlohmann::ordered_json;

// A text of any origin as a JSON string value: its UTF-8 as AsUtf8 makes it.
Json JsonText(std::string_view text);

// The value as one line of JSON, with a line end.
std::string JsonLine(const Json& value);

// An array as a list: "[", each element on a line of its own, "]".
std::string JsonList(const std::vector<Json>& elements);

}  // namespace kvaro::pages
