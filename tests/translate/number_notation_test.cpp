/*
 * Checks the conversions between a 12-bit word and its hex, integer, real and binary texts, first
 * from word to text, then from text to word. Words are sign and magnitude, so a negative zero
 * exists and is printed, yet a typed -0 is read as 0x000. The parsers differ in what they report:
 * a plain number, a word or message code, or a word with an error kind.
 */
#include "translate/number_notation.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"

namespace tivelka {
namespace {

// Bit 11 is the sign. An integer has its magnitude in bits 0-10; a real has its mantissa in bits
// 4-10, the exponent's sign in bit 3 and its size in bits 0-2. So 0xC43 is -1091 (0x443 is 1091)
// or, with mantissa 0x44 = 68 and exponent 3, -68e3.
TEST(NumberFormat, EveryNotationOfSampleWords) {
  struct Case {
    uint16_t word;
    const char* hex;
    const char* integer;
    const char* real;
    const char* binary;
  } cases[] = {
      {0x000, "000", "0", "0e0", "000000000000"},
      {0x005, "005", "5", "0e5", "000000000101"},
      {0x805, "805", "-5", "-0e5", "100000000101"},
      {0x800, "800", "-0", "-0e0", "100000000000"},
      {0x808, "808", "-8", "-0e-0", "100000001000"},
      {0x008, "008", "8", "0e-0", "000000001000"},
      {0x029, "029", "41", "2e-1", "000000101001"},
      {0xC43, "C43", "-1091", "-68e3", "110001000011"},
      {0x7F7, "7F7", "2039", "127e7", "011111110111"},
      {0xFFF, "FFF", "-2047", "-127e-7", "111111111111"},
      {0x00A, "00A", "10", "0e-2", "000000001010"},
      // Bits 12-15 are not part of the word.
      {0xF029, "029", "41", "2e-1", "000000101001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(formatHexWord(c.word), c.hex);
    EXPECT_EQ(formatInteger(c.word), c.integer);
    EXPECT_EQ(formatReal(c.word), c.real);
    EXPECT_EQ(formatBinary(c.word), c.binary);
  }
}

// Higher bits are dropped, not reported: 0x1F prints as its low four bits, 0x1AB as its low eight.
TEST(NumberFormat, DigitAndByteUseOnlyTheirLowBits) {
  EXPECT_EQ(formatHexDigit(0xC), "C");
  EXPECT_EQ(formatHexDigit(0x1F), "F");
  EXPECT_EQ(formatHexByte(0x7F), "7F");
  EXPECT_EQ(formatHexByte(0x05), "05");
  EXPECT_EQ(formatHexByte(0xAB), "AB");
  EXPECT_EQ(formatHexByte(0x1AB), "AB");
}

TEST(SignedDecimal, AcceptsOnlyOptionalMinusAndDigits) {
  EXPECT_EQ(parseSignedDecimal("0"), 0);
  EXPECT_EQ(parseSignedDecimal("-0"), 0);
  EXPECT_EQ(parseSignedDecimal("007"), 7);
  EXPECT_EQ(parseSignedDecimal("-2047"), -2047);
  // The whole text must match: a stray blank, plus, point or second minus gives nullopt, not the
  // number read so far.
  for (const char* bad : {"", "-", "+5", " 5", "5 ", "5-", "1-2", "--5", "1a", "1.0"})
    EXPECT_EQ(parseSignedDecimal(bad), std::nullopt) << '"' << bad << '"';
}

TEST(SignedDecimal, LongNumeralsNeverWrap) {
  // 65536 + 5 and 2^64 + 5 would read as 5 if the value wrapped.
  EXPECT_EQ(parseSignedDecimal("65541"), 65541);
  EXPECT_EQ(parseSignedDecimal("18446744073709551621"), kDecimalSaturation);
  EXPECT_EQ(parseSignedDecimal("-" + std::string(400, '9')), -kDecimalSaturation);
  // Leading zeros do not count towards the limit: 402 digits still read as 12.
  EXPECT_EQ(parseSignedDecimal(std::string(400, '0') + "12"), 12);
}

using R = NumberEntryResult;

// The range is -2047 to 2047, as 2048 would need bit 11, the sign. A negative number is 0x800 plus
// its magnitude: -5 becomes 0x805, but -0 becomes 0x000, not 0x800.
TEST(DecimalEntry, Cases) {
  struct Case {
    const char* text;
    NumberEntryResult expected;
  } cases[] = {
      {"", R::noValue()},
      {"2047", R::value(0x7FF)},
      {"-2047", R::value(0xFFF)},
      {"-0", R::value(0x000)},
      {"-5", R::value(0x805)},
      {"2048", R::failure(numTooLarge)},
      {"-2048", R::failure(numTooLarge)},
      {"65541", R::failure(numTooLarge)},          // 5 modulo 2^16
      {"4294967301", R::failure(numTooLarge)},     // 5 modulo 2^32
      {"-", R::failure(numNotDecimal)},
      {"+5", R::failure(numNotDecimal)},
      {" 5", R::failure(numNotDecimal)},
      {"5 ", R::failure(numNotDecimal)},
      {"5-", R::failure(numNotDecimal)},
      {"1-2", R::failure(numNotDecimal)},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDecimalEntry(c.text), c.expected) << c.text;
}

// The value decides, not the length: sixteen digits with leading zeros pass as 0x005, while a 1
// and twelve zeros is 0x1000, one past the largest word.
TEST(BinaryEntry, Cases) {
  struct Case {
    std::string text;
    NumberEntryResult expected;
  } cases[] = {
      {"", R::noValue()},
      {"101", R::value(0x005)},
      {std::string(12, '1'), R::value(0xFFF)},
      {"1" + std::string(12, '0'), R::failure(numTooLarge)},
      {"1" + std::string(16, '0') + "1", R::failure(numTooLarge)},  // 1 modulo 2^16
      {"0000000000000101", R::value(0x005)},
      {"102", R::failure(numNotBinary)},
      {" 1", R::failure(numNotBinary)},
  };
  for (const Case& c : cases) EXPECT_EQ(parseBinaryEntry(c.text), c.expected) << c.text;
}

// 2e-1 packs as 2 << 4, plus 8 for the exponent's minus, plus 1: 0x029. The exponent 65543 would
// pass as 7 if it wrapped at 16 bits. Without an e, the short 12 is numNotReal, but the two texts
// of 13 characters are numExponentMissing.
TEST(RealEntry, Cases) {
  struct Case {
    std::string text;
    NumberEntryResult expected;
  } cases[] = {
      {"2e-1", R::value(0x029)},
      {"2E-1", R::value(0x029)},
      {"-68e3", R::value(0xC43)},
      {"127e7", R::value(0x7F7)},
      {"-127E-7", R::value(0xFFF)},
      {"-0e-0", R::value(0x000)},
      {"128e0", R::failure(numMantissaTooLarge)},
      {"99999999999e1", R::failure(numMantissaTooLarge)},
      {"1e8", R::failure(numExponentTooLarge)},
      {"1e-8", R::failure(numExponentTooLarge)},
      {"1e65543", R::failure(numExponentTooLarge)},
      {"", R::failure(numNotReal)},
      {"12", R::failure(numNotReal)},
      {std::string(13, '1'), R::failure(numExponentMissing)},
      {"1234567890-12", R::failure(numExponentMissing)},
      {"E5", R::failure(numNotReal)},
      {"5E", R::failure(numNotReal)},
      {"5E-", R::failure(numNotReal)},
      {"-E5", R::failure(numNotReal)},
      {"5E1E1", R::failure(numNotReal)},
      {"5.0e1", R::failure(numNotReal)},
      {"1-2e1", R::failure(numNotReal)},
      // The mantissa is judged before the exponent.
      {"200e9", R::failure(numMantissaTooLarge)},
  };
  for (const Case& c : cases) EXPECT_EQ(parseRealEntry(c.text), c.expected) << c.text;
}

TEST(NumberEntryMessages, TextsWithTheirLeadingBlanks) {
  EXPECT_EQ(numberEntryMessageText(numTooLarge), "           Слишком большое число!"_cp866);
  EXPECT_EQ(numberEntryMessageText(numExponentMissing), "            Отсутствует порядок!"_cp866);
  // Indexed by code - 1, so the order must follow the message codes 1 to 7. The index of the first
  // non-blank equals the number of leading blanks.
  int blanks[] = {11, 2, 1, 3, 10, 10, 12};
  for (int code = 1; code <= 7; ++code) {
    std::string_view text = numberEntryMessageText(NumberEntryMessage(code));
    EXPECT_EQ(text.find_first_not_of(' '), std::size_t(blanks[code - 1])) << code;
    EXPECT_EQ(text.back(), '!') << code;
  }
  EXPECT_TRUE(numberEntryMessageText(numNoMessage).empty());
  EXPECT_TRUE(numberEntryMessageText(NumberEntryMessage(99)).empty());
}

// A leading R, H, B or D picks the notation; no letter means decimal. Hex and binary digits give
// the word's bits directly, sign included, so HFFF and D-2047 are the same word. R1E cannot be
// read and is malformed; R1E8 can be read but does not fit, so it is out of range.
TEST(NumberOperand, Cases) {
  struct Case {
    const char* text;
    NumberOperand expected;
  } cases[] = {
      {"R2E-1", {0x029, operandNone}},
      {"R-68E3", {0xC43, operandNone}},
      {"H7FF", {0x7FF, operandNone}},
      {"HFFF", {0xFFF, operandNone}},
      {"H000000000000FFF", {0xFFF, operandNone}},
      {"B101", {0x005, operandNone}},
      {"-5", {0x805, operandNone}},
      {"D-0", {0x000, operandNone}},
      {"-0", {0x000, operandNone}},
      {"2047", {0x7FF, operandNone}},
      {"D-2047", {0xFFF, operandNone}},
      {"H", {0, operandMalformed}},
      {"HG", {0, operandMalformed}},
      {"H-1", {0, operandMalformed}},
      {"B2", {0, operandMalformed}},
      {"B", {0, operandMalformed}},
      {"D", {0, operandMalformed}},
      {"D-", {0, operandMalformed}},
      {"R5", {0, operandMalformed}},
      {"RE1", {0, operandMalformed}},
      {"R1E", {0, operandMalformed}},
      {"R1E1E1", {0, operandMalformed}},
      {"X5", {0, operandMalformed}},
      {"", {0, operandMalformed}},
      {"000000000000005", {0x005, operandNone}},     // 15 characters
      {"0000000000000005", {0, operandMalformed}},   // 16: may have been cut
      {"H1000", {0, operandOutOfRange}},
      {"H10000000000005", {0, operandOutOfRange}},
      {"B1000000000000", {0, operandOutOfRange}},
      {"D2048", {0, operandOutOfRange}},
      {"-2048", {0, operandOutOfRange}},
      {"65541", {0, operandOutOfRange}},
      {"R128E0", {0, operandOutOfRange}},
      {"R1E8", {0, operandOutOfRange}},
      {"R1E-8", {0, operandOutOfRange}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseNumberOperand(c.text), c.expected) << c.text;
}

TEST(NumberNotation, EveryIntegerWordFormatsAsItsSignAndDecimalMagnitude) {
  // The counter is wider than uint16_t, which would wrap to 0 before reaching 0x10000 and never
  // end the loop.
  for (unsigned word = 0; word < 0x10000; ++word) {
    const auto held = static_cast<uint16_t>(word);
    const std::string magnitude = std::to_string(word & 0x7FF);
    ASSERT_EQ(formatInteger(held), (word & 0x800) ? "-" + magnitude : magnitude) << word;
  }
}

}  // namespace
}  // namespace tivelka
