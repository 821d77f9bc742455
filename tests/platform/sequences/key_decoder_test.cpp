/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the keys that come out with those
 * expected. feed() takes bytes, a time in microseconds and the modifiers held; expire() settles
 * input that is still waiting once its deadline has passed; takeKey() then empties the queue. One
 * table of spellings is decoded whole, cut at each byte and run together, and the other tests
 * cover timing, broken input, pastes and held modifiers.
 */
#include "platform/sequences/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tivelka {
namespace {

constexpr uint64_t kLater = 10'000'000;  // long after any deadline

std::vector<Key> drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (decoder.hasKey()) keys.push_back(decoder.takeKey());
  return keys;
}

// Feeds the bytes in the given pieces (all at time 0), then lets any deadline pass.
std::vector<Key> decodePieces(const std::vector<std::string>& pieces, uint8_t held = 0) {
  KeyDecoder decoder;
  // All pieces arrive at time 0, so no deadline can pass between them and a cut cannot turn the
  // ESC of a sequence into the Esc key.
  for (const std::string& piece : pieces) decoder.feed(piece, 0, held);
  decoder.expire(kLater);
  return drain(decoder);
}

std::vector<Key> decode(const std::string& bytes, uint8_t held = 0) {
  return decodePieces({bytes}, held);
}

// Turns keys into text so that a failed comparison shows all their fields. The longest entry, with
// all three flags, is 30 characters and a terminator, which fits the buffer of 40; a new flag
// needs this checked again.
std::string describe(const std::vector<Key>& keys) {
  std::string text;
  char buffer[40];
  for (const Key& key : keys) {
    std::snprintf(buffer, sizeof buffer, "(%02X,%02X%s%s%s) ", key.character, key.scanCode,
                  key.shift ? ",shift" : "", key.enhancedOnly ? ",enhanced" : "",
                  key.pasted ? ",pasted" : "");
    text += buffer;
  }
  return text;
}

std::string printable(const std::string& bytes) {
  std::string text;
  // A raw ESC in a failure message would be acted on by the terminal that shows it.
  for (unsigned char c : bytes) text += c == 0x1B ? std::string("ESC") : std::string(1, char(c));
  return text;
}

// Character 0 marks a key that types nothing and is known by its scan code.
constexpr Key plainKey(uint8_t scanCode) { return Key{0, scanCode}; }
constexpr Key shifted(uint8_t scanCode) { return Key{0, scanCode, true}; }

struct Spelling {
  std::string bytes;
  Key key;
};

// The number after the semicolon is 1 plus the modifier bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5
// is Ctrl, and 6 is Ctrl with Shift. Eight-bit meta sets the top bit: 'x' is 78h, and 78h + 80h =
// F8h is the code of ø. Literals such as "\x1b" "1" are split because a hex escape would take in
// the digit after it. A lone Esc must stay out of this table: with another spelling behind it, it
// would be read as Alt or as the start of a sequence.
const std::vector<Spelling>& keySpellings() {
  static const std::vector<Spelling> spellings = {
      // F1-F4: xterm, Linux console, old xterm and rxvt
      {"\x1bOP", plainKey(0x3B)}, {"\x1bOQ", plainKey(0x3C)}, {"\x1bOR", plainKey(0x3D)},
      {"\x1bOS", plainKey(0x3E)}, {"\x1b[[A", plainKey(0x3B)}, {"\x1b[[B", plainKey(0x3C)},
      {"\x1b[[C", plainKey(0x3D)}, {"\x1b[[D", plainKey(0x3E)}, {"\x1b[11~", plainKey(0x3B)},
      {"\x1b[12~", plainKey(0x3C)}, {"\x1b[13~", plainKey(0x3D)}, {"\x1b[14~", plainKey(0x3E)},
      // F5-F10
      {"\x1b[15~", plainKey(0x3F)}, {"\x1b[[E", plainKey(0x3F)}, {"\x1b[17~", plainKey(0x40)},
      {"\x1b[18~", plainKey(0x41)}, {"\x1b[19~", plainKey(0x42)}, {"\x1b[20~", plainKey(0x43)},
      {"\x1b[21~", plainKey(0x44)},
      // Shift-F2
      {"\x1b[1;2Q", shifted(0x55)}, {"\x1b[26~", shifted(0x55)}, {"\x1bO2Q", shifted(0x55)},
      // Alt-X, also as Alt with the Cyrillic letter on that key and as eight-bit meta
      {"\x1bx", plainKey(0x2D)}, {"\x1bX", plainKey(0x2D)}, {"\x1bч", plainKey(0x2D)},
      {"\x1bЧ", plainKey(0x2D)}, {"ø", plainKey(0x2D)},
      // arrows
      {"\x1b[A", plainKey(0x48)}, {"\x1b[B", plainKey(0x50)}, {"\x1b[C", plainKey(0x4D)},
      {"\x1b[D", plainKey(0x4B)}, {"\x1bOA", plainKey(0x48)}, {"\x1bOB", plainKey(0x50)},
      {"\x1bOC", plainKey(0x4D)}, {"\x1bOD", plainKey(0x4B)},
      // Home, End
      {"\x1b[H", plainKey(0x47)}, {"\x1b[F", plainKey(0x4F)}, {"\x1bOH", plainKey(0x47)},
      {"\x1bOF", plainKey(0x4F)}, {"\x1b[1~", plainKey(0x47)}, {"\x1b[4~", plainKey(0x4F)},
      {"\x1b[7~", plainKey(0x47)}, {"\x1b[8~", plainKey(0x4F)},
      // Ins, Del, PgUp, PgDn
      {"\x1b[2~", plainKey(0x52)}, {"\x1b[3~", plainKey(0x53)}, {"\x1b[5~", plainKey(0x49)},
      {"\x1b[6~", plainKey(0x51)},
      // with Shift
      {"\x1b[1;2A", shifted(0x48)}, {"\x1b[1;2B", shifted(0x50)}, {"\x1b[1;2C", shifted(0x4D)},
      {"\x1b[1;2D", shifted(0x4B)}, {"\x1b[1;2H", shifted(0x47)}, {"\x1b[1;2F", shifted(0x4F)},
      {"\x1b[2;2~", shifted(0x52)}, {"\x1b[3;2~", shifted(0x53)}, {"\x1b[5;2~", shifted(0x49)},
      {"\x1b[6;2~", shifted(0x51)},
      // with Ctrl
      {"\x1b[5;5~", plainKey(0x84)}, {"\x1b[6;5~", plainKey(0x76)},
      {"\x1b[2;5~", Key{0, 0x92, false, true}}, {"\x1b[3;5~", Key{0, 0x93, false, true}},
      {"\x1b[1;5C", plainKey(0x74)}, {"\x1b[1;5D", plainKey(0x73)},
      {"\x1b[1;6D", shifted(0x73)},  // Ctrl-Shift-Left
      // other modifiers and keys
      {"\x1b[1;3A", Key{0, 0x98, false, true}},  // Alt-Up
      {"\x1b[1;9A", Key{0, 0x98, false, true}},  // Meta counts as Alt
      {"\x1b[15;2~", shifted(0x58)},             // Shift-F5
      // the debugging keys: Ctrl-F8, Shift-F8, Ctrl-F9, and the Linux console's Shift-F8
      {"\x1b[19;5~", plainKey(0x65)}, {"\x1b[19;2~", shifted(0x5B)}, {"\x1b[20;5~", plainKey(0x66)},
      {"\x1b[34~", shifted(0x5B)},
      {"\x1b[Z", shifted(0x0F)},                 // Shift-Tab
      {"\x1bOM", Key{0x0D, 0x1C}},               // keypad Enter
      // plain keys
      {"\t", Key{0x09, 0x0F}}, {"\r", Key{0x0D, 0x1C}}, {"\n", Key{0x0D, 0x1C}},
      {"\x7f", Key{0x08, 0x0E}}, {"\x08", Key{0x08, 0x0E}},
      // control characters end nothing
      {"\x03", Key{0x03, 0x2E}}, {"\x1c", Key{0x1C, 0x2B}}, {"\x1a", Key{0x1A, 0x2C}},
      {"\x11", Key{0x11, 0x10}},
      // typed characters as code page 866 bytes with the key's scan code
      {"a", Key{'a', 0x1E}}, {"A", Key{'A', 0x1E}}, {"1", Key{'1', 0x02}}, {"!", Key{'!', 0x02}},
      {" ", Key{' ', 0x39}}, {"~", Key{'~', 0x29}}, {"ж", Key{0xA6, 0x27}}, {"Ж", Key{0x86, 0x27}},
      {"р", Key{0xE0, 0x23}}, {"ё", Key{0xF1, 0x29}}, {"№", Key{0xFC, 0}}, {"─", Key{0xC4, 0}},
      // Alt with other keys
      {"\x1b" "1", plainKey(0x78)}, {"\x1b" "0", plainKey(0x81)}, {"\x1b" "f", plainKey(0x21)},
      {"\x1b" "а", plainKey(0x21)},  // Alt with the Cyrillic letter on F
  };
  return spellings;
}

TEST(KeyDecoder, DecodesEverySpelling) {
  for (const Spelling& spelling : keySpellings())
    EXPECT_EQ(describe(decode(spelling.bytes)), describe({spelling.key})) << printable(spelling.bytes);
}

// A read may end anywhere inside a sequence or a UTF-8 character, so the decoder has to keep its
// state between calls of feed().
TEST(KeyDecoder, DecodesEverySpellingSplitAtEveryByte) {
  for (const Spelling& spelling : keySpellings()) {
    std::vector<std::string> single;
    for (char byte : spelling.bytes) single.push_back(std::string(1, byte));
    EXPECT_EQ(describe(decodePieces(single)), describe({spelling.key})) << printable(spelling.bytes);
    for (std::size_t cut = 1; cut < spelling.bytes.size(); ++cut)
      EXPECT_EQ(describe(decodePieces({spelling.bytes.substr(0, cut), spelling.bytes.substr(cut)})),
                describe({spelling.key}))
          << printable(spelling.bytes) << " cut at " << cut;
  }
}

// With no pause between the spellings, the decoder must find the end of each from its bytes alone.
TEST(KeyDecoder, SpellingsInOneReadStayApart) {
  std::string all;
  std::vector<Key> expected;
  for (const Spelling& spelling : keySpellings()) {
    all += spelling.bytes;
    expected.push_back(spelling.key);
  }
  EXPECT_EQ(describe(decode(all)), describe(expected));
}

TEST(KeyDecoder, CharactersOutsideTheCodePageAreDropped) {
  // A character with no byte in the code page gives no key at all, not a '?'.
  EXPECT_TRUE(decode("€").empty());
  EXPECT_TRUE(decode("😀").empty());
  EXPECT_EQ(describe(decode("x€y")), describe({Key{'x', 0x2D}, Key{'y', 0x15}}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder(30'000);
  decoder.feed("\x1b", 1'000);
  // The deadline counts from the time of the feed: 1000 + 30000 = 31000. It is inclusive, so 30999
  // is too early and 31000 is enough.
  EXPECT_EQ(decoder.deadline(), std::optional<uint64_t>(31'000));
  decoder.expire(30'999);
  EXPECT_FALSE(decoder.hasKey());
  decoder.expire(31'000);
  EXPECT_EQ(describe(drain(decoder)), describe({Key{0x1B, 0x01}}));
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, EscDelayIsASetting) {
  KeyDecoder decoder(50'000);
  decoder.feed("\x1b", 0);
  EXPECT_EQ(decoder.deadline(), std::optional<uint64_t>(50'000));
}

TEST(KeyDecoder, EscFollowedInTimeIsAlt) {
  KeyDecoder decoder(30'000);
  decoder.feed("\x1b", 0);
  decoder.feed("x", 20'000);
  EXPECT_EQ(describe(drain(decoder)), describe({plainKey(0x2D)}));
}

TEST(KeyDecoder, EscFollowedTooLateIsEscThenTheKey) {
  KeyDecoder decoder(30'000);
  decoder.feed("\x1b", 0);
  // feed() must settle the old deadline of 30000 before it looks at the new byte, or the x would
  // become Alt-X.
  decoder.feed("x", 40'000);  // nobody called expire in between
  EXPECT_EQ(describe(drain(decoder)), describe({Key{0x1B, 0x01}, Key{'x', 0x2D}}));
}

TEST(KeyDecoder, TwoEscPressesAreTwoKeys) {
  // A second ESC ends the wait of the first instead of making an Alt combination; the second then
  // waits for its own deadline.
  EXPECT_EQ(describe(decode("\x1b\x1b")), describe({Key{0x1B, 0x01}, Key{0x1B, 0x01}}));
}

// The letter added to each sequence shows that the decoder swallows it up to its final byte and no
// further: stopping early would type the rest as text, and stopping late would lose the a.
TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
  const std::string unknown[] = {
      "\x1b[?1;2c",      // a device attributes report
      "\x1b[>0;276;0c",  // a secondary one
      "\x1b[99~",        "\x1b[I",  // a focus report
      "\x1b[2 q",        // with an intermediate byte
      "\x1bOz",          "\x1b[[Z",  "\x1b[1;2;3;4;5;6;7;8;9;10X",
  };
  for (const std::string& bytes : unknown)
    EXPECT_EQ(describe(decode(bytes + "a")), describe({Key{'a', 0x1E}})) << printable(bytes);
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAfterTheDelay) {
  KeyDecoder decoder(30'000);
  decoder.feed("\x1b[1;2", 0);
  decoder.expire(30'000);
  EXPECT_FALSE(decoder.hasKey());
  // The start of the sequence is gone by now, so this is a typed A; had it been kept, the result
  // would be Shift-Up.
  decoder.feed("A", 31'000);
  EXPECT_EQ(describe(drain(decoder)), describe({Key{'A', 0x1E}}));
}

// A byte that cannot continue the sequence ends it and is then read afresh, so the Enter, or the
// ESC of a new sequence, is not lost with it.
TEST(KeyDecoder, SequenceBrokenByAnotherByteGivesThatByte) {
  EXPECT_EQ(describe(decode("\x1b[1\r")), describe({Key{0x0D, 0x1C}}));
  EXPECT_EQ(describe(decode("\x1b[1\x1b[A")), describe({plainKey(0x48)}));
}

TEST(KeyDecoder, Utf8SplitMidCharacter) {
  // ж is D0 B6, ─ is E2 94 80
  EXPECT_EQ(describe(decodePieces({"\xD0", "\xB6"})), describe({Key{0xA6, 0x27}}));
  EXPECT_EQ(describe(decodePieces({"\xE2", "\x94", "\x80"})), describe({Key{0xC4, 0}}));
  // The middle character is cut after two of its three bytes, with other text on both sides, and
  // the order must hold.
  EXPECT_EQ(describe(decodePieces({"a\xE2\x94", "\x80" "b"})),
            describe({Key{'a', 0x1E}, Key{0xC4, 0}, Key{'b', 0x30}}));
}

TEST(KeyDecoder, MalformedUtf8IsDroppedAndWhatFollowsKept) {
  // The lead byte D0 needs a continuation byte. When something else follows, just the broken part
  // is dropped and the next byte starts anew.
  EXPECT_EQ(describe(decode("\xD0" "A")), describe({Key{'A', 0x1E}}));
  EXPECT_EQ(describe(decode("\x80\xBF" "b")), describe({Key{'b', 0x30}}));
  EXPECT_EQ(describe(decode("\xE2\x94\x1b[A")), describe({plainKey(0x48)}));
  KeyDecoder decoder;
  decoder.feed("\xD0", 0);
  decoder.expire(kLater);
  decoder.feed("A", kLater);
  EXPECT_EQ(describe(drain(decoder)), describe({Key{'A', 0x1E}}));
}

// A key as a bracketed paste types it.
constexpr Key pasted(uint8_t character, uint8_t scanCode) {
  return Key{.character = character, .scanCode = scanCode, .pasted = true};
}
const Key kPastedEnter = pasted(0x0D, 0x1C);

// The markers ESC [200~ and ESC [201~ switch the marking on and off, so the x after the end comes
// out as a typed key.
TEST(KeyDecoder, BracketedPasteIsTypedTextMarkedAsPasted) {
  std::vector<Key> expected = {pasted('a', 0x1E),  kPastedEnter,      pasted('b', 0x30),
                               kPastedEnter,       pasted('c', 0x2E), kPastedEnter,
                               pasted(0xA5, 0x14),  // е
                               pasted(0x09, 0x0F), pasted('d', 0x20), Key{'x', 0x2D}};
  // CR LF, LF and CR are one line break each; the text ends, then a typed x
  std::string bytes = "\x1b[200~a\r\nb\nc\rе\td\x1b[201~x";
  EXPECT_EQ(describe(decode(bytes)), describe(expected));
  // Some cuts fall between CR and LF or inside a marker, so both must be remembered from one
  // feed() to the next, or a line break would count twice.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut)
    EXPECT_EQ(describe(decodePieces({bytes.substr(0, cut), bytes.substr(cut)})), describe(expected))
        << "cut at " << cut;
}

TEST(KeyDecoder, PastedEscapeBytesAreNotKeys) {
  // The ESC byte is dropped; what followed it stays text.
  EXPECT_EQ(describe(decode("\x1b[200~x\x1b[Ay\x1b[201~")),
            describe({pasted('x', 0x2D), pasted('[', 0x1A), pasted('A', 0x1E), pasted('y', 0x15)}));
  // This begins like the end marker, but the x breaks it off, so the "[20" held back until then
  // must be given out as text.
  EXPECT_EQ(describe(decode("\x1b[200~\x1b[20x\x1b[201~")),
            describe({pasted('[', 0x1A), pasted('2', 0x03), pasted('0', 0x0B), pasted('x', 0x2D)}));
  // Eight-bit meta is not Alt inside a paste, and control bytes are dropped.
  EXPECT_EQ(describe(decode("\x1b[200~ø\x03ч\x1b[201~")), describe({pasted(0xE7, 0x2D)}));
}

TEST(KeyDecoder, PasteWithoutItsEndIsTakenAsEndedWhenIdle) {
  KeyDecoder decoder;
  decoder.feed("\x1b[200~a", 0);
  // Without this end the paste would go on, and the arrow sequence below would come out as the
  // text "[A" instead of a key.
  decoder.expire(kPasteIdleMicros);
  decoder.feed("\x1b[A", kPasteIdleMicros);
  EXPECT_EQ(describe(drain(decoder)), describe({pasted('a', 0x1E), plainKey(0x48)}));
}

// Some terminals send the same bytes with or without a modifier, so feed() also takes the
// modifiers held. They are used when the bytes name none: ESC [3~ with Ctrl held becomes Ctrl-Del,
// while ESC [1;5C stays Ctrl-Right without Shift even though Shift is held.
TEST(KeyDecoder, HeldModifiersApplyWhenTheSpellingHasNone) {
  using namespace modifier;
  struct Case {
    std::string bytes;
    uint8_t held;
    Key key;
  } cases[] = {
      {"\x1b[C", kShift, shifted(0x4D)},
      {"\x1b[3~", kShift, shifted(0x53)},
      {"\x1b[5~", kCtrl, plainKey(0x84)},
      {"\x1b[6~", kCtrl, plainKey(0x76)},
      {"\x1b[2~", kCtrl, Key{0, 0x92, false, true}},
      {"\x1b[3~", kCtrl, Key{0, 0x93, false, true}},
      {"\x1b[[B", kShift, shifted(0x55)},
      {"\t", kShift, shifted(0x0F)},
      {"a", kShift, Key{'a', 0x1E, true}},
      {"\x1b[1;5C", kShift, plainKey(0x74)},  // the sequence's own modifier wins
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(decode(c.bytes, c.held)), describe({c.key})) << printable(c.bytes);
}

TEST(KeyDecoder, ClearForgetsKeysAndPartialInput) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b[1;", 0);
  decoder.clear();
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_FALSE(decoder.deadline().has_value());
  // These bytes would have completed ESC [1;5C, which is Ctrl-Right. After clear() they are two
  // typed characters, and the a and b fed earlier are gone too.
  decoder.feed("5C", 0);
  EXPECT_EQ(describe(drain(decoder)), describe({Key{'5', 0x06}, Key{'C', 0x2E}}));
}

}  // namespace
}  // namespace tivelka
