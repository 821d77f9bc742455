#pragma once
// The step-by-step run loop: fetch, decode and execution of one instruction at a time,
// with a hook before every fetch and after it. Each instruction's effect comes from
// instruction_effects.h, which the decoded loop (decoded_run.h) executes too; every
// instruction word performs one, so no word is invalid.
//
// The loop is a template over the hooks type (see machine_hooks.h), so that it
// compiles to direct code. `runSteps` is that loop.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "machine/instruction_effects.h"
#include "machine/machine_hooks.h"
#include "machine/machine_state.h"

namespace tivelka {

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

// Carries out the outcome of the instruction last fetched.
template <class Hooks>
[[gnu::always_inline]] inline void carryOut(MachineState& state, Hooks& hooks, Outcome outcome) {
  switch (outcome.flow) {
    case Flow::next:
      state.accumulator = outcome.accumulator;
      break;
    case Flow::jump:
      state.instructionRegister = state.operand;
      return;
    case Flow::store:
      state.memory[state.operand] = state.accumulator;
      if (state.showMemoryWrites) hooks.memoryWritten(state, state.operand);
      break;
    case Flow::board:
      hooks.boardOutput(static_cast<BoardOperation>(state.operand), state.accumulator);
      break;
    case Flow::bell:
      hooks.bell();
      break;
    case Flow::input: {
      const std::optional<Key> key = hooks.readKey();
      if (!key) {
        state.status = statusInterrupted;
        return;
      }
      state.accumulator = keyCode(*key);
      break;
    }
    case Flow::overflowStored:
      state.accumulator = outcome.accumulator;
      [[fallthrough]];
    case Flow::overflow:
      state.status = statusOverflow;
      break;
    case Flow::divideByZero:
      state.status = statusDivideByZero;
      return;
    case Flow::halt:
      state.status = statusFinished;
      return;
  }
  advanceInstruction(state);
}

// The operation's effect on the accumulator and the address register, carried out.
// Compared with constants rather than called through the table, so that the compiler
// sees (and inlines) every effect.
template <class Hooks, std::size_t... Operations>
[[gnu::always_inline]] inline void executeOperation(MachineState& state, Hooks& hooks,
                                                    uint8_t operation,
                                                    std::index_sequence<Operations...>) {
  (void)((operation == Operations &&
          (carryOut(state, hooks,
                    kEffectOfOperation[Operations](state.accumulator, state.addressRegister)),
           true)) ||
         ...);
}

// Executes the instruction last fetched.
template <class Hooks>
[[gnu::always_inline]] inline void executeInstruction(MachineState& state, Hooks& hooks) {
  const uint8_t operation = operationOfWord(static_cast<uint16_t>(state.opcode << 8 | state.operand));
  executeOperation(state, hooks, operation, std::make_index_sequence<kEffectOfOperation.size()>());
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
