#pragma once
// The fast run loop. Before a run every cell is decoded once into the operation it
// performs and its operand; a store re-decodes the cell it writes, so a program that
// changes its own code runs exactly as the step-by-step loop of instruction_set.h runs
// it. The registers live in locals and reach the state when the loop returns, or
// before a hook that looks at it; each operation jumps straight to the next one.
//
// Cells can be marked to stop before: the mark is part of the decoded cell, so a run
// without marks pays nothing for them.

#include <array>
#include <cstdint>
#include <optional>

#include "machine/instruction_set.h"

namespace tivelka {

// What a decoded cell does. The sign and shift and the input and output groups are
// split by their operands, so that no operation looks at its operand twice.
enum DecodedOperation : uint8_t {
  decodedLoad,
  decodedStore,
  decodedRealAdd,
  decodedNegate,
  decodedAbsolute,
  decodedShiftRight,
  decodedShiftLeft,
  decodedJump,
  decodedRealMultiply,
  decodedReciprocal,
  decodedOr,
  decodedAnd,
  decodedNot,
  decodedAdd,
  decodedMultiply,
  decodedBoard,  // IPRT, RPRT, HPRT, CLT, BPRT: the operand names the board operation
  decodedBell,
  decodedInput,
  decodedNothing,  // the operands of the two groups that name no operation
  decodedJumpNotPositive,
  decodedJumpZero,
  decodedHalt,
  decodedEndOfMemory,  // the cell after 255
  decodedOperations,
  // Added to an operation: stop before the cell.
  decodedStopMark = 32,
};

struct DecodedCell {
  uint8_t operation = decodedEndOfMemory;
  uint8_t operand = 0;
  friend bool operator==(const DecodedCell&, const DecodedCell&) = default;
};

namespace decoding {

struct MnemonicOperation {
  std::string_view mnemonic;
  DecodedOperation operation;
};

// Each instruction of the table with its operation; a word that reads as no
// instruction does nothing.
inline constexpr MnemonicOperation kOperationOfMnemonic[] = {
    {"LDA", decodedLoad},        {"STA", decodedStore},        {"RADD", decodedRealAdd},
    {"NEG", decodedNegate},      {"ABS", decodedAbsolute},     {"SAR", decodedShiftRight},
    {"SAL", decodedShiftLeft},   {"JMP", decodedJump},         {"RMUL", decodedRealMultiply},
    {"1DIV", decodedReciprocal}, {"OR", decodedOr},            {"AND", decodedAnd},
    {"NOT", decodedNot},         {"ADD", decodedAdd},          {"MULT", decodedMultiply},
    {"IPRT", decodedBoard},      {"RPRT", decodedBoard},       {"HPRT", decodedBoard},
    {"CLT", decodedBoard},       {"BELL", decodedBell},        {"IN", decodedInput},
    {"BPRT", decodedBoard},      {"ROLL", decodedNothing},     {"JPNP", decodedJumpNotPositive},
    {"JZ", decodedJumpZero},     {"HLT", decodedHalt},
};

constexpr DecodedOperation operationOf(std::string_view mnemonic) {
  for (const MnemonicOperation& entry : kOperationOfMnemonic)
    if (entry.mnemonic == mnemonic) return entry.operation;
  throw "an instruction without an operation";
}

// Every word of an operation code with a memory, jump or unused operand performs its
// instruction; in the two groups whose operand selects the instruction, the words of
// the table's instructions do, and every other word nothing.
consteval std::array<uint8_t, 4096> operationsOfWords() {
  static_assert(std::size(kOperationOfMnemonic) == kInstructions.size(),
                "an operation for every instruction");
  std::array<uint8_t, 4096> table{};
  for (uint8_t& operation : table) operation = decodedNothing;
  for (const InstructionInfo& info : kInstructions) {
    const DecodedOperation operation = operationOf(info.mnemonic);
    if (info.operand == OperandKind::fixed) {
      table[info.word] = operation;
      continue;
    }
    for (unsigned operand = 0; operand < 256; ++operand) table[info.word | operand] = operation;
  }
  return table;
}

// Indexed by the low 12 bits of a word.
inline constexpr std::array<uint8_t, 4096> kOperationOfWord = operationsOfWords();

// Whether the word's integer is at most 0: zero, or the sign bit set (minus zero too).
inline bool notPositive(uint16_t word) {
  return static_cast<unsigned>(word & kWordMask) - 1u >= static_cast<unsigned>(kIntegerLimit);
}
inline bool integerZero(uint16_t word) { return (word & 0x7FF) == 0; }

}  // namespace decoding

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
    cells_[address] = {static_cast<uint8_t>(decoding::kOperationOfWord[word & kWordMask] |
                                            stopMarks_[address]),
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

// The label of each operation in runDecodedLoop, in the order of DecodedOperation.
#define TIVELKA_OPERATION_LABELS(X)                                                  \
  X(decodedLoad, load) X(decodedStore, store) X(decodedRealAdd, realAdd)             \
  X(decodedNegate, negate) X(decodedAbsolute, absolute)                              \
  X(decodedShiftRight, shiftRight) X(decodedShiftLeft, shiftLeft) X(decodedJump, jump) \
  X(decodedRealMultiply, realMultiply) X(decodedReciprocal, reciprocal)              \
  X(decodedOr, bitOr) X(decodedAnd, bitAnd) X(decodedNot, bitNot) X(decodedAdd, add) \
  X(decodedMultiply, multiply) X(decodedBoard, board) X(decodedBell, bell)           \
  X(decodedInput, input) X(decodedNothing, next)                                     \
  X(decodedJumpNotPositive, jumpNotPositive) X(decodedJumpZero, jumpZero)            \
  X(decodedHalt, halt) X(decodedEndOfMemory, endOfMemory)

namespace decoding {
#define TIVELKA_OPERATION_OF_LABEL(operation, label) operation,
inline constexpr DecodedOperation kLabelledOperations[] = {
    TIVELKA_OPERATION_LABELS(TIVELKA_OPERATION_OF_LABEL)};
#undef TIVELKA_OPERATION_OF_LABEL
consteval bool labelledInOrder() {
  for (std::size_t index = 0; index < std::size(kLabelledOperations); ++index)
    if (kLabelledOperations[index] != index) return false;
  return std::size(kLabelledOperations) == decodedOperations;
}
static_assert(labelledInOrder(), "a label for every operation, in the operations' order");
}  // namespace decoding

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
// jumps predict as badly as a switch.
#define TIVELKA_OWN_DISPATCHES __attribute__((optimize("no-crossjumping", "no-gcse")))
#else
#define TIVELKA_OWN_DISPATCHES
#endif

// The loop of runDecoded, for a machine that shows its memory writes or not.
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

  // Everything the hooks may look at, before a hook runs.
  auto writeBack = [&] {
    state.accumulator = accumulator;
    state.instructionRegister = static_cast<uint8_t>(at);
  };

#if !TIVELKA_DISPATCH_BY_SWITCH
#define TIVELKA_LABEL_ADDRESS(operation, label) &&label,
  static const void* const kOperations[2 * decodedStopMark] = {
      TIVELKA_OPERATION_LABELS(TIVELKA_LABEL_ADDRESS)
      &&endOfMemory, &&endOfMemory, &&endOfMemory, &&endOfMemory, &&endOfMemory,
      &&endOfMemory, &&endOfMemory, &&endOfMemory, &&endOfMemory,
      &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop,
      &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop,
      &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop, &&stop};
#undef TIVELKA_LABEL_ADDRESS
  static_assert(decodedOperations <= decodedStopMark);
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
// A real result: the hooks hear of an overflow while the state is still as fetched.
#define TIVELKA_REAL_RESULT(result) \
  do {                              \
    if ((result).overflow) {        \
      writeBack();                  \
      hooks.realOverflowed();       \
      accumulator = (result).word;  \
      goto overflowed;              \
    }                               \
    accumulator = (result).word;    \
    TIVELKA_NEXT();                 \
  } while (false)
#define TIVELKA_ENDS_LOOP() \
  if (hooks.endLoopNow()) { \
    fetchedAt = at++;       \
    goto ended;             \
  }

#if TIVELKA_DISPATCH_BY_SWITCH
dispatch:
  if (++counted == 0) goto limit;  // wrapped: one past the limit
  {
    const DecodedCell cell = cells[at];
    operand = cell.operand;
    switch (cell.operation) {
#define TIVELKA_CASE(operation, label) \
  case operation:                      \
    goto label;
      TIVELKA_OPERATION_LABELS(TIVELKA_CASE)
#undef TIVELKA_CASE
      default:
        goto stop;  // a marked cell
    }
  }
#endif
  TIVELKA_DISPATCH();

load:
  accumulator = memory[operand];
  TIVELKA_NEXT();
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
realAdd: {
  const EncodedReal result = realSum(accumulator, memory[operand]);
  TIVELKA_REAL_RESULT(result);
}
negate:
  accumulator ^= kSignBit;
  TIVELKA_NEXT();
absolute:
  accumulator &= 0x7FF;
  TIVELKA_NEXT();
shiftRight:
  accumulator >>= 1;
  TIVELKA_NEXT();
shiftLeft:
  accumulator = static_cast<uint16_t>((accumulator << 1) & kWordMask);
  TIVELKA_NEXT();
jump:
  TIVELKA_JUMP(operand);
realMultiply: {
  const EncodedReal result = realProduct(accumulator, memory[operand]);
  TIVELKA_REAL_RESULT(result);
}
reciprocal: {
  const RealParts a = decodeReal(accumulator);
  if (a.mantissa == 0) {
    status = statusDivideByZero;
    fetchedAt = at;
    goto ended;
  }
  const EncodedReal result = reciprocalOf(a);
  TIVELKA_REAL_RESULT(result);
}
bitOr:
  accumulator |= memory[operand];
  TIVELKA_NEXT();
bitAnd:
  accumulator &= memory[operand];
  TIVELKA_NEXT();
bitNot:
  accumulator ^= kWordMask;
  TIVELKA_NEXT();
add: {
  const int sum = decodeInteger(accumulator) + decodeInteger(memory[operand]);
  if (!integerInRange(sum)) goto overflowed;
  accumulator = integerWord(sum);
  TIVELKA_NEXT();
}
multiply: {
  const int product = decodeInteger(accumulator) * decodeInteger(memory[operand]);
  if (!integerInRange(product)) goto overflowed;
  accumulator = integerWord(product);
  TIVELKA_NEXT();
}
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
  accumulator = key->character != 0 ? key->character : key->scanCode;
  TIVELKA_ENDS_LOOP();
  TIVELKA_NEXT();
}
next:
  TIVELKA_NEXT();
jumpNotPositive:
  if (decoding::notPositive(accumulator)) TIVELKA_JUMP(operand);
  TIVELKA_NEXT();
jumpZero:
  if (decoding::integerZero(accumulator)) TIVELKA_JUMP(operand);
  TIVELKA_NEXT();
halt:
  status = statusFinished;
  fetchedAt = at;
  goto ended;
overflowed:
  // The instruction is complete: the run stops after it.
  status = statusOverflow;
  fetchedAt = at++;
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
#undef TIVELKA_OPERATION_LABELS
#undef TIVELKA_JUMP
#undef TIVELKA_NEXT
#undef TIVELKA_ENDS_LOOP
#undef TIVELKA_REAL_RESULT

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

}  // namespace tivelka
