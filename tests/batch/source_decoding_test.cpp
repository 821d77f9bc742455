// Source files' bytes as the text the assembler reads.

#include "batch/source_decoding.h"

#include <gtest/gtest.h>

#include "base/cp866.h"
#include "base/source_text.h"

namespace tivelka {
namespace {

constexpr SourceEncoding kDetected = SourceEncoding::detected;
constexpr SourceEncoding kCp866 = SourceEncoding::cp866;
constexpr SourceEncoding kUtf8 = SourceEncoding::utf8;
constexpr SourceDecodingError kNone = SourceDecodingError::none;
constexpr SourceDecodingError kMalformed = SourceDecodingError::malformedUtf8;
constexpr SourceDecodingError kOutside = SourceDecodingError::outsideCodePage;

struct Expected {
  std::string_view text;  // code page 866
  bool utf8;
  SourceDecodingError error = kNone;
  SourcePosition at = {};  // of the error
};

void expectDecoded(const DecodedSource& decoded, const Expected& expected, const std::string& what) {
  EXPECT_EQ(decoded.text, expected.text) << what;
  EXPECT_EQ(decoded.readAsUtf8, expected.utf8) << what;
  EXPECT_EQ(decoded.error, expected.error) << what;
  if (expected.error != kNone) {
    EXPECT_EQ(decoded.errorAt.line, expected.at.line) << what;
    EXPECT_EQ(decoded.errorAt.column, expected.at.column) << what;
  }
}

TEST(SourceDecoding, LineEndsAndEncodings) {
  struct Case {
    std::string_view what;
    std::string_view bytes;
    SourceEncoding encoding;
    Expected expected;
  } cases[] = {
      {"CP866 with CR LF", "ЖУК: HLT\r\nDW 5\r\n"_cp866, kDetected,
       {"ЖУК: HLT\r\nDW 5\r\n"_cp866, false}},
      {"CP866 with LF", "; комментарий\nHLT\n"_cp866, kDetected,
       {"; комментарий\r\nHLT\r\n"_cp866, false}},
      {"CP866 with lone CR", "HLT\rDW 1\r"_cp866, kDetected, {"HLT\r\nDW 1\r\n", false}},
      {"every kind of line end, empty lines between", "A\r\r\nB\n\rC", kDetected,
       {"A\r\n\r\nB\r\n\r\nC", false}},
      {"ASCII", "HLT\n", kDetected, {"HLT\r\n", false}},
      {"UTF-8 without a byte order mark", "ЖУК: HLT\nDW 5 ; ё\n", kDetected,
       {"ЖУК: HLT\r\nDW 5 ; ё\r\n"_cp866, true}},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBFHLT\r\n", kDetected, {"HLT\r\n", true}},
      {"a byte order mark makes it UTF-8 even with a character the code page lacks",
       "\xEF\xBB\xBFЖ\nHLT ; €\n", kDetected, {"Ж\r\nHLT ; "_cp866, true, kOutside, {2, 7}}},
      {"well-formed UTF-8 with a character the code page lacks stays CP866", "Ж\n€", kDetected,
       {"\xD0\x96\r\n\xE2\x82\xAC", false}},
      {"malformed UTF-8 forced", "HLT\nЖ\xFF", kUtf8, {"HLT\r\nЖ"_cp866, true, kMalformed, {2, 2}}},
      {"UTF-8 cut off at the end", "HLT\r\n\xD0", kUtf8, {"HLT\r\n", true, kMalformed, {2, 1}}},
      {"UTF-8 forced on CP866", "HLT\r\n\x8A", kUtf8, {"HLT\r\n", true, kMalformed, {2, 1}}},
      {"an overlong form forced", "\xC0\x80", kUtf8, {"", true, kMalformed, {1, 1}}},
      {"a byte order mark is dropped when UTF-8 is forced", "\xEF\xBB\xBFЖ", kUtf8,
       {"Ж"_cp866, true}},
      {"CP866 forced on UTF-8", "Ж\n", kCp866, {"\xD0\x96\r\n", false}},
      {"CP866 forced keeps a byte order mark", "\xEF\xBB\xBFHLT", kCp866,
       {"\xEF\xBB\xBFHLT", false}},
      {"the text ends at the first 0x1A", "HLT\r\n\x1A\xFF junk\n", kUtf8, {"HLT\r\n", true}},
      {"what follows 0x1A decides nothing", "HLT\x1AЖ", kDetected, {"HLT", false}},
      {"control characters pass unchanged", "\t\x7F\x01\n", kUtf8, {"\t\x7F\x01\r\n", true}},
      {"an empty file", "", kDetected, {"", false}},
  };
  for (const Case& c : cases)
    expectDecoded(decodeSource(c.bytes, c.encoding), c.expected, std::string(c.what));
}

// Short CP866 words that are well-formed UTF-8 by chance keep reading as CP866,
// because the characters they would decode to are not in the code page; words that
// are not well-formed UTF-8 never were in doubt. Forcing UTF-8 shows which
// condition each one fails.
TEST(SourceDecoding, Cp866WordsThatLookLikeUtf8StayCp866) {
  struct Case {
    std::string_view word;
    SourceDecodingError asUtf8;
  } cases[] = {
      {"уже"_cp866, kOutside},   // E3 A6 A5: U+39A5
      {"рад"_cp866, kOutside},   // E0 A0 A4: U+0824
      {"сон"_cp866, kOutside},   // E1 AE AD: U+1BAD
      {"ёлка"_cp866, kOutside},  // F1 AB AA A0: U+6BAA0
      {"ещё"_cp866, kMalformed},  // A5 cannot start a sequence
      {"это"_cp866, kMalformed},  // ED E2: E2 cannot continue one
      {"рАЗ"_cp866, kMalformed},  // E0 80 87: the overlong form of BEL, a control character
      {"эпос"_cp866, kMalformed},  // ED AF AE: a surrogate
      {"ёж"_cp866, kMalformed},    // F1 A6: cut off
  };
  for (const Case& c : cases) {
    std::string source = "; " + std::string(c.word) + "\r\nHLT";
    std::string what = cp866ToUtf8(c.word);
    expectDecoded(decodeSource(source, kDetected), {source, false}, what);
    EXPECT_EQ(decodeSource(source, kUtf8).error, c.asUtf8) << what;
    EXPECT_EQ(decodeSource(source, kUtf8).errorAt, (SourcePosition{1, 3})) << what;
  }
  // Pseudo-graphics followed by letters can spell UTF-8 Cyrillic: "╨Я╨а" is D0 9F D0 A0,
  // "ПР" in UTF-8, and reads as such.
  expectDecoded(decodeSource("╨Я╨а"_cp866, kDetected), {"ПР"_cp866, true}, "╨Я╨а");
}

TEST(SourceDecoding, TextsThatAreNotSourcesKeepTheirEndOfTextCharacter) {
  expectDecoded(decodeUtf8Text("A\x1A\nБ"), {"A\x1A\r\nБ"_cp866, true}, "0x1A");
  expectDecoded(decodeUtf8Text("A\r\n😀"), {"A\r\n", true, kOutside, {2, 1}}, "emoji");
}

TEST(SourceDecoding, TheEditorsTextInUtf8ReadsBackToTheSameBytes) {
  std::string text;
  for (int byte = 1; byte < 0x100; ++byte) {
    if (byte == kEndOfText) continue;
    text += static_cast<char>(byte);
    if (byte % 16 == 0) text += "\r\n";
  }
  text += "\r\n";
  // Lone CR and LF bytes are line ends when read back, as the editor pairs them.
  std::string paired;
  LineEndPairing pairing;
  for (char byte : text) pairing.append(paired, byte);
  expectDecoded(decodeUtf8Text(sourceTextInUtf8(paired)), {paired, true}, "every byte");
}

TEST(SourceDecoding, PositionCountsLinesByCrAndColumnsByBytes) {
  std::string_view text = "AB\r\nC\r\n\r\nD";
  struct Case {
    std::size_t offset;
    SourcePosition at;
  } cases[] = {{0, {1, 1}}, {2, {1, 3}}, {4, {2, 1}}, {5, {2, 2}}, {7, {3, 1}}, {9, {4, 1}},
               {99, {4, 2}}};
  for (const Case& c : cases) EXPECT_EQ(sourcePosition(text, c.offset), c.at) << c.offset;
}

}  // namespace
}  // namespace tivelka
