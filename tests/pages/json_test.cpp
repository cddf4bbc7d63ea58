#include <gtest/gtest.h>

#include <string>

#include "tools/pages/html.h"
#include "tools/pages/json.h"

namespace kvaro::pages {
namespace {

// Texts of any origin become JSON with their letters kept: UTF-8 as it is,
// an 8-bit code page's byte as its Latin-1 letter, and in a page's script
// nothing that could end the script or a line of it.
TEST(Json, TextsKeepTheirLetters) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"SV1ABC", "\"SV1ABC\""},
      {"Νίκος Παπαδόπουλος", "\"Νίκος Παπαδόπουλος\""},  // UTF-8 as it is
      {"M\xFCller", "\"Müller\""},                       // Latin-1
      {"\xCE", "\"Î\""},                                 // a lead byte alone
      {"a\"b\\c\n\x01", "\"a\\\"b\\\\c\\n\\u0001\""},    // JSON's own escapes
      {"</script><b>", "\"\\u003c/script>\\u003cb>\""},  // no end of a script
      {"one\xE2\x80\xA8two", "\"one\\u2028two\""},       // a line separator
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
  EXPECT_EQ(JsonLine({{"name", JsonText("Νίκος")}, {"bytes", JsonText("\xE9t\xE9")}, {"n", 3}}),
            "{\"name\":\"Νίκος\",\"bytes\":\"été\",\"n\":3}\n");
  EXPECT_EQ(JsonList({}), "[]\n");
  EXPECT_EQ(JsonList({Json(1), Json("a")}), "[\n 1,\n \"a\"\n]\n");
}

}  // namespace
}  // namespace kvaro::pages
