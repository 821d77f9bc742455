#pragma once
// What every instruction of the table does, written once. An effect takes the
// accumulator and the word of the cell the operand names (what the address register
// holds at the fetch) and gives the new accumulator and how the run goes on. Both run
// loops execute these same bodies: the step-by-step one (instruction_set.h) and the
// decoded one (decoded_run.h). What an outcome asks of the world outside the
// processor (a store, the board, the bell, a key) the loops carry out, each through
// its hooks (machine_hooks.h).
//
// A new instruction is a row of the instruction table and its effect here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/key.h"
#include "machine/instruction_table.h"
#include "machine/machine_state.h"
#include "machine/word_format.h"

namespace tivelka {

// How the run goes on after an instruction.
enum class Flow : uint8_t {
  next,            // on to the next cell
  jump,            // on at the cell the operand names
  store,           // the accumulator goes into the cell the operand names; on to the next cell
  board,           // the board operation the operand names (BoardOperation); on to the next cell
  bell,            // the bell; on to the next cell
  input,           // a key's code (keyCode) into the accumulator; on to the next cell. Without a
                   // key the run is interrupted before the instruction completes
  overflow,        // the run stops after the instruction, the accumulator kept
  overflowStored,  // the run stops after the instruction, its result in the accumulator
  divideByZero,    // the run stops before the instruction completes
  halt,            // the run stops at the instruction
};

struct Outcome {
  uint16_t accumulator;
  Flow flow;
};

using InstructionEffect = Outcome (*)(uint16_t accumulator, uint16_t cell);

// The accumulator after IN took a key: its character, or its scan code for a key
// without one.
constexpr uint16_t keyCode(const Key& key) {
  return key.character != 0 ? key.character : key.scanCode;
}

// The arithmetic that does not fit in a line, as values.

constexpr EncodedReal realSum(uint16_t accumulator, uint16_t operand) {
  RealParts a = decodeReal(accumulator);
  RealParts b = decodeReal(operand);
  RealParts sum = a;
  if (a.mantissa == 0) {
    sum = b;
  } else if (b.mantissa != 0) {
    if (a.exponent < b.exponent) std::swap(a, b);
    int shift = a.exponent - b.exponent;
    if (shift < 3) {
      for (; shift > 0; --shift) {
        a.mantissa *= 10;
        --a.exponent;
      }
      a.mantissa += b.mantissa;
    }
    sum = a;
  }
  return realWord(sum.mantissa, sum.exponent);
}

constexpr EncodedReal realProduct(uint16_t accumulator, uint16_t operand) {
  RealParts a = decodeReal(accumulator);
  RealParts b = decodeReal(operand);
  return realWord(a.mantissa * b.mantissa, a.exponent + b.exponent);
}

// 1/a for a non-zero mantissa, rounded half up to three places.
constexpr EncodedReal reciprocalOf(RealParts a) {
  int quotient = floorDivide(1000, a.mantissa);
  if (floorRemainder(1000, a.mantissa) >= floorDivide(a.mantissa, 2)) ++quotient;
  return realWord(quotient, -a.exponent - 3);
}

// Whether the word's integer is at most 0: zero, or the sign bit set (minus zero too).
constexpr bool notPositive(uint16_t word) {
  return static_cast<unsigned>(word & kWordMask) - 1u >= static_cast<unsigned>(kIntegerLimit);
}
constexpr bool integerZero(uint16_t word) { return (word & 0x7FF) == 0; }

namespace effect {

constexpr Outcome next(uint16_t accumulator) { return {accumulator, Flow::next}; }
constexpr Outcome only(uint16_t accumulator, Flow flow) { return {accumulator, flow}; }

// An integer result out of range keeps the accumulator.
constexpr Outcome integerResult(uint16_t accumulator, int value) {
  if (!integerInRange(value)) return {accumulator, Flow::overflow};
  return next(integerWord(value));
}

// A real result is stored also when its exponent overflowed (clamped to 7).
constexpr Outcome realResult(EncodedReal result) {
  return {result.word, result.overflow ? Flow::overflowStored : Flow::next};
}

constexpr Outcome jumpIf(bool taken, uint16_t accumulator) {
  return {accumulator, taken ? Flow::jump : Flow::next};
}

struct Named {
  std::string_view mnemonic;
  InstructionEffect effect;
};

// By mnemonic; every row of the instruction table has exactly one (checked below).
inline constexpr Named kByMnemonic[] = {
    {"LDA", [](uint16_t, uint16_t cell) { return next(cell); }},
    {"STA", [](uint16_t a, uint16_t) { return only(a, Flow::store); }},
    {"RADD", [](uint16_t a, uint16_t cell) { return realResult(realSum(a, cell)); }},
    {"NEG", [](uint16_t a, uint16_t) { return next(a ^ kSignBit); }},
    {"ABS", [](uint16_t a, uint16_t) { return next(a & 0x7FF); }},
    {"SAR", [](uint16_t a, uint16_t) { return next(a >> 1); }},
    {"SAL", [](uint16_t a, uint16_t) { return next((a << 1) & kWordMask); }},
    {"JMP", [](uint16_t a, uint16_t) { return only(a, Flow::jump); }},
    {"RMUL", [](uint16_t a, uint16_t cell) { return realResult(realProduct(a, cell)); }},
    {"1DIV",
     [](uint16_t a, uint16_t) {
       const RealParts parts = decodeReal(a);
       if (parts.mantissa == 0) return only(a, Flow::divideByZero);
       return realResult(reciprocalOf(parts));
     }},
    {"OR", [](uint16_t a, uint16_t cell) { return next(a | cell); }},
    {"AND", [](uint16_t a, uint16_t cell) { return next(a & cell); }},
    {"NOT", [](uint16_t a, uint16_t) { return next(a ^ kWordMask); }},
    {"ADD", [](uint16_t a, uint16_t cell) { return integerResult(a, decodeInteger(a) + decodeInteger(cell)); }},
    {"MULT", [](uint16_t a, uint16_t cell) { return integerResult(a, decodeInteger(a) * decodeInteger(cell)); }},
    {"IPRT", [](uint16_t a, uint16_t) { return only(a, Flow::board); }},
    {"RPRT", [](uint16_t a, uint16_t) { return only(a, Flow::board); }},
    {"HPRT", [](uint16_t a, uint16_t) { return only(a, Flow::board); }},
    {"CLT", [](uint16_t a, uint16_t) { return only(a, Flow::board); }},
    {"BELL", [](uint16_t a, uint16_t) { return only(a, Flow::bell); }},
    {"IN", [](uint16_t a, uint16_t) { return only(a, Flow::input); }},
    {"BPRT", [](uint16_t a, uint16_t) { return only(a, Flow::board); }},
    {"ROLL", [](uint16_t a, uint16_t) { return next(a); }},
    {"JPNP", [](uint16_t a, uint16_t) { return jumpIf(notPositive(a), a); }},
    {"JZ", [](uint16_t a, uint16_t) { return jumpIf(integerZero(a), a); }},
    {"HLT", [](uint16_t a, uint16_t) { return only(a, Flow::halt); }},
};

// A word of the sign and shift or the input and output group that names no
// instruction does nothing.
inline constexpr InstructionEffect kNothing = [](uint16_t a, uint16_t) { return next(a); };

}  // namespace effect

// The operation a word performs, as both loops number them: the row of its
// instruction in kInstructions, or one of these.
inline constexpr uint8_t kInstructionRows = static_cast<uint8_t>(kInstructions.size());
inline constexpr uint8_t kOperationNothing = kInstructionRows;  // no instruction of the table

// Per operation (the rows of the table, then kOperationNothing), its effect. An
// instruction without an effect, or with two, does not compile.
consteval std::array<InstructionEffect, kInstructionRows + 1> effectsOfOperations() {
  static_assert(std::size(effect::kByMnemonic) == kInstructions.size(),
                "an effect for every instruction");
  std::array<InstructionEffect, kInstructionRows + 1> effects{};
  std::array<bool, kInstructionRows> placed{};
  for (const effect::Named& named : effect::kByMnemonic) {
    const std::size_t row = instructionPosition(named.mnemonic);
    if (row == kInstructions.size()) throw "an effect of no instruction";
    if (placed[row]) throw "two effects for one instruction";
    placed[row] = true;
    effects[row] = named.effect;
  }
  effects[kOperationNothing] = effect::kNothing;
  return effects;
}

inline constexpr std::array<InstructionEffect, kInstructionRows + 1> kEffectOfOperation =
    effectsOfOperations();

// Every word of an operation code with a memory, jump or unused operand performs its
// instruction; in the two groups whose operand selects the instruction, the words of
// the table's instructions do, and every other word nothing.
consteval std::array<uint8_t, 4096> operationsOfWords() {
  std::array<uint8_t, 4096> table{};
  for (uint8_t& operation : table) operation = kOperationNothing;
  for (uint8_t row = 0; row < kInstructionRows; ++row) {
    const InstructionInfo& info = kInstructions[row];
    if (info.operand == OperandKind::fixed) {
      table[info.word] = row;
      continue;
    }
    for (unsigned operand = 0; operand < 256; ++operand) table[info.word | operand] = row;
  }
  return table;
}

// Indexed by the low 12 bits of a word.
inline constexpr std::array<uint8_t, 4096> kOperationOfWord = operationsOfWords();

// The operation of an instruction word (bits 12-15 are not read).
constexpr uint8_t operationOfWord(uint16_t word) { return kOperationOfWord[word & kWordMask]; }

}  // namespace tivelka
