/*
 * Checks the conversions between 16-bit words and numbers on which the arithmetic rests: floored
 * division, sign-magnitude integers and decimal reals. The encoders write their result and any
 * overflow into a MachineState, so those tests start from a marked accumulator and see what is
 * replaced.
 */
#include "machine/word_format.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

TEST(WordFormat, FlooredDivisionRoundsTowardsMinusInfinity) {
  // C++ division cuts towards zero and gives -7 / 2 = -3. Floored it is -4, and the remainder -7 +
  // 8 = 1 takes the divisor's sign.
  struct Case {
    int dividend, divisor, quotient, remainder;
  } cases[] = {{7, 2, 3, 1}, {-7, 2, -4, 1}, {7, -2, -4, -1}, {-7, -2, 3, -1},
               {-8, 2, -4, 0}, {1000, -3, -334, -2}, {0, 5, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(floorDivide(c.dividend, c.divisor), c.quotient) << c.dividend << "/" << c.divisor;
    EXPECT_EQ(floorRemainder(c.dividend, c.divisor), c.remainder) << c.dividend << "/" << c.divisor;
  }
}

TEST(WordFormat, DecodeIntegerIsSignMagnitudeOfTheLowTwelveBits) {
  struct Case {
    uint16_t word;
    int value;
  } cases[] = {{0x000, 0},     {0x800, 0},      {0xFFF, -2047}, {0x7FF, 2047},
               {0x87F, -127},  {0x400, 1024},   {0xF805, -5},   {0x1005, 5}};
  for (const Case& c : cases) EXPECT_EQ(decodeInteger(c.word), c.value) << std::hex << c.word;
}

TEST(WordFormat, EncodeIntegerStoresInRangeAndKeepsTheAccumulatorOnOverflow) {
  struct Case {
    int value;
    uint16_t accumulator;
    RunStatus status;
  } cases[] = {{-2047, 0xFFF, statusRunning}, {2047, 0x7FF, statusRunning},
               {0, 0x000, statusRunning},     {-5, 0x805, statusRunning},
               {2048, 0xF123, statusOverflow}, {-2048, 0xF123, statusOverflow}};
  for (const Case& c : cases) {
    MachineState state;
    // The high bits show the difference: a stored result clears them, an overflow leaves F123
    // whole.
    state.accumulator = 0xF123;
    encodeInteger(state, c.value);
    EXPECT_EQ(state.accumulator, c.accumulator) << c.value;
    EXPECT_EQ(state.status, c.status) << c.value;
  }
}

TEST(WordFormat, DecodeRealDropsTheExponentOfAZeroMantissa) {
  // 80D has the sign and an exponent of -5 but mantissa 0, so it must read as plain 0e0.
  struct Case {
    uint16_t word;
    RealParts parts;
  } cases[] = {{0x80D, {0, 0}},   {0x008, {0, 0}},  {0x029, {2, -1}}, {0xC43, {-68, 3}},
               {0x7F7, {127, 7}}, {0xFFF, {-127, -7}}, {0xF029, {2, -1}}};
  for (const Case& c : cases) EXPECT_EQ(decodeReal(c.word), c.parts) << std::hex << c.word;
}

TEST(WordFormat, EncodeRealNormalisesRoundsAndChecksTheRange) {
  // Mantissas above 99 are scaled to two digits, with halves rounded up: 105 gives 11e1, but -105
  // gives -10e1. Too small a result becomes 0 without an error; too large a one keeps its mantissa
  // with exponent 7.
  struct Case {
    int mantissa, exponent;
    uint16_t word;
    bool overflow;
  } cases[] = {
      {127, 0, 0x0D1, false},   {-125, 0, 0x8C1, false}, {125, 0, 0x0D1, false},
      {105, 0, 0x0B1, false},   {104, 0, 0x0A1, false},  {-105, 0, 0x8A1, false},
      {-106, 0, 0x8B1, false},  {2, -1, 0x029, false},   {-68, 3, 0xC43, false},
      {-99, -7, 0xE3F, false},  {5, -8, 0x000, false},   {0, 9, 0x000, false},
      {99, 8, 0x637, true},     {1000, 5, 0x0A7, false}, {1000, 6, 0x0A7, true},
      // Underflow is judged after normalisation: 9999e-10 is 10e-7.
      {9999, -10, 0x0AF, false}, {-9801, 14, 0xE27, true},
  };
  for (const Case& c : cases) {
    MachineState state;
    state.accumulator = 0xF123;
    encodeReal(state, c.mantissa, c.exponent);
    EXPECT_EQ(state.accumulator, c.word) << c.mantissa << "e" << c.exponent;
    EXPECT_EQ(state.status, c.overflow ? statusOverflow : statusRunning)
        << c.mantissa << "e" << c.exponent;
  }
}

}  // namespace
}  // namespace tivelka
