// Texts made safe for the offline pages: as HTML, and as JavaScript strings.
#pragma once

#include <string>
#include <string_view>

namespace kvaro::pages {

// The text as HTML element content or attribute value: & < > " escaped.
std::string HtmlEscaped(std::string_view text);

// A text as UTF-8: well-formed UTF-8 as it is, any other byte read as the
// Latin-1 character of its number (an 8-bit code page's text).
std::string AsUtf8(std::string_view text);

// A text as a JSON string (nlohmann-json), its UTF-8 as AsUtf8 makes it;
// control characters, "<" (so that no text can end a script it stands in)
// and the line and paragraph separators U+2028 and U+2029 as \u escapes.
std::string JsonString(std::string_view s);

}  // namespace kvaro::pages
