// Texts made safe for the offline pages: as HTML, and as JavaScript strings.
#pragma once

#include <string>
#include <string_view>

namespace kvaro::pages {

// The text as HTML element content or attribute value: & < > " escaped.
std::string HtmlEscaped(std::string_view text);

// A text as a JSON string. Bytes outside printable ASCII, and "<" (so that
// no text can end the script), become \u escapes: a byte above 127 stands
// for the Latin-1 character of that number.
std::string JsonString(std::string_view s);

}  // namespace kvaro::pages
