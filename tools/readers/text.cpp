#include "tools/readers/text.h"

#include <cstdio>

namespace kvaro::readers {

std::string Printable(std::string_view data) {
  std::string out;
  for (unsigned char c : data) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace kvaro::readers
