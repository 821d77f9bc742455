// Arbitrary bytes as a memory image, run for a bounded number of steps with arbitrary
// keys for IN, and listed by the disassembler. Nothing may crash; the machine's state
// keeps its ranges at every step; a run step by step ends as one run does, and so
// does the decoded run (ended and resumed by its hooks, with cells to stop before)
// however the program changes its own code; both end as the plain reference
// interpreter does, which shares no code of theirs; and the listing translates back to the
// image except where the listing cannot tell.
//
// Input: a flags byte (its high four bits: the decoded run's hooks end it after every
// so many calls, 0 never), the accumulator (2 bytes, little-endian), the 256 cells
// (512 bytes, little-endian, zeros where the input ends early), then the keys for IN
// as character and scan code pairs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../support/listing_round_trip.h"
#include "../support/reference_machine.h"
#include "machine/decoded_run.h"
#include "machine/instruction_set.h"
#include "translate/assembler.h"
#include "translate/disassembler.h"

namespace {

using namespace tivelka;

constexpr uint64_t kStepLimit = 2000;
constexpr uint8_t kTwelveBitImage = 1;  // flag: bits 12-15 of the cells cleared
constexpr uint8_t kShowWrites = 2;      // flag: the machine shows memory writes
constexpr uint8_t kStopCells = 4;       // flag: stop before the cells with bit 13 set
constexpr uint8_t kInputOutside = 8;    // flag: the decoded loop leaves IN to its caller

void require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Input {
  uint8_t flags = 0;
  MachineState state;
  std::deque<Key> keys;
};

Input readInput(const uint8_t* data, size_t size) {
  Input input;
  size_t at = 0;
  auto nextByte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto nextWord = [&]() -> uint16_t {
    uint8_t low = nextByte();
    return static_cast<uint16_t>(low | nextByte() << 8);
  };
  input.flags = nextByte();
  input.state.accumulator = nextWord();
  for (uint16_t& cell : input.state.memory) cell = nextWord();
  if (input.flags & kTwelveBitImage) {
    input.state.accumulator &= kWordMask;
    for (uint16_t& cell : input.state.memory) cell &= kWordMask;
  }
  input.state.showMemoryWrites = input.flags & kShowWrites;
  while (at + 1 < size) {
    uint8_t character = nextByte();
    input.keys.push_back(Key{character, nextByte()});
  }
  return input;
}

// Gives the input's keys to IN, checks what the processor shows its hooks.
struct CheckingHooks : DecodedRunHooks {
  std::deque<Key> keys;
  uint64_t fetches = 0;
  std::vector<std::pair<int, uint16_t>> outputs;  // board operations with the accumulator; -1 the bell

  void instructionFetched(const MachineState& state) {
    ++fetches;
    require(state.opcode <= 0xF);
    require(state.opcode == ((state.memory[state.instructionRegister] >> 8) & 0xF));
    require(state.operand == (state.memory[state.instructionRegister] & 0xFF));
    require(state.addressRegister == state.memory[state.operand]);
  }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    require(operation == boardInteger || operation == boardReal || operation == boardHex ||
            operation == boardClear || operation == boardBinary);
    outputs.emplace_back(operation, accumulator);
  }
  void bell() { outputs.emplace_back(-1, 0); }
  std::optional<Key> readKey() {
    if (keys.empty()) return std::nullopt;
    Key key = keys.front();
    keys.pop_front();
    return key;
  }
  void memoryWritten(const MachineState& state, uint8_t address) {
    require(state.showMemoryWrites);
    require(state.memory[address] == state.accumulator);
  }
};

bool fitsTwelveBits(const MachineState& state) {
  if (state.accumulator > kWordMask || state.addressRegister > kWordMask) return false;
  for (uint16_t cell : state.memory)
    if (cell > kWordMask) return false;
  return true;
}

// What one executed instruction may leave behind.
void checkStep(const MachineState& before, const MachineState& after) {
  require(after.status <= statusInterrupted);
  uint16_t word = before.memory[before.instructionRegister] & kWordMask;
  const InstructionInfo* instruction = decodeInstruction(word);
  std::string_view mnemonic = instruction ? instruction->mnemonic : std::string_view();
  bool changedAccumulator = after.accumulator != before.accumulator;
  if (mnemonic == "ADD" || mnemonic == "MULT") {
    // An integer result is never minus zero; an overflow keeps the accumulator.
    if (after.status == statusOverflow) require(!changedAccumulator);
    else require(after.accumulator <= kWordMask && after.accumulator != kSignBit);
  }
  if (mnemonic == "RADD" || mnemonic == "RMUL" || mnemonic == "1DIV") {
    if (after.status == statusDivideByZero) {
      require(mnemonic == "1DIV" && !changedAccumulator);
      require(after.instructionRegister == before.instructionRegister);
    } else {
      // Real results keep two decimal digits, and zero is always 000h.
      RealParts result = decodeReal(after.accumulator);
      require(after.accumulator <= kWordMask);
      require(result.mantissa >= -kResultMantissaLimit && result.mantissa <= kResultMantissaLimit);
      require(result.mantissa != 0 || after.accumulator == 0);
    }
  }
  if (mnemonic == "IN" && after.status == statusRunning) require(after.accumulator <= 0xFF);
  if (after.status == statusRunning && mnemonic != "JMP" && mnemonic != "JPNP" && mnemonic != "JZ")
    require(after.instructionRegister == before.instructionRegister + 1);
  // Only the stored cell may change.
  for (int address = 0; address < kMemoryCells; ++address)
    if (after.memory[address] != before.memory[address])
      require(mnemonic == "STA" && address == before.operand);
}

void requireSameMachine(const MachineState& a, const MachineState& b) {
  require(a.memory == b.memory && a.accumulator == b.accumulator &&
          a.addressRegister == b.addressRegister &&
          a.instructionRegister == b.instructionRegister && a.opcode == b.opcode &&
          a.operand == b.operand && a.status == b.status && a.sourceOffset == b.sourceOffset);
}

// The run step by step, checking each step, against one call of the run loop.
void checkRun(const Input& input) {
  MachineState stepped = input.state;
  startRun(stepped);
  MachineState whole = stepped;
  bool twelveBits = fitsTwelveBits(stepped);

  CheckingHooks stepHooks;
  stepHooks.keys = input.keys;
  uint64_t steps = 0;
  while (stepped.status == statusRunning && steps < kStepLimit) {
    fetchInstruction(stepped, stepHooks);
    MachineState before = stepped;
    executeInstruction(stepped, stepHooks);
    ++steps;
    checkStep(before, stepped);
    if (twelveBits) require(fitsTwelveBits(stepped));
  }

  CheckingHooks wholeHooks;
  wholeHooks.keys = input.keys;
  require(runSteps(whole, wholeHooks, kStepLimit) == steps);
  require(wholeHooks.fetches == steps && stepHooks.fetches == steps);
  requireSameMachine(whole, stepped);
  require(wholeHooks.keys.size() == stepHooks.keys.size());
}

// What the reference interpreter's program meets: the hooks a loop meets, through the
// reference's own names.
struct ReferenceWorld {
  CheckingHooks& hooks;
  static constexpr bool kLimited = true;
  void board(BoardOperation operation, uint16_t accumulator) { hooks.boardOutput(operation, accumulator); }
  void bell() { hooks.bell(); }
  std::optional<Key> key() { return hooks.readKey(); }
};

// The step-by-step loop against the reference interpreter: the same end, registers,
// memory, outputs and keys taken.
void checkAgainstReference(const Input& input) {
  MachineState stepped = input.state;
  startRun(stepped);
  CheckingHooks hooks;
  hooks.keys = input.keys;
  const uint64_t steps = runSteps(stepped, hooks, kStepLimit);

  MemoryCells memory = input.state.memory;
  CheckingHooks referenceHooks;
  referenceHooks.keys = input.keys;
  ReferenceWorld world{referenceHooks};
  const test::ReferenceEnd end = test::referenceRun(memory, input.state.accumulator, world, kStepLimit);
  require(end.steps == steps && end.status == stepped.status);
  require(end.accumulator == stepped.accumulator && end.instructionRegister == stepped.instructionRegister);
  require(memory == stepped.memory);
  require(referenceHooks.outputs == hooks.outputs && referenceHooks.keys.size() == hooks.keys.size());
}

// The step-by-step loop, stopping before the marked cells.
struct StoppingHooks : CheckingHooks {
  std::array<bool, kMemoryCells> stops{};
  bool stopBeforeFetch(const MachineState& state) { return stops[state.instructionRegister]; }
};

// Ends the decoded loop after every `endEvery` calls of its hooks.
struct EndingHooks : CheckingHooks {
  unsigned endEvery = 0;
  unsigned calls = 0;
  bool endLoopNow() { return endEvery != 0 && ++calls % endEvery == 0; }
};

// Leaves IN to the caller, which runs it step by step.
struct InputOutsideHooks : EndingHooks {
  static constexpr bool kInputInLoop = false;
};

// The decoded run, resumed whenever its hooks end it (and with IN run step by step
// where the hooks keep it out), against the step-by-step loop.
template <class Hooks>
void checkDecodedRun(const Input& input) {
  MachineState stepped = input.state;
  startRun(stepped);
  MachineState decoded = stepped;

  StoppingHooks stepHooks;
  stepHooks.keys = input.keys;
  if (input.flags & kStopCells)
    for (int cell = 0; cell < kMemoryCells; ++cell)
      stepHooks.stops[cell] = (input.state.memory[cell] & 0x2000) != 0;
  const uint64_t steps = runSteps(stepped, stepHooks, kStepLimit);

  Hooks decodedHooks;
  decodedHooks.keys = input.keys;
  decodedHooks.endEvery = input.flags >> 4;
  DecodedProgram program(decoded.memory, &stepHooks.stops);
  uint64_t ran = 0;
  for (;;) {
    const uint64_t more = runDecoded(decoded, program, decodedHooks, kStepLimit - ran);
    ran += more;
    if (decoded.status != statusRunning || ran == kStepLimit) break;
    const bool atInput = (decoded.memory[decoded.instructionRegister] & kWordMask) ==
                         instructionNamed("IN").word;
    if (!Hooks::kInputInLoop && atInput && !stepHooks.stops[decoded.instructionRegister]) {
      fetchInstruction(decoded, decodedHooks);
      executeInstruction(decoded, decodedHooks);
      ++ran;
      continue;
    }
    if (more == 0) break;
  }
  require(ran == steps);
  requireSameMachine(decoded, stepped);
  require(decodedHooks.keys.size() == stepHooks.keys.size());
  require(program == DecodedProgram(decoded.memory, &stepHooks.stops));
}

// The listing of an image translates back to it as far as the listing can tell;
// a listing with a ??? fails there.
void checkRoundTrip(const MemoryCells& memory) {
  std::string listing = disassembleMemory(memory);
  AssemblyResult result = assembleSource(listing);
  if (std::optional<MemoryCells> expected = test::imageAfterRoundTrip(memory)) {
    require(result.succeeded());
    require(result.memory == *expected);
  } else {
    require(result.error == asmInvalidCharacter);
    require(result.errorPosition < listing.size() && listing[result.errorPosition] == '?');
  }
}

// The same image with every instruction cell that has no source form replaced by
// HLT, so that the translation back is tried on every input.
MemoryCells withSourceForms(MemoryCells memory) {
  for (unsigned address = 1; address < kMemoryCells; ++address)
    if (!test::isDataCell(memory, address) && !test::hasSourceForm(memory[address]))
      memory[address] = instructionNamed("HLT").word;
  return memory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input = readInput(data, size);
  checkRun(input);
  checkAgainstReference(input);
  if (input.flags & kInputOutside)
    checkDecodedRun<InputOutsideHooks>(input);
  else
    checkDecodedRun<EndingHooks>(input);
  checkRoundTrip(input.state.memory);
  checkRoundTrip(withSourceForms(input.state.memory));
  return 0;
}
