#pragma once
// The trace of a batch run: before each instruction executes, one line
//   # 02: A07  ADD (LAB07)  A=005 AR=803  ; ADD (B)
// with the instruction register, the word there, the instruction as the
// disassembler writes it, the accumulator, the address register (already loaded by
// the fetch) and, for a translated source, the source line of the cell after ";".
// The "#" keeps board lines apart from trace lines for a script's filter.

#include <array>
#include <cstdint>
#include <string>

#include "machine/machine_state.h"
#include "batch/batch_output.h"

namespace tivelka {

// Per cell, the source line that produced it; empty where none did.
using CellSourceLines = std::array<std::string, kMemoryCells>;

class TraceWriter {
 public:
  TraceWriter(BufferedOutput& output, const CellSourceLines& sourceLines);

  // The line of the instruction just fetched.
  void instructionFetched(const MachineState& state);

 private:
  // "# AA: WWW  TEXT  A=" of the word a cell held when last traced.
  struct CellHead {
    uint32_t word = 0x10000;  // no word yet
    std::string text;
  };

  BufferedOutput& output_;
  std::array<CellHead, kMemoryCells> heads_;
  std::array<std::string, kMemoryCells> tails_;  // "  ; LINE\n" or "\n"
};

}  // namespace tivelka
