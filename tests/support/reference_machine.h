#pragma once
// A plain interpreter of the machine, written apart from the product's run loops: a
// switch over the operation code in a loop, the registers in locals, the same memory
// and word conversions, no decoding ahead and no checks but the switch. It is the
// yardstick of the benchmarks (bench/reference_machine_bench.cpp) and the fuzz
// target's independent account of what a program does (tests/fuzz/machine.cpp).
// Header only, so that both can use it.
//
// `World` is what the program meets outside the processor:
//   void board(BoardOperation, uint16_t accumulator)   IPRT, RPRT, HPRT, CLT, BPRT
//   void bell()
//   std::optional<Key> key()                            IN; none interrupts the run
//   static constexpr bool kLimited                      whether the step limit is looked at

#include <cstdint>
#include <optional>

#include "base/key.h"
#include "machine/instruction_effects.h"
#include "machine/machine_hooks.h"
#include "machine/machine_state.h"

namespace tivelka::test {

struct ReferenceEnd {
  RunStatus status = statusRunning;  // still running: the step limit ended it
  uint64_t steps = 0;
  uint16_t accumulator = 0;
  uint8_t instructionRegister = 0;
};

// Runs `memory` from the entry point in cell 0 with `accumulator` until HLT, an error,
// the end of memory, input that runs out or (where the world looks at it) `stepLimit`
// instructions.
template <class World>
ReferenceEnd referenceRun(MemoryCells& memory, uint16_t accumulator, World& world,
                          uint64_t stepLimit = ~uint64_t(0)) {
  unsigned at = memory[0] & 0xFF;
  uint64_t steps = 0;
  auto end = [&](RunStatus status, unsigned where) {
    return ReferenceEnd{status, steps, accumulator, static_cast<uint8_t>(where)};
  };
  for (;;) {
    if (World::kLimited && steps == stepLimit) return end(statusRunning, at);
    const uint16_t word = memory[at];
    const uint8_t operand = static_cast<uint8_t>(word);
    const uint16_t value = memory[operand];
    ++steps;
    unsigned next = at + 1;
    RunStatus status = statusRunning;
    switch ((word >> 8) & 0xF) {
      case 0x0: accumulator = value; break;
      case 0x1: memory[operand] = accumulator; break;
      case 0x2: {
        const EncodedReal result = realSum(accumulator, value);
        accumulator = result.word;
        if (result.overflow) status = statusOverflow;
        break;
      }
      case 0x3:
        switch (operand) {
          case 0x00: accumulator ^= kSignBit; break;
          case 0x01: accumulator &= 0x7FF; break;
          case 0x10: accumulator >>= 1; break;
          case 0x11: accumulator = static_cast<uint16_t>((accumulator << 1) & kWordMask); break;
          default: break;
        }
        break;
      case 0x4: next = operand; break;
      case 0x5: {
        const EncodedReal result = realProduct(accumulator, value);
        accumulator = result.word;
        if (result.overflow) status = statusOverflow;
        break;
      }
      case 0x6: {
        const RealParts a = decodeReal(accumulator);
        if (a.mantissa == 0) return end(statusDivideByZero, at);
        const EncodedReal result = reciprocalOf(a);
        accumulator = result.word;
        if (result.overflow) status = statusOverflow;
        break;
      }
      case 0x7: accumulator |= value; break;
      case 0x8: accumulator &= value; break;
      case 0x9: accumulator ^= kWordMask; break;
      case 0xA:
      case 0xB: {
        const int a = decodeInteger(accumulator);
        const int b = decodeInteger(value);
        const int result = (word >> 8 & 0xF) == 0xA ? a + b : a * b;
        if (result > kIntegerLimit || result < -kIntegerLimit) {
          status = statusOverflow;
        } else {
          accumulator = static_cast<uint16_t>(result < 0 ? -result | kSignBit : result);
        }
        break;
      }
      case 0xC:
        switch (operand) {
          case 0x00:
          case 0x01:
          case 0x02:
          case 0x03:
          case 0x10: world.board(static_cast<BoardOperation>(operand), accumulator); break;
          case 0x04: world.bell(); break;
          case 0x05: {
            const std::optional<Key> key = world.key();
            if (!key) return end(statusInterrupted, at);
            accumulator = key->character != 0 ? key->character : key->scanCode;
            break;
          }
          default: break;  // ROLL and the operands that name nothing
        }
        break;
      case 0xD:
        if (decodeInteger(accumulator) <= 0) next = operand;
        break;
      case 0xE:
        if (decodeInteger(accumulator) == 0) next = operand;
        break;
      default: return end(statusFinished, at);  // HLT
    }
    if (status != statusRunning) return end(status, next > 0xFF ? 0xFF : next);
    if (next > 0xFF) return end(statusFinished, 0xFF);
    at = next;
  }
}

}  // namespace tivelka::test
