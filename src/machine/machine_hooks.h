#pragma once
// How the processor reaches the world outside it: the display board, the bell, the
// keyboard for IN, the code editor's cell display and the processor-state window.
//
// The processor is a set of templates over a hooks type, so every call below is
// resolved while compiling. `MachineHooks` does nothing at all; a run that needs an
// operation derives from it and hides that member with its own. A run whose hooks do
// nothing therefore costs no more than the instructions themselves.

#include <cstdint>
#include <optional>

#include "machine/instruction_table.h"
#include "machine/machine_state.h"
#include "base/key.h"

namespace tivelka {

// The operand of an output instruction of the input and output group.
enum BoardOperation : uint8_t {
  boardInteger = instructionNamed("IPRT").operandField(),
  boardReal = instructionNamed("RPRT").operandField(),
  boardHex = instructionNamed("HPRT").operandField(),
  boardClear = instructionNamed("CLT").operandField(),
  boardBinary = instructionNamed("BPRT").operandField(),
};

struct MachineHooks {
  // Before every fetch: true ends the run loop there, the instruction not fetched
  // (a breakpoint, or an output that can take nothing more).
  bool stopBeforeFetch(const MachineState&) { return false; }
  // After every fetch, before the instruction executes: the processor-state window.
  void instructionFetched(const MachineState&) {}
  // IPRT, RPRT, HPRT, BPRT write a line showing the accumulator; CLT clears the board.
  void boardOutput(BoardOperation, uint16_t /*accumulator*/) {}
  // BELL.
  void bell() {}
  // IN waits here for a key. No key (input that has run out) interrupts the run
  // before IN completes.
  std::optional<Key> readKey() { return std::nullopt; }
  // STA stored into a cell while the machine shows memory writes.
  void memoryWritten(const MachineState&, uint8_t /*address*/) {}
};

}  // namespace tivelka
