#include "platform/terminal/terminal_locale.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

TEST(TerminalLocale, Utf8ByNameOrCharacterSet) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* codeset;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "ru_RU.UTF-8", nullptr, true},
      {"", "", "en_US.utf8", nullptr, true},             // empty counts as unset
      {"C", nullptr, "ru_RU.UTF-8", "ANSI_X3.4-1968", false},  // LC_ALL comes first
      {nullptr, "C", "en_US.UTF-8", nullptr, false},     // then LC_CTYPE
      {nullptr, "C.UTF-8", "C", nullptr, true},
      {nullptr, nullptr, nullptr, "ANSI_X3.4-1968", false},
      {nullptr, nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ru_RU", "UTF-8", true},        // a name without its character set
      {nullptr, nullptr, "ru_RU.KOI8-R", "KOI8-R", false},
      {nullptr, nullptr, "POSIX", nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(localeIsUtf8(c.lcAll, c.lcCtype, c.lang, c.codeset), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  // One line of plain ASCII that fits an 80-column terminal.
  EXPECT_LE(kNotUtf8Hint.size(), 81u);
  EXPECT_EQ(kNotUtf8Hint.find('\n'), kNotUtf8Hint.size() - 1);
  for (char c : kNotUtf8Hint) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
}

}  // namespace
}  // namespace tivelka
