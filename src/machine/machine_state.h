#pragma once
// The emulated machine's state: 256 cells of memory, the accumulator, the address
// register and the instruction register, the last fetched instruction and the status
// of the current run. Zero at program start; it keeps its values from one run to
// the next.
//
// A cell is 16 bits wide and holds one machine word in its low 12 bits. Cells read
// from a code file may carry bits 12-15; they are kept as stored: LDA copies them,
// STA, OR, AND, NEG and SAR act on all 16 bits, while decoding, the displays and the
// operation code and operand of an instruction use only the low 12 bits.

#include <array>
#include <cstdint>

namespace tivelka {

inline constexpr uint16_t kWordMask = 0xFFF;       // the 12 bits of a word
inline constexpr uint16_t kSignBit = 0x800;        // bit 11
inline constexpr int kIntegerLimit = 2047;         // integers are -2047..2047
inline constexpr int kResultMantissaLimit = 99;    // real results keep two decimal digits
inline constexpr int kExponentLimit = 7;           // real exponents are -7..7
inline constexpr int kMemoryCells = 256;

// The 256 cells of memory as they are held: 12-bit words in 16-bit cells.
using MemoryCells = std::array<uint16_t, kMemoryCells>;

// What stopped, or is about to stop, the current run.
enum RunStatus : uint8_t {
  statusRunning = 0,       // nothing has happened; the run continues
  statusOverflow = 1,      // an integer or real result left its range
  statusDivideByZero = 2,  // 1DIV met a zero mantissa
  statusFinished = 3,      // HLT, the end of memory, or a step onto a cell without source
  statusInterrupted = 4,   // the user (or the run's step limit, or missing input) stopped it
};

struct MachineState {
  MemoryCells memory{};
  uint16_t accumulator = 0;
  // At every fetch, the content of the cell named by the operand.
  uint16_t addressRegister = 0;
  // The address of the instruction being executed.
  uint8_t instructionRegister = 0;
  // Bits 11-8 and 7-0 of the instruction last fetched.
  uint8_t opcode = 0;
  uint8_t operand = 0;
  RunStatus status = statusRunning;
  // True in code view: every store asks for its cell to be redrawn.
  bool showMemoryWrites = false;
  // Per cell, 1 + a text position within the source statement that produced it;
  // 0 = none.
  std::array<uint16_t, kMemoryCells> sourceOffset{};
};

}  // namespace tivelka
