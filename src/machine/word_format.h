#pragma once
// The two number formats that share a machine word, and the conversions every
// arithmetic instruction uses to read its operands and to store its result.
//
//   integer: bit 11 sign (1 = negative), bits 10-0 magnitude 0..2047
//   real:    bit 11 mantissa sign, bits 10-4 mantissa magnitude 0..127,
//            bit 3 exponent sign, bits 2-0 exponent magnitude 0..7;
//            value = mantissa * 10^exponent
//
// All divisions are floored: the quotient rounds towards minus infinity and the
// remainder takes the sign of the divisor.

#include <cstdint>

#include "machine/machine_state.h"

namespace tivelka {

struct RealParts {
  int mantissa = 0;
  int exponent = 0;
  friend bool operator==(const RealParts&, const RealParts&) = default;
};

constexpr int floorDivide(int dividend, int divisor) {
  int quotient = dividend / divisor;
  if ((dividend % divisor != 0) && ((dividend < 0) != (divisor < 0))) --quotient;
  return quotient;
}

constexpr int floorRemainder(int dividend, int divisor) {
  return dividend - floorDivide(dividend, divisor) * divisor;
}

// The integer a word holds; bits 12-15 are ignored. 800h (minus zero) is 0.
//
// The signs of a program's numbers follow the program, so both conversions tell the
// compiler that either sign is as likely: it then lays out the run loops without
// favouring one (the decoded loop alone runs the counting loops a fifth faster so).
constexpr int decodeInteger(uint16_t word) {
  int magnitude = word & 0x7FF;
  return __builtin_expect_with_probability((word & kSignBit) != 0, 1, 0.5) ? -magnitude : magnitude;
}

// The sign-magnitude word of an integer in range (zero is always 000h).
constexpr uint16_t integerWord(int value) {
  return __builtin_expect_with_probability(value < 0, 1, 0.5) ? static_cast<uint16_t>(-value | kSignBit)
                                                              : static_cast<uint16_t>(value);
}

// Stores an integer result in the accumulator; out of range it reports overflow
// and leaves the accumulator as it was.
constexpr bool integerInRange(int value) {
  return value <= kIntegerLimit && value >= -kIntegerLimit;
}

constexpr void encodeInteger(MachineState& state, int value) {
  if (!integerInRange(value)) {
    state.status = statusOverflow;
    return;
  }
  state.accumulator = integerWord(value);
}

// Mantissa and exponent of a real word; a zero mantissa has exponent 0, whatever
// its sign and exponent bits.
constexpr RealParts decodeReal(uint16_t word) {
  int mantissa = (word & 0x7F0) >> 4;
  if (mantissa == 0) return {};
  if (word & kSignBit) mantissa = -mantissa;
  int exponent = word & 7;
  if (word & 8) exponent = -exponent;
  return {mantissa, exponent};
}

// The word of a real result and whether its exponent had to be clamped. The
// mantissa is rounded half up to at most two decimal digits; an exponent below
// -7 gives zero, one above 7 is clamped to 7.
struct EncodedReal {
  uint16_t word = 0;
  bool overflow = false;
};

constexpr EncodedReal realWord(int mantissa, int exponent) {
  if (mantissa == 0) return {};
  while (mantissa > kResultMantissaLimit || mantissa < -kResultMantissaLimit) {
    mantissa = floorDivide(mantissa + 5, 10);
    ++exponent;
  }
  if (exponent < -kExponentLimit) return {};
  bool overflow = exponent > kExponentLimit;
  if (overflow) exponent = kExponentLimit;
  unsigned mantissaBits = mantissa < 0 ? kSignBit | (-mantissa << 4) : mantissa << 4;
  unsigned exponentBits = exponent < 0 ? 8 | -exponent : exponent;
  return {static_cast<uint16_t>((mantissaBits | exponentBits) & kWordMask), overflow};
}

// Stores a real result in the accumulator; an exponent above 7 stores the result
// with exponent 7 and reports overflow.
constexpr void storeReal(MachineState& state, EncodedReal result) {
  state.accumulator = result.word;
  if (result.overflow) state.status = statusOverflow;
}

constexpr void encodeReal(MachineState& state, int mantissa, int exponent) {
  storeReal(state, realWord(mantissa, exponent));
}

}  // namespace tivelka
