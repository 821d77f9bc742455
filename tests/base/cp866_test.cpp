/*
 * Checks the conversions between code page 866 and Unicode byte by byte, and the UTF-8 decoder at
 * the edges of its valid ranges. The high half is compared with what iconv gives, while control
 * bytes, literals and upper-casing are compared with values written out by hand. The tests share
 * no state, and only the first one calls iconv.
 */
#include "base/cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace tivelka {
namespace {

// iconv moves outPtr past the bytes it writes, so the returned string holds just the converted
// character, or nothing if the conversion fails.
std::string iconvCp866ToUtf8(unsigned char byte) {
  iconv_t converter = iconv_open("UTF-8", "CP866");
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1, outLeft = sizeof out;
  size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  EXPECT_NE(result, static_cast<size_t>(-1));
  return std::string(out, outPtr);
}

TEST(Cp866, HighHalfMatchesTheLibraryConverter) {
  // Bytes below 0x80 stay out because control codes map to glyphs here, such as 0x01 to ☺, where
  // iconv keeps them as control codes.
  for (unsigned byte = 0x80; byte < 0x100; ++byte)
    EXPECT_EQ(cp866ToUtf8(std::string(1, char(byte))), iconvCp866ToUtf8(byte)) << byte;
}

TEST(Cp866, ControlBytesShowPcGlyphs) {
  struct Case {
    unsigned byte;
    char32_t code;
  } cases[] = {{0x00, U' '},    {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x0F, U'☼'},
               {0x10, U'►'},   {0x11, U'◄'}, {0x1E, U'▲'}, {0x1F, U'▼'}, {0x7F, U'⌂'},
               {0x20, U' '},   {0x41, U'A'}, {0x7E, U'~'}};
  for (const Case& c : cases) EXPECT_EQ(cp866ToCodePoint(uint8_t(c.byte)), c.code) << c.byte;
}

TEST(Cp866, EveryByteMapsBackOnlyFromPrintableRanges) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto back = cp866FromCodePoint(cp866ToCodePoint(uint8_t(byte)));
    // The glyphs of 0x01 to 0x1F and 0x7F can be shown but do not convert back, so a typed ☺ does
    // not become byte 0x01.
    bool typable = (byte >= 0x20 && byte <= 0x7E) || byte >= 0x80;
    if (typable) {
      ASSERT_TRUE(back.has_value()) << byte;
      EXPECT_EQ(*back, byte);
    } else if (byte == 0) {
      EXPECT_EQ(back, uint8_t{0x20});  // shown as a blank, typed as a blank
    } else {
      EXPECT_FALSE(back.has_value()) << byte;
    }
  }
}

TEST(Cp866, LiteralsAndConversionsRoundTrip) {
  constexpr std::string_view text = "Ёё Привет, мир!"_cp866;
  EXPECT_EQ(text, "\xF0\xF1 \x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!");
  std::string back;
  EXPECT_TRUE(utf8ToCp866(cp866ToUtf8(text), back));
  EXPECT_EQ(back, text);
  std::string lossy;
  // The call reports failure yet still fills the output: one '?' for the three-byte euro sign and
  // one for the stray 0xFF.
  EXPECT_FALSE(utf8ToCp866("a€\xFF", lossy));
  EXPECT_EQ(lossy, "a??");
}

TEST(Cp866, UpperCaseFoldsBothAlphabetsButNotYo) {
  std::string_view original = " абв эюя ё 09 az"_cp866;
  std::string text(original);  // (clang 14 cannot compile the direct form)
  upperCaseCp866(text);
  EXPECT_EQ(text, " АБВ ЭЮЯ ё 09 AZ"_cp866);
}

TEST(Cp866, Utf8SplitMidCharacterIsIncomplete) {
  std::string_view yo = "ё";
  // Length 0 asks for more bytes, unlike 0xFFFD, which marks input that no further byte could
  // mend.
  EXPECT_EQ(decodeUtf8(yo.substr(0, 1)).length, 0u);
  EXPECT_EQ(decodeUtf8(yo).code, U'ё');
  EXPECT_EQ(decodeUtf8("\x80").code, 0xFFFDu);
}

TEST(Cp866, Utf8AcceptsOnlyTheShortestFormOfACharacter) {
  // A malformed start has length 1, so decoding can resume at the very next byte. F4 90 80 80
  // would give 0x110000, past the last code point. After E0 the second byte must be at least A0,
  // which is why E0 80 fails at once while E0 A0 waits.
  struct Case {
    std::string_view bytes;
    char32_t code;  // 0xFFFD: malformed at the first byte
    std::size_t length;
  } cases[] = {
      {"\xC2\x80", 0x80, 2},           {"\xDF\xBF", 0x7FF, 2},
      {"\xC1\xBF", 0xFFFD, 1},         // overlong two-byte form
      {"\xE0\xA0\x80", 0x800, 3},      {"\xE0\x80\x87", 0xFFFD, 1},  // overlong BEL
      {"\xED\x9F\xBF", 0xD7FF, 3},     {"\xED\xA0\x80", 0xFFFD, 1},  // surrogate
      {"\xEF\xBF\xBF", 0xFFFF, 3},     {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF0\x8F\xBF\xBF", 0xFFFD, 1}, {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xF4\x90\x80\x80", 0xFFFD, 1}, {"\xF5\x80\x80\x80", 0xFFFD, 1},
      {"\xE0\x80", 0xFFFD, 1},          // malformed before the sequence is complete
      {"\xE0\xA0", 0, 0},              // a well-formed start still waits
  };
  for (const Case& c : cases) {
    Utf8Step step = decodeUtf8(c.bytes);
    EXPECT_EQ(step.code, c.code) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(step.length, c.length) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace tivelka
