// console_charset_test.cc: which bytes show the square on which console.
#include "platform/console_charset.h"

#include <gtest/gtest.h>

namespace tallymoor {
namespace {

// A null or empty variable counts as unset, and LC_ALL goes before LC_CTYPE, which goes before
// LANG. With "", de_DE.ISO-8859-15 and en_US.UTF-8 the second decides, so the square is a star
// though LANG names UTF-8.
TEST(ConsoleCharset, FirstSetLocaleVariableDecides) {
  const std::string utf8 = "\xE2\x96\xA0";
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    std::string square;
  } cases[] = {
      {nullptr, nullptr, nullptr, utf8},
      {"", "", "", utf8},
      {"C", nullptr, nullptr, utf8},
      {"en_US.UTF-8", nullptr, nullptr, utf8},
      {nullptr, "nl_NL.utf8", nullptr, utf8},
      {nullptr, nullptr, "en_US.CP437", "\xFE"},
      {nullptr, nullptr, "en_US.IBM437@euro", "\xFE"},
      {nullptr, nullptr, "xx.437", "\xFE"},
      {nullptr, nullptr, "nl_NL.ISO-8859-1", "*"},
      {"", "de_DE.ISO-8859-15", "en_US.UTF-8", "*"},
      {"nl_NL.UTF-8", "de_DE.ISO-8859-15", "en_US.CP437", utf8},
  };
  for (const Case& c : cases) {
    // A null pointer must not reach std::string, so it shows as a dash, which also tells it from
    // an empty value.
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                 (c.lc_ctype ? c.lc_ctype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(c.square, SquareForLocale(c.lc_all, c.lc_ctype, c.lang));
  }
}

// The square is three bytes in UTF-8 and must go as a whole: 11 bytes become 7 here.
TEST(ConsoleCharset, ReplacesEverySquare) {
  EXPECT_EQ("* a * b", WithSquareAs("\xE2\x96\xA0 a \xE2\x96\xA0 b", "*"));
  EXPECT_EQ("plain", WithSquareAs("plain", "*"));
}

}  // namespace
}  // namespace tallymoor
