// Data from logs on its way to a terminal, a text file or a message: what
// each escape keeps, and what it writes as "\xNN".
#include "tools/readers/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kvaro::readers {
namespace {

TEST(Text, EachEscapeKeepsWhatItsReaderCanShow) {
  struct Case {
    std::string data, printable, controls, terminal;
  } const cases[] = {
      {"DL1KV 599", "DL1KV 599", "DL1KV 599", "DL1KV 599"},
      {"a\\b", "a\\\\b", "a\\b", "a\\b"},  // only Printable's escapes read back
      {"\x1B]0;t\x07", "\\x1B]0;t\\x07", "\\x1B]0;t\\x07", "\\x1B]0;t\\x07"},
      {"A\tB\r\n", "A\\x09B\\x0D\\x0A", "A\\x09B\\x0D\\x0A", "A\tB\r\n"},
      {"\x7F", "\\x7F", "\\x7F", "\\x7F"},
      {"N\xC3\xAD", "N\\xC3\\xAD", "N\xC3\xAD", "N\xC3\xAD"},  // Greek and Latin letters in UTF-8
      {"\xC2\x9B", "\\xC2\\x9B", "\xC2\x9B", "\\xC2\\x9B"},    // a C1 control in UTF-8
      {"\xFF\xC3", "\\xFF\\xC3", "\xFF\xC3", "\\xFF\\xC3"},    // bytes that are no UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.data), c.printable) << c.printable;
    EXPECT_EQ(ControlsEscaped(c.data), c.controls) << c.printable;
    EXPECT_EQ(TerminalText(c.data), c.terminal) << c.printable;
  }
  EXPECT_EQ(Quoted(std::string(41, 'x')), std::string(40, 'x') + "...");
  EXPECT_EQ(Quoted(std::string(40, 'x')), std::string(40, 'x'));
}

}  // namespace
}  // namespace kvaro::readers
