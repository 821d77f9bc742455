#pragma once
// Text forms of machine words: the formatters every display and the disassembler use,
// the parsers of the number-entry dialog's three fields, and the number operand of the
// assembler's DW directive.
//
// A machine word is a 12-bit value held in a 16-bit cell. Formatters read only the
// low bits they show, so a cell with bits 12-15 set formats by its low 12 bits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tivelka {

// A lexeme of the source language holds at most this many characters; longer words
// are cut to it.
inline constexpr std::size_t kLexemeLength = 16;

// ---- Formatting -----------------------------------------------------------------

std::string formatHexDigit(unsigned value);  // low 4 bits, "0".."F"
std::string formatHexByte(unsigned value);   // low 8 bits, two digits
std::string formatHexWord(uint16_t word);    // low 12 bits, three digits
std::string formatInteger(uint16_t word);    // sign-magnitude: "5", "-5", "-0", "-2047"
// The same text into `text`, which holds kIntegerTextLength bytes; returns its length.
inline constexpr std::size_t kIntegerTextLength = 5;
std::size_t formatIntegerInto(uint16_t word, char* text);
std::string formatReal(uint16_t word);       // "2e-1", "-68e3", "0e-0"
std::string formatBinary(uint16_t word);     // twelve digits, bit 11 first

// ---- Encoding -------------------------------------------------------------------

// Sign-magnitude integer word of a value in -2047..2047 (zero always as 000h).
uint16_t encodeIntegerWord(int value);
// Real word of a mantissa in -127..127 and an exponent in -7..7 (zero parts unsigned).
uint16_t encodeRealWord(int mantissa, int exponent);

// ---- Parsing --------------------------------------------------------------------

// Magnitudes of decimal numerals are held at this bound once they pass it; it lies far
// beyond every range the system checks, so a long numeral is always judged too large.
inline constexpr int64_t kDecimalSaturation = 1'000'000'000'000'000;

// An optional "-" followed by one or more digits 0-9 and nothing else; the signed
// value, saturated at +-kDecimalSaturation (never wrapped).
std::optional<int64_t> parseSignedDecimal(std::string_view text);

enum NumberEntryMessage : int {
  numNoMessage = 0,
  numTooLarge = 1,
  numNotDecimal = 2,
  numNotReal = 3,
  numNotBinary = 4,
  numMantissaTooLarge = 5,
  numExponentTooLarge = 6,
  numExponentMissing = 7,
};

// The message box text of a number-entry message (code page 866, leading blanks
// included); empty for numNoMessage or an unknown code.
std::string_view numberEntryMessageText(NumberEntryMessage message);

// What a field of the number-entry dialog yields: a word, a message, or nothing (an
// empty decimal or binary field).
struct NumberEntryResult {
  std::optional<uint16_t> word;
  NumberEntryMessage message = numNoMessage;

  static NumberEntryResult noValue() { return {}; }
  static NumberEntryResult value(uint16_t w) { return {w, numNoMessage}; }
  static NumberEntryResult failure(NumberEntryMessage m) { return {std::nullopt, m}; }
  bool isNoValue() const { return !word && message == numNoMessage; }

  friend bool operator==(const NumberEntryResult&, const NumberEntryResult&) = default;
};

// The real field is examined as at most this many characters.
inline constexpr std::size_t kRealFieldLength = 13;

NumberEntryResult parseDecimalEntry(std::string_view text);
NumberEntryResult parseRealEntry(std::string_view text);
NumberEntryResult parseBinaryEntry(std::string_view text);

enum OperandError : int {
  operandNone = 0,
  operandMalformed = 1,
  operandOutOfRange = 2,
};

struct NumberOperand {
  uint16_t word = 0;
  OperandError error = operandNone;

  friend bool operator==(const NumberOperand&, const NumberOperand&) = default;
};

// A DW operand (one lexeme, upper case): H hexadecimal, B binary, D decimal,
// R mantissa E exponent, or a decimal numeral without prefix.
NumberOperand parseNumberOperand(std::string_view text);

}  // namespace tivelka
