#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sequences/key_decoder.h"

namespace tivelka {
namespace {

Key decodedInBrowser(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes, 0);
  EXPECT_EQ(decoder.keysWaiting(), 1u) << bytes.substr(1);
  return decoder.hasKey() ? browserKey(decoder.takeKey()) : Key{};
}

TEST(BrowserKeys, CtrlHomeAndCtrlEndStandForTheKeysTheBrowserKeeps) {
  struct Case {
    std::string bytes;
    Key expected;
  } cases[] = {
      {"\x1b[1;5H", keys::kCtrlPgUp},
      {"\x1b[1;5F", keys::kCtrlPgDn},
      {"\x1b[1;6H", keys::shifted(keys::kCtrlPgUp)},  // Shift still extends a block
      {"\x1b[1;6F", keys::shifted(keys::kCtrlPgDn)},
      {"\x1b[5;5~", keys::kCtrlPgUp},  // the real keys, where they do arrive
      {"\x1b[H", keys::kHome},
      {"\x1b[F", keys::kEnd},
      {"\x1b[2;5~", keys::kCtrlIns},
  };
  for (const Case& c : cases) {
    Key key = decodedInBrowser(c.bytes);
    EXPECT_TRUE(key.is(c.expected)) << c.bytes.substr(1);
    EXPECT_EQ(key.shift, c.expected.shift) << c.bytes.substr(1);
  }
}

// The page spells F8 and F9 with Ctrl or Shift, held or sticky on the on-screen keys,
// as a terminal does; they reach the system as the debugging keys.
TEST(BrowserKeys, CtrlAndShiftWithF8AndF9ArriveAsTheDebuggingKeys) {
  struct Case {
    std::string bytes;
    Key expected;
  } cases[] = {
      {"\x1b[19;5~", keys::kCtrlF8},
      {"\x1b[19;2~", keys::kShiftF8},
      {"\x1b[20;5~", keys::kCtrlF9},
      {"\x1b[19~", keys::kF8},
      {"\x1b[20~", keys::kF9},
  };
  for (const Case& c : cases) {
    Key key = decodedInBrowser(c.bytes);
    EXPECT_TRUE(key.is(c.expected)) << c.bytes.substr(1);
    EXPECT_EQ(key.shift, c.expected.shift) << c.bytes.substr(1);
  }
}

}  // namespace
}  // namespace tivelka
