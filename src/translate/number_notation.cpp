/*
 * Converts between twelve-bit words and their integer, real, hexadecimal and binary text. The
 * formatters pick the fields straight out of the word. The parsers run text through a digit
 * scanner that saturates instead of wrapping, then a range check, and for the signed forms an
 * encoder that relies on that check. The dialog entries and the DW operand share these scanners
 * but report failures in separate code sets, and no state is kept between calls.
 */
#include "translate/number_notation.h"

#include <algorithm>
#include <array>

#include "machine/machine_state.h"
#include "machine/word_format.h"
#include "base/cp866.h"

namespace tivelka {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr int64_t kMantissaLimit = 127;  // of a real written as text
constexpr uint64_t kPatternLimit = 4095;  // hexadecimal and binary words

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<unsigned> hexDigitValue(char c) {
  if (isDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::optional<unsigned> binaryDigitValue(char c) {
  if (c == '0' || c == '1') return c - '0';
  return std::nullopt;
}

// The value of a non-empty run of digits in the given base, held at a bound above
// kPatternLimit so that any number of digits is judged without wrapping.
template <typename DigitValue>
std::optional<uint64_t> parseUnsignedDigits(std::string_view text, unsigned base,
                                            DigitValue digitValue) {
  if (text.empty()) return std::nullopt;
  // Below this bound a step in base 16 stays under 2 to the power of 36 and cannot wrap. The loop
  // runs on after saturation because a later bad character must still make the text malformed
  // rather than too large.
  constexpr uint64_t kBound = uint64_t{1} << 32;
  uint64_t value = 0;
  for (char c : text) {
    std::optional<unsigned> digit = digitValue(c);
    if (!digit) return std::nullopt;
    value = value >= kBound ? kBound : value * base + *digit;
  }
  return value;
}

bool inRange(int64_t value, int64_t limit) { return value >= -limit && value <= limit; }

// Mantissa "E" exponent, both signed decimals. Either part may be out of range.
struct RealParts {
  int64_t mantissa;
  int64_t exponent;
};

std::optional<RealParts> splitRealParts(std::string_view mantissaText,
                                        std::string_view exponentText) {
  std::optional<int64_t> mantissa = parseSignedDecimal(mantissaText);
  std::optional<int64_t> exponent = parseSignedDecimal(exponentText);
  if (!mantissa || !exponent) return std::nullopt;
  return RealParts{*mantissa, *exponent};
}

NumberOperand operandWord(uint16_t word) { return {word, operandNone}; }
NumberOperand operandFailure(OperandError error) { return {0, error}; }

NumberOperand parseDecimalOperand(std::string_view text) {
  std::optional<int64_t> value = parseSignedDecimal(text);
  if (!value) return operandFailure(operandMalformed);
  // Checked before the cast, since a saturated value would not fit in an int.
  if (!inRange(*value, kIntegerLimit)) return operandFailure(operandOutOfRange);
  return operandWord(encodeIntegerWord(static_cast<int>(*value)));
}

// The digits give the bits of the word directly, without a sign: FFF and twelve binary ones both
// give 4095, the largest value accepted.
template <typename DigitValue>
NumberOperand parsePatternOperand(std::string_view digits, unsigned base,
                                  DigitValue digitValue) {
  std::optional<uint64_t> value = parseUnsignedDigits(digits, base, digitValue);
  if (!value) return operandFailure(operandMalformed);
  if (*value > kPatternLimit) return operandFailure(operandOutOfRange);
  return operandWord(static_cast<uint16_t>(*value));
}

NumberOperand parseRealOperand(std::string_view text) {
  // The split is at the first capital E, so a second one lands in the exponent text and makes it
  // malformed, as in 5E1E2.
  std::size_t e = text.find('E');
  if (e == std::string_view::npos) return operandFailure(operandMalformed);
  std::optional<RealParts> parts = splitRealParts(text.substr(0, e), text.substr(e + 1));
  if (!parts) return operandFailure(operandMalformed);
  if (!inRange(parts->mantissa, kMantissaLimit) || !inRange(parts->exponent, kExponentLimit))
    return operandFailure(operandOutOfRange);
  return operandWord(
      encodeRealWord(static_cast<int>(parts->mantissa), static_cast<int>(parts->exponent)));
}

}  // namespace

// ---- Formatting -----------------------------------------------------------------

std::string formatHexDigit(unsigned value) { return std::string(1, kHexDigits[value & 0xF]); }

std::string formatHexByte(unsigned value) {
  const char digits[2] = {kHexDigits[value >> 4 & 0xF], kHexDigits[value & 0xF]};
  return std::string(digits, 2);
}

std::string formatHexWord(uint16_t word) {
  const char digits[3] = {kHexDigits[word >> 8 & 0xF], kHexDigits[word >> 4 & 0xF],
                          kHexDigits[word & 0xF]};
  return std::string(digits, 3);
}

// Digits come out lowest first and are copied back in reverse. The magnitude is at most 2047, so
// four digits and a sign fill at most five bytes; no terminator is written.
std::size_t formatIntegerInto(uint16_t word, char* text) {
  char digits[4];
  std::size_t count = 0;
  unsigned magnitude = word & 0x7FF;
  // Runs at least once so that a zero magnitude still yields a digit; with the sign bit set it
  // reads -0.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (word & kSignBit) text[length++] = '-';
  while (count > 0) text[length++] = digits[--count];
  return length;
}

std::string formatInteger(uint16_t word) {
  char text[kIntegerTextLength];
  return std::string(text, formatIntegerInto(word, text));
}

// C43h reads -68e3: the sign bit gives the minus, bits 4 to 10 hold 44h = 68, bit 3 is the
// exponent sign and the low three bits hold 3.
std::string formatReal(uint16_t word) {
  std::string text = (word & kSignBit) ? "-" : "";
  text += std::to_string((word & 0x7F0) >> 4);
  text += (word & 0x8) ? "e-" : "e";
  text += static_cast<char>('0' + (word & 0x7));
  return text;
}

std::string formatBinary(uint16_t word) {
  std::string text(12, '0');
  for (int bit = 0; bit < 12; ++bit)
    if (word & (1u << bit)) text[11 - bit] = '1';
  return text;
}

// ---- Encoding -------------------------------------------------------------------

uint16_t encodeIntegerWord(int value) { return integerWord(value); }

// Packs the signed mantissa above the signed exponent: -68 and 3 become C4h and 3h, joined to
// C43h. Both must already be in range, since a mantissa of 128 or an exponent of 8 would set the
// sign bit of its field.
uint16_t encodeRealWord(int mantissa, int exponent) {
  unsigned mantissaField = mantissa < 0 ? 0x80u | unsigned(-mantissa) : unsigned(mantissa);
  unsigned exponentField = exponent < 0 ? 0x8u | unsigned(-exponent) : unsigned(exponent);
  return static_cast<uint16_t>((mantissaField << 4 | exponentField) & kWordMask);
}

// ---- Parsing --------------------------------------------------------------------

std::optional<int64_t> parseSignedDecimal(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t magnitude = 0;
  for (char c : text) {
    if (!isDecimalDigit(c)) return std::nullopt;
    // Below the bound of 10 to the 15th one more digit stays under 10 to the 16th and fits in 64
    // bits. At the bound the value is held, but the remaining characters are still checked as
    // digits.
    if (magnitude < kDecimalSaturation)
      magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), kDecimalSaturation);
  }
  return negative ? -magnitude : magnitude;
}

std::string_view numberEntryMessageText(NumberEntryMessage message) {
  // Indexed by the message code, so the order must follow NumberEntryMessage.
  static constexpr std::array<std::string_view, 8> kTexts = {
      ""_cp866,
      "           Слишком большое число!"_cp866,
      "  Это не совсем похоже на десятичное число!"_cp866,
      " Это не совсем похоже на вещественное число!"_cp866,
      "   Это не совсем похоже на двоичное число!"_cp866,
      "          Слишком большая мантисса!"_cp866,
      "          Слишком большой порядок!"_cp866,
      "            Отсутствует порядок!"_cp866,
  };
  int code = static_cast<int>(message);
  return code >= 0 && code < static_cast<int>(kTexts.size()) ? kTexts[code] : kTexts[0];
}

NumberEntryResult parseDecimalEntry(std::string_view text) {
  // An empty field is no error here, whereas parseRealEntry reports one as not a real number.
  if (text.empty()) return NumberEntryResult::noValue();
  std::optional<int64_t> value = parseSignedDecimal(text);
  if (!value) return NumberEntryResult::failure(numNotDecimal);
  if (!inRange(*value, kIntegerLimit)) return NumberEntryResult::failure(numTooLarge);
  return NumberEntryResult::value(encodeIntegerWord(static_cast<int>(*value)));
}

NumberEntryResult parseBinaryEntry(std::string_view text) {
  if (text.empty()) return NumberEntryResult::noValue();
  std::optional<uint64_t> value = parseUnsignedDigits(text, 2, binaryDigitValue);
  if (!value) return NumberEntryResult::failure(numNotBinary);
  if (*value > kPatternLimit) return NumberEntryResult::failure(numTooLarge);
  return NumberEntryResult::value(static_cast<uint16_t>(*value));
}

NumberEntryResult parseRealEntry(std::string_view text) {
  // Find the "E" among the first characters of the field; only digits and minus
  // signs may come before it.
  std::size_t scanned = 0;
  // Limits only the search for the E; the exponent text after it is taken to the end.
  std::size_t limit = std::min(text.size(), kRealFieldLength);
  while (scanned < limit && text[scanned] != 'E' && text[scanned] != 'e') {
    if (!isDecimalDigit(text[scanned]) && text[scanned] != '-')
      return NumberEntryResult::failure(numNotReal);
    ++scanned;
  }
  // Must precede the next test: a text of exactly 13 characters without an E meets both and has to
  // report the missing exponent. A shorter one, such as 125, is reported as not a real number.
  if (scanned == kRealFieldLength) return NumberEntryResult::failure(numExponentMissing);
  if (scanned == text.size()) return NumberEntryResult::failure(numNotReal);

  std::optional<int64_t> mantissa = parseSignedDecimal(text.substr(0, scanned));
  if (!mantissa) return NumberEntryResult::failure(numNotReal);
  // The mantissa is judged in full before the exponent is parsed, so 200Ex reports a mantissa too
  // large and not a malformed number.
  if (!inRange(*mantissa, kMantissaLimit)) return NumberEntryResult::failure(numMantissaTooLarge);
  std::optional<int64_t> exponent = parseSignedDecimal(text.substr(scanned + 1));
  if (!exponent) return NumberEntryResult::failure(numNotReal);
  if (!inRange(*exponent, kExponentLimit)) return NumberEntryResult::failure(numExponentTooLarge);
  return NumberEntryResult::value(
      encodeRealWord(static_cast<int>(*mantissa), static_cast<int>(*exponent)));
}

// The first character picks the notation: HFF gives 255, B101 gives 5, D-5 and -5 both give the
// integer word of -5, and R2E-1 gives 029h.
NumberOperand parseNumberOperand(std::string_view text) {
  if (text.empty()) return operandFailure(operandMalformed);
  std::string_view rest = text.substr(1);
  switch (text.front()) {
    case 'H':
      return parsePatternOperand(rest, 16, hexDigitValue);
    case 'B':
      return parsePatternOperand(rest, 2, binaryDigitValue);
    case 'D':
      return parseDecimalOperand(rest);
    case 'R':
      return parseRealOperand(rest);
    default:
      // A numeral that fills the whole lexeme may have been cut: not trusted.
      if (text.size() >= kLexemeLength) return operandFailure(operandMalformed);
      return parseDecimalOperand(text);
  }
}

}  // namespace tivelka
