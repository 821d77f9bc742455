#pragma once
// The three programs that the speed figures of the machine are taken on, as source
// texts: counting loops (no memory writes but the counters, nothing printed), stores
// into three cells every eleven instructions with one store sweeping cells 40h-7Fh by
// changing its own instruction, and a loop that prints every sixth instruction.

#include <stdexcept>
#include <string>
#include <string_view>

#include "machine/machine_state.h"
#include "translate/assembler.h"

namespace tivelka {

// Three nested loops, each counting from -2047 up past 0, the outer one 20 times:
// 167,977,083 instructions. The same loops as the browser's run-speed script.
inline constexpr std::string_view kCountingLoopsSource =
    "ENT\nLDA (KS)\nSTA (K)\nL0: LDA (M)\nSTA (C)\nL1: LDA (M)\nL2: ADD (ONE)\nJPNP L2\n"
    "LDA (C)\nADD (ONE)\nSTA (C)\nJPNP L1\nLDA (K)\nADD (ONE)\nSTA (K)\nJPNP L0\nHLT\n"
    "M: DW -2047\nONE: DW 1\nC: DW 0\nKS: DW -19\nK: DW 0\n";

// 1000 rounds of 2048 passes of eleven instructions, three of them stores: the
// counter, the sweeping STA's own word, and the cell that STA names.
inline constexpr std::string_view kSweepingStoresSource =
    "ENT\nLDA (KS)\nSTA (K)\nL0: LDA (M)\nSTA (N)\n"
    "L1: LDA (N)\nADD (ONE)\nSTA (N)\nLDA (SWEEP)\nADD (ONE)\nAND (MASK)\nOR (BASE)\n"
    "STA (SWEEP)\nLDA (N)\nSWEEP: STA (N)\nJPNP L1\n"
    "LDA (K)\nADD (ONE)\nSTA (K)\nJPNP L0\nHLT\n"
    "M: DW -2047\nONE: DW 1\nN: DW 0\nMASK: DW H13F\nBASE: DW H40\nKS: DW -999\nK: DW 0\n";

// 2048 rounds of 2048 passes of six instructions, one of them IPRT: 25,178,115
// instructions, 4,194,304 lines.
inline constexpr std::string_view kPrintingLoopSource =
    "ENT\nLDA (KS)\nSTA (K)\nL0: LDA (M)\nSTA (C)\n"
    "L1: LDA (C)\nADD (ONE)\nSTA (C)\nIPRT\nROLL\nJPNP L1\n"
    "LDA (K)\nADD (ONE)\nSTA (K)\nJPNP L0\nHLT\n"
    "M: DW -2047\nONE: DW 1\nC: DW 0\nKS: DW -2047\nK: DW 0\n";

// The source has LF line ends; the translator reads CR LF.
inline MemoryCells assembledProgram(std::string_view source) {
  std::string text;
  for (char c : source) {
    if (c == '\n') text += '\r';
    text += c;
  }
  AssemblyResult result = assembleSource(text);
  if (!result.succeeded()) throw std::runtime_error("a speed program does not translate");
  return result.memory;
}

}  // namespace tivelka
