#include "base/source_text.h"

#include <gtest/gtest.h>

#include "base/cp866.h"

#include <string>
#include <string_view>

namespace tivelka {
namespace {

std::string paired(std::string_view bytes) {
  std::string text;
  LineEndPairing pairing;
  for (char byte : bytes) pairing.append(text, byte);
  return text;
}

TEST(LineEndPairing, EveryLineEndBecomesOnePair) {
  EXPECT_EQ(paired("a\r\nb"), "a\r\nb");
  EXPECT_EQ(paired("a\rb"), "a\r\nb");
  EXPECT_EQ(paired("a\nb"), "a\r\nb");
  EXPECT_EQ(paired("a\n\rb"), "a\r\n\r\nb");  // LF CR is two line ends
  EXPECT_EQ(paired("\r\r\n\n"), "\r\n\r\n\r\n");
  EXPECT_EQ(paired("\r"), "\r\n");
  EXPECT_EQ(paired("a\x1A\tb"), "a\x1A\tb");  // other bytes pass as they are
}

TEST(SourceTextInUtf8, LinesEndInLfLettersAreUnicodeControlsStay) {
  struct Case {
    std::string_view cp866;
    std::string_view utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"ENT\r\nHLT", "ENT\nHLT"},
      {"A: DW 5\r\n\x1A", "A: DW 5\n"},            // the end of the text ends it
      {"A\x1A\r\nB", "A"},                           // whatever follows it too
      {"; \x8F\xE0\xA8\xAC\xA5\xE0", "; Пример"},  // code page 866 letters
      {"\xC9\xCD\xBB", "╔═╗"},                       // and frames
      {"a\tb\rc\nd\x7F", "a\tb\rc\nd\x7F"},         // lone CR, LF, tab and DEL as they are
      {"\r\n\r\n", "\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(sourceTextInUtf8(c.cp866), c.utf8) << cp866ToUtf8(c.cp866);
}

}  // namespace
}  // namespace tivelka
