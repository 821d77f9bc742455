/*
 * Checks the conversions between code page 866, code points and UTF-8 in both directions, with
 * iconv as the independent reference for bytes 80h to FFh. Bytes below that need their own table,
 * since here control codes stand for screen glyphs.
 */
#include "platform/cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace tivelka {
namespace {

std::string iconvCp866ToUtf8(unsigned char byte) {
  iconv_t converter = iconv_open("UTF-8", "CP866");
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1, outLeft = sizeof out;
  // iconv moves outPtr past the bytes it wrote, so the result is the range from out to outPtr and
  // needs no terminator.
  size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  EXPECT_NE(result, static_cast<size_t>(-1));
  return std::string(out, outPtr);
}

TEST(Cp866, HighHalfMatchesTheLibraryConverter) {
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
    // 7Fh is left out on purpose: it shows a glyph, as the low control bytes do, but that glyph
    // does not map back to a byte.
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
  // The euro sign is three bytes of UTF-8 but one character, so it gives one '?'; the invalid byte
  // FF gives the other.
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
  // Length 0 means that more bytes are needed, unlike a stray continuation byte, which decodes to
  // FFFD.
  EXPECT_EQ(decodeUtf8(yo.substr(0, 1)).length, 0u);
  EXPECT_EQ(decodeUtf8(yo).code, U'ё');
  EXPECT_EQ(decodeUtf8("\x80").code, 0xFFFDu);
}

}  // namespace
}  // namespace tivelka
