#pragma once
// The fast run loop. Before a run every cell is decoded once into the operation it
// performs and its operand; a store re-decodes the cell it writes, so a program that
// changes its own code runs exactly as the step-by-step loop of instruction_set.h runs
// it. The registers live in locals and reach the state when the loop returns, or
// before a hook that looks at it; each operation jumps straight to the next one.
// The operations are those of the step-by-step loop, with the same effects
// (instruction_effects.h): this file holds only the dispatch and the hooks.
//
// Cells can be marked to stop before: the mark is part of the decoded cell, so a run
// without marks pays nothing for them.

#include <array>
#include <cstdint>
#include <optional>

#include "machine/instruction_set.h"

namespace tivelka {

// The operation of a decoded cell: an operation of instruction_effects.h (the row of
// its instruction in the table, or kOperationNothing), or the end of memory, with
// decodedStopMark added for a cell to stop before.
inline constexpr uint8_t decodedNothing = kOperationNothing;
inline constexpr uint8_t decodedEndOfMemory = kOperationNothing + 1;  // the cell after 255
inline constexpr uint8_t decodedStopMark = 32;
static_assert(decodedEndOfMemory < decodedStopMark, "the operations leave room for the stop mark");

struct DecodedCell {
  uint8_t operation = decodedEndOfMemory;
  uint8_t operand = 0;
  friend bool operator==(const DecodedCell&, const DecodedCell&) = default;
};

// The memory as the fast loop reads it, with the cells to stop before.
class DecodedProgram {
 public:
  // `stopBefore`, when given, marks the cells to stop before.
  explicit DecodedProgram(const MemoryCells& memory,
                          const std::array<bool, kMemoryCells>* stopBefore = nullptr) {
    if (stopBefore != nullptr)
      for (int cell = 0; cell < kMemoryCells; ++cell)
        stopMarks_[cell] = (*stopBefore)[cell] ? decodedStopMark : 0;
    for (int cell = 0; cell < kMemoryCells; ++cell) cellStored(static_cast<uint8_t>(cell), memory[cell]);
  }

  // A cell took a new word.
  void cellStored(uint8_t address, uint16_t word) {
    cells_[address] = {static_cast<uint8_t>(operationOfWord(word) | stopMarks_[address]),
                       static_cast<uint8_t>(word)};
  }

  DecodedCell* cells() { return cells_.data(); }
  // Programs agree where their cells and marks do.
  friend bool operator==(const DecodedProgram& a, const DecodedProgram& b) {
    return a.cells_ == b.cells_ && a.stopMarks_ == b.stopMarks_;
  }

  // What the loop must know of the last jump and the last store once it ends, each
  // with `counted` just after its fetch (see runDecodedLoop). Kept here, in memory,
  // rather than in locals: the loop writes them at every jump and store but reads them
  // only at its end, and the registers serve it better for what every instruction
  // uses (the counting loops take 8% fewer host instructions so, and the browser's
  // engine, which has fewer registers to spare, gains more).
  struct Trail {
    unsigned jumpedFrom;
    uint64_t jumpCounted;
    unsigned storedAt;
    uint16_t overwritten;
    uint64_t storeCounted;
  };
  Trail& trail() { return trail_; }

 private:
  // One more than memory: the end of memory is a cell of its own.
  std::array<DecodedCell, kMemoryCells + 1> cells_{};
  std::array<uint8_t, kMemoryCells> stopMarks_{};
  Trail trail_{};
};

// What the loop asks of its hooks beyond those of MachineHooks (which it calls as the
// step-by-step loop does, but never stopBeforeFetch and instructionFetched: a run that
// needs those runs step by step).
struct DecodedRunHooks : MachineHooks {
  // Asked after every output, bell, key read and shown store: true ends the loop
  // before the next fetch.
  bool endLoopNow() const { return false; }
  // False: the loop ends before an IN (the caller runs it), so that nothing in the
  // loop ever waits.
  static constexpr bool kInputInLoop = true;
  // A real result overflowed and ends the run: called before the result replaces the
  // accumulator, while the state is as at the instruction's fetch.
  void realOverflowed() {}
};

// Every operation a decoded cell can hold below the stop mark, numbered: the loop
// has a label for each (the slots past the end of memory are never decoded into).
#define TIVELKA_EACH_OPERATION(X)                                                    \
  X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) \
  X(16) X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) \
  X(30) X(31)
static_assert(decodedStopMark == 32, "a label for every operation below the stop mark");

#if defined(__wasm__)
// WebAssembly has no jump to an address: a jump through a table of labels becomes a
// table of numbers, loaded, then a jump by number. One switch on the operation, where
// every operation goes back to, jumps by the operation itself (15% faster in the
// browser's engine).
#define TIVELKA_DISPATCH_BY_SWITCH 1
#else
#define TIVELKA_DISPATCH_BY_SWITCH 0
#endif

#if defined(__GNUC__) && !defined(__clang__)
// Every operation keeps a dispatch of its own: merged into one shared jump, the
// jumps predict as badly as a switch. Nor is work of a jump's path hoisted above its
// test into the path that goes on (one more host instruction per JPNP).
#define TIVELKA_OWN_DISPATCHES \
  __attribute__((optimize("no-crossjumping", "no-gcse", "no-code-hoisting")))
#else
#define TIVELKA_OWN_DISPATCHES
#endif

// The loop of runDecoded, for a machine that shows its memory writes or not. Each
// operation has a label: it takes its effect (instruction_effects.h) and carries out
// the outcome, going on at once where the outcome is the next cell or a jump and
// through the shared labels below for everything that asks the hooks or ends the loop.
template <bool kShowWrites, class Hooks>
TIVELKA_OWN_DISPATCHES uint64_t runDecodedLoop(MachineState& state, DecodedProgram& program,
                                               Hooks& hooks, uint64_t stepLimit) {
  uint16_t* const memory = state.memory.data();
  DecodedCell* const cells = program.cells();

  uint16_t accumulator = state.accumulator;
  // The cell being executed, and during a fetch the cell to fetch (256 after the last).
  unsigned at = state.instructionRegister;
  // Counts the fetches up from `uncounted`: it overflows at the one past the limit.
  const uint64_t uncounted = ~uint64_t(0) - stepLimit;
  uint64_t counted = uncounted;
  // The last jump taken: from where, and `counted` just after its fetch. Only a fetch
  // that follows one needs to know where the instruction before it was.
  DecodedProgram::Trail& trail = program.trail();
  trail.jumpedFrom = 0;
  trail.jumpCounted = uncounted;
  unsigned fetchedAt = at;  // set where the loop ends
  // The last store: where, what it overwrote, and `counted` just after its fetch.
  trail.storedAt = 0;
  trail.overwritten = 0;
  trail.storeCounted = uncounted;
  RunStatus status = statusRunning;
  uint8_t operand = 0;
  uint16_t overflowedResult = 0;  // a real result that overflowed, for the accumulator

  // Everything the hooks may look at, before a hook runs.
  auto writeBack = [&] {
    state.accumulator = accumulator;
    state.instructionRegister = static_cast<uint8_t>(at);
  };

#if !TIVELKA_DISPATCH_BY_SWITCH
#define TIVELKA_LABEL_ADDRESS(n) &&operation##n,
#define TIVELKA_STOP_ADDRESS(n) &&stop,
  static const void* const kOperations[2 * decodedStopMark] = {
      TIVELKA_EACH_OPERATION(TIVELKA_LABEL_ADDRESS) TIVELKA_EACH_OPERATION(TIVELKA_STOP_ADDRESS)};
#undef TIVELKA_LABEL_ADDRESS
#undef TIVELKA_STOP_ADDRESS
#endif

// The fetch of the cell at `at`: counted against the limit, then its operation (which
// is below 2 * decodedStopMark, as DecodedProgram makes them).
#if TIVELKA_DISPATCH_BY_SWITCH
#define TIVELKA_DISPATCH() goto dispatch
#else
#define TIVELKA_DISPATCH()                                 \
  do {                                                     \
    if (++counted == 0) goto limit; /* wrapped: one past the limit */ \
    const DecodedCell cell = cells[at];                    \
    operand = cell.operand;                                \
    goto* kOperations[cell.operation];                     \
  } while (false)
#endif
#define TIVELKA_JUMP(to) \
  do {                   \
    trail.jumpedFrom = at;     \
    trail.jumpCounted = counted; \
    at = to;             \
    TIVELKA_DISPATCH();  \
  } while (false)
#define TIVELKA_NEXT() \
  do {                 \
    ++at;              \
    TIVELKA_DISPATCH(); \
  } while (false)
#define TIVELKA_ENDS_LOOP() \
  if (hooks.endLoopNow()) { \
    fetchedAt = at++;       \
    goto ended;             \
  }
// The label of an operation. The effect is a constant, so its outcome's flow is
// known where the effect decides it, and each case below becomes a plain jump.
#define TIVELKA_OPERATION(n)                                                          \
  operation##n : {                                                                    \
    if (n >= decodedEndOfMemory) goto endOfMemory;                                    \
    const Outcome outcome = kEffectOfOperation[n < decodedEndOfMemory ? n : decodedNothing]( \
        accumulator, memory[operand]);                                                \
    if (outcome.flow == Flow::next) {                                                 \
      accumulator = outcome.accumulator;                                              \
      TIVELKA_NEXT();                                                                 \
    }                                                                                 \
    if (outcome.flow == Flow::jump) TIVELKA_JUMP(operand);                            \
    switch (outcome.flow) {                                                           \
      case Flow::next:                                                                \
      case Flow::jump: break;                                                         \
      case Flow::store: goto store;                                                   \
      case Flow::board: goto board;                                                   \
      case Flow::bell: goto bell;                                                     \
      case Flow::input: goto input;                                                   \
      case Flow::overflow: goto overflowed;                                           \
      case Flow::overflowStored:                                                      \
        overflowedResult = outcome.accumulator;                                       \
        goto overflowedStored;                                                        \
      case Flow::divideByZero: goto dividedByZero;                                    \
      case Flow::halt: goto halted;                                                   \
    }                                                                                 \
    __builtin_unreachable();                                                          \
  }

#if TIVELKA_DISPATCH_BY_SWITCH
dispatch:
  if (++counted == 0) goto limit;  // wrapped: one past the limit
  {
    const DecodedCell cell = cells[at];
    operand = cell.operand;
    switch (cell.operation) {
#define TIVELKA_CASE(n) \
  case n:               \
    goto operation##n;
      TIVELKA_EACH_OPERATION(TIVELKA_CASE)
#undef TIVELKA_CASE
      default:
        goto stop;  // a marked cell
    }
  }
#endif
  TIVELKA_DISPATCH();

  TIVELKA_EACH_OPERATION(TIVELKA_OPERATION)

store:
  trail.storedAt = operand;
  trail.overwritten = memory[operand];
  trail.storeCounted = counted;
  memory[operand] = accumulator;
  program.cellStored(operand, accumulator);
  if constexpr (kShowWrites) {
    writeBack();
    hooks.memoryWritten(state, operand);
    TIVELKA_ENDS_LOOP();
  }
  TIVELKA_NEXT();
board:
  writeBack();
  hooks.boardOutput(static_cast<BoardOperation>(operand), accumulator);
  TIVELKA_ENDS_LOOP();
  TIVELKA_NEXT();
bell:
  writeBack();
  hooks.bell();
  TIVELKA_ENDS_LOOP();
  TIVELKA_NEXT();
input: {
  if constexpr (!Hooks::kInputInLoop) {
    --counted;  // not fetched here
    goto fetchEnded;
  }
  writeBack();
  const std::optional<Key> key = hooks.readKey();
  if (!key) {
    status = statusInterrupted;
    fetchedAt = at;
    goto ended;
  }
  accumulator = keyCode(*key);
  TIVELKA_ENDS_LOOP();
  TIVELKA_NEXT();
}
overflowedStored:
  // The hooks hear of it while the state is still as fetched.
  writeBack();
  hooks.realOverflowed();
  accumulator = overflowedResult;
overflowed:
  // The instruction is complete: the run stops after it.
  status = statusOverflow;
  fetchedAt = at++;
  goto ended;
dividedByZero:
  status = statusDivideByZero;
  fetchedAt = at;
  goto ended;
halted:
  status = statusFinished;
  fetchedAt = at;
  goto ended;
endOfMemory:
  // Not a fetch: past cell 255 the run is finished (below).
  --counted;
  goto fetchEnded;
stop:
  --counted;  // nor is stopping before a marked cell
  goto fetchEnded;
limit:
  counted = ~uint64_t(0);
fetchEnded:
  // The loop ends at a fetch: the instruction before it is the one last fetched.
  fetchedAt = trail.jumpCounted == counted ? trail.jumpedFrom : at - 1;
  goto ended;

#undef TIVELKA_DISPATCH
#undef TIVELKA_DISPATCH_BY_SWITCH
#undef TIVELKA_EACH_OPERATION
#undef TIVELKA_OPERATION
#undef TIVELKA_JUMP
#undef TIVELKA_NEXT
#undef TIVELKA_ENDS_LOOP

ended:
  const uint64_t steps = counted - uncounted;
  state.accumulator = accumulator;
  // Past cell 255 the run is finished, the instruction register left at 255 (also
  // where the hooks ended the loop after the last cell).
  if (at == kMemoryCells && status == statusRunning) status = statusFinished;
  state.status = status;
  state.instructionRegister = static_cast<uint8_t>(at > kMemoryCells - 1 ? kMemoryCells - 1 : at);
  if (steps > 0) {
    // The registers of the last fetch; only a store changes memory, so only the last
    // instruction being one needs what it overwrote.
    const bool lastWasStore = trail.storeCounted == counted;
    const uint16_t word =
        lastWasStore && trail.storedAt == fetchedAt ? trail.overwritten : memory[fetchedAt];
    state.opcode = static_cast<uint8_t>((word >> 8) & 0xF);
    state.operand = static_cast<uint8_t>(word);
    state.addressRegister = lastWasStore ? trail.overwritten : memory[state.operand];
  }
  return steps;
}

// Executes as `runSteps` would with hooks that stop before the marked cells: until the
// status is no longer running, `stepLimit` instructions have executed, the loop
// reaches a marked cell (or an IN, for hooks that keep input out of the loop) or the
// hooks end it; returns how many executed. Memory and
// `program` must agree when it starts, and agree again when it returns.
template <class Hooks>
uint64_t runDecoded(MachineState& state, DecodedProgram& program, Hooks& hooks,
                    uint64_t stepLimit) {
  if (state.status != statusRunning || stepLimit == 0) return 0;
  return state.showMemoryWrites ? runDecodedLoop<true>(state, program, hooks, stepLimit)
                                : runDecodedLoop<false>(state, program, hooks, stepLimit);
}

// A whole run without anyone watching the keyboard, as runProgramToEnd makes it step
// by step: from the entry point until the status is no longer running; a run still
// going after `stepLimit` instructions, or ended by its hooks, is interrupted.
// Returns the number of instructions executed.
template <class Hooks>
uint64_t runDecodedToEnd(MachineState& state, Hooks& hooks, uint64_t stepLimit) {
  startRun(state);
  DecodedProgram program(state.memory);
  const uint64_t steps = runDecoded(state, program, hooks, stepLimit);
  if (state.status == statusRunning) state.status = statusInterrupted;
  return steps;
}

}  // namespace tivelka
