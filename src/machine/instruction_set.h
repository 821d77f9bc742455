#pragma once
// Fetch, decode and execution of one instruction. Each of the sixteen operation codes
// has an operation, so no instruction word is invalid; operands that a group does not
// know only advance the instruction register. The codes come from the instruction
// table (instruction_table.h).
//
// The operations are templates over the hooks type (see machine_hooks.h), so that a
// run loop over them compiles to direct code. `runSteps` is that loop.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "machine/instruction_table.h"
#include "machine/machine_hooks.h"
#include "machine/machine_state.h"
#include "machine/word_format.h"

namespace tivelka {

// Operands of the sign and shift group.
enum SignShiftOperation : uint8_t {
  signNegate = instructionNamed("NEG").operandField(),
  signAbsolute = instructionNamed("ABS").operandField(),
  shiftRight = instructionNamed("SAR").operandField(),
  shiftLeft = instructionNamed("SAL").operandField(),
};

// Operands of the input and output group besides the board operations; every other
// operand (ROLL among them) does nothing.
enum InputOutputOperation : uint8_t {
  ioBell = instructionNamed("BELL").operandField(),
  ioInput = instructionNamed("IN").operandField(),
};

// Reads the instruction at the instruction register, decodes it and loads the
// address register with the cell its operand names (for every instruction, also
// those without a memory operand); then reports the fetch.
template <class Hooks>
[[gnu::always_inline]] inline void fetchInstruction(MachineState& state, Hooks& hooks) {
  uint16_t word = state.memory[state.instructionRegister];
  state.opcode = static_cast<uint8_t>((word >> 8) & 0xF);
  state.operand = static_cast<uint8_t>(word);
  state.addressRegister = state.memory[state.operand];
  hooks.instructionFetched(state);
}

// The continuation of every instruction that neither jumps nor stops: past cell 255
// the run is finished, with the instruction register left at 255. An error that the
// last instruction reported (an overflow in cell 255) stays the run's status.
[[gnu::always_inline]] inline void advanceInstruction(MachineState& state) {
  if (state.instructionRegister != kMemoryCells - 1)
    ++state.instructionRegister;
  else if (state.status == statusRunning)
    state.status = statusFinished;
}

// The results of the arithmetic that does not fit in a line, as values: both run
// loops store them.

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

// The accumulator after an instruction of the sign and shift group.
constexpr uint16_t signShifted(uint8_t operation, uint16_t accumulator) {
  switch (operation) {
    case signNegate: return accumulator ^ kSignBit;
    case signAbsolute: return accumulator & 0x7FF;
    case shiftRight: return accumulator >> 1;
    case shiftLeft: return (accumulator << 1) & kWordMask;
    default: return accumulator;
  }
}

namespace instruction {

template <class Hooks>
inline void load(MachineState& state, Hooks&) {
  state.accumulator = state.addressRegister;
  advanceInstruction(state);
}

template <class Hooks>
inline void store(MachineState& state, Hooks& hooks) {
  state.memory[state.operand] = state.accumulator;
  if (state.showMemoryWrites) hooks.memoryWritten(state, state.operand);
  advanceInstruction(state);
}

template <class Hooks>
inline void realAdd(MachineState& state, Hooks&) {
  storeReal(state, realSum(state.accumulator, state.addressRegister));
  advanceInstruction(state);
}

template <class Hooks>
inline void signShift(MachineState& state, Hooks&) {
  state.accumulator = signShifted(state.operand, state.accumulator);
  advanceInstruction(state);
}

template <class Hooks>
inline void jump(MachineState& state, Hooks&) {
  state.instructionRegister = state.operand;
}

template <class Hooks>
inline void realMultiply(MachineState& state, Hooks&) {
  storeReal(state, realProduct(state.accumulator, state.addressRegister));
  advanceInstruction(state);
}

template <class Hooks>
inline void reciprocal(MachineState& state, Hooks&) {
  RealParts a = decodeReal(state.accumulator);
  if (a.mantissa == 0) {
    state.status = statusDivideByZero;
    return;
  }
  storeReal(state, reciprocalOf(a));
  advanceInstruction(state);
}

template <class Hooks>
inline void bitOr(MachineState& state, Hooks&) {
  state.accumulator |= state.addressRegister;
  advanceInstruction(state);
}

template <class Hooks>
inline void bitAnd(MachineState& state, Hooks&) {
  state.accumulator &= state.addressRegister;
  advanceInstruction(state);
}

template <class Hooks>
inline void bitNot(MachineState& state, Hooks&) {
  state.accumulator ^= kWordMask;
  advanceInstruction(state);
}

template <class Hooks>
inline void add(MachineState& state, Hooks&) {
  encodeInteger(state, decodeInteger(state.accumulator) + decodeInteger(state.addressRegister));
  advanceInstruction(state);
}

template <class Hooks>
inline void multiply(MachineState& state, Hooks&) {
  encodeInteger(state, decodeInteger(state.accumulator) * decodeInteger(state.addressRegister));
  advanceInstruction(state);
}

template <class Hooks>
inline void inputOutput(MachineState& state, Hooks& hooks) {
  switch (state.operand) {
    case boardInteger:
    case boardReal:
    case boardHex:
    case boardClear:
    case boardBinary:
      hooks.boardOutput(static_cast<BoardOperation>(state.operand), state.accumulator);
      break;
    case ioBell: hooks.bell(); break;
    case ioInput: {
      std::optional<Key> key = hooks.readKey();
      if (!key) {
        state.status = statusInterrupted;
        return;
      }
      state.accumulator = key->character != 0 ? key->character : key->scanCode;
      break;
    }
    default: break;
  }
  advanceInstruction(state);
}

template <class Hooks>
inline void jumpNotPositive(MachineState& state, Hooks&) {
  if (decodeInteger(state.accumulator) <= 0)
    state.instructionRegister = state.operand;
  else
    advanceInstruction(state);
}

template <class Hooks>
inline void jumpZero(MachineState& state, Hooks&) {
  if (decodeInteger(state.accumulator) == 0)
    state.instructionRegister = state.operand;
  else
    advanceInstruction(state);
}

template <class Hooks>
inline void halt(MachineState& state, Hooks&) {
  state.status = statusFinished;
}

}  // namespace instruction

template <class Hooks>
using InstructionOperation = void (*)(MachineState&, Hooks&);

template <class Hooks>
using InstructionTable = std::array<InstructionOperation<Hooks>, 16>;

// An operation and an instruction of its operation code.
template <class Hooks>
struct OperationFor {
  std::string_view mnemonic;
  InstructionOperation<Hooks> operation;
};

// Puts each operation at the operation code of its instruction. An operation code
// left without an operation, or given two, does not compile.
template <class Hooks, std::size_t N>
consteval InstructionTable<Hooks> operationsByOpcode(const OperationFor<Hooks> (&operations)[N]) {
  InstructionTable<Hooks> table{};
  // Kept apart from the pointers, which a sanitised build cannot compare with null
  // while compiling.
  std::array<bool, 16> placed{};
  for (const OperationFor<Hooks>& entry : operations) {
    uint8_t opcode = kInstructions.at(instructionPosition(entry.mnemonic)).opcode();
    if (placed[opcode]) throw "two operations for one operation code";
    placed[opcode] = true;
    table[opcode] = entry.operation;
  }
  for (bool isPlaced : placed)
    if (!isPlaced) throw "an operation code without an operation";
  return table;
}

// Indexed by the operation code, bits 11-8 of the instruction word. A group is named
// by one of its instructions.
template <class Hooks>
inline constexpr InstructionTable<Hooks> kInstructionTable = operationsByOpcode<Hooks>({
    {"LDA", instruction::load<Hooks>},
    {"STA", instruction::store<Hooks>},
    {"RADD", instruction::realAdd<Hooks>},
    {"NEG", instruction::signShift<Hooks>},  // NEG, ABS, SAR, SAL
    {"JMP", instruction::jump<Hooks>},
    {"RMUL", instruction::realMultiply<Hooks>},
    {"1DIV", instruction::reciprocal<Hooks>},
    {"OR", instruction::bitOr<Hooks>},
    {"AND", instruction::bitAnd<Hooks>},
    {"NOT", instruction::bitNot<Hooks>},
    {"ADD", instruction::add<Hooks>},
    {"MULT", instruction::multiply<Hooks>},
    {"IPRT", instruction::inputOutput<Hooks>},  // IPRT, RPRT, HPRT, CLT, BELL, IN, BPRT, ROLL
    {"JPNP", instruction::jumpNotPositive<Hooks>},
    {"JZ", instruction::jumpZero<Hooks>},
    {"HLT", instruction::halt<Hooks>},
});

// Executes the instruction last fetched.
template <class Hooks>
[[gnu::always_inline]] inline void executeInstruction(MachineState& state, Hooks& hooks) {
  // A switch over constant indices rather than a call through a pointer, so that the
  // compiler sees (and inlines) every entry of the table.
  constexpr const InstructionTable<Hooks>& table = kInstructionTable<Hooks>;
  switch (state.opcode & 0xF) {
    case 0x0: table[0x0](state, hooks); break;
    case 0x1: table[0x1](state, hooks); break;
    case 0x2: table[0x2](state, hooks); break;
    case 0x3: table[0x3](state, hooks); break;
    case 0x4: table[0x4](state, hooks); break;
    case 0x5: table[0x5](state, hooks); break;
    case 0x6: table[0x6](state, hooks); break;
    case 0x7: table[0x7](state, hooks); break;
    case 0x8: table[0x8](state, hooks); break;
    case 0x9: table[0x9](state, hooks); break;
    case 0xA: table[0xA](state, hooks); break;
    case 0xB: table[0xB](state, hooks); break;
    case 0xC: table[0xC](state, hooks); break;
    case 0xD: table[0xD](state, hooks); break;
    case 0xE: table[0xE](state, hooks); break;
    default: table[0xF](state, hooks); break;
  }
}

// A run begins at the address in the low 8 bits of cell 0. The accumulator, the
// address register and memory are kept.
inline void startRun(MachineState& state) {
  state.instructionRegister = static_cast<uint8_t>(state.memory[0] & 0xFF);
  state.status = statusRunning;
}

// Field by field rather than as one block, which lets the compiler keep the
// registers of a private copy in processor registers.
inline void copyMachineState(const MachineState& from, MachineState& to) {
  static_assert(sizeof(MachineState) == 1034, "copy every field of MachineState");
  to.memory = from.memory;
  to.accumulator = from.accumulator;
  to.addressRegister = from.addressRegister;
  to.instructionRegister = from.instructionRegister;
  to.opcode = from.opcode;
  to.operand = from.operand;
  to.status = from.status;
  to.showMemoryWrites = from.showMemoryWrites;
  to.sourceOffset = from.sourceOffset;
}

// Fetches and executes until the status is no longer running, `stepLimit`
// instructions have executed or the hooks stop the loop before a fetch; returns how
// many executed. The status stays running when the limit or the hooks ended the loop.
//
// The loop works on a private copy of the state, written back when it ends: hooks
// called meanwhile see the running state only through their arguments.
template <class Hooks>
uint64_t runSteps(MachineState& state, Hooks& hooks, uint64_t stepLimit) {
  MachineState running;
  copyMachineState(state, running);
  uint64_t steps = 0;
  while (running.status == statusRunning && steps < stepLimit && !hooks.stopBeforeFetch(running)) {
    fetchInstruction(running, hooks);
    executeInstruction(running, hooks);
    ++steps;
  }
  copyMachineState(running, state);
  return steps;
}

// A whole run without anyone watching the keyboard: from the entry point until the
// status is no longer running; a run still going after `stepLimit` instructions is
// interrupted. Returns the number of instructions executed.
template <class Hooks>
uint64_t runProgramToEnd(MachineState& state, Hooks& hooks, uint64_t stepLimit) {
  startRun(state);
  uint64_t steps = runSteps(state, hooks, stepLimit);
  if (state.status == statusRunning) state.status = statusInterrupted;
  return steps;
}

}  // namespace tivelka
