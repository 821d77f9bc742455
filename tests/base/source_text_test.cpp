#include "base/source_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tivelka
