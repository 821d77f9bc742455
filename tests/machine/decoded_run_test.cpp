/*
 * Runs small programs of machine words twice from one start state, first with the step-by-step
 * loop and then with the decoded run, and expects the same end. Both runs record their hook calls
 * as strings, so the order, arguments and number of calls are compared along with memory,
 * registers, status and step count. Marked stop cells reach the first run through a hook and the
 * second through the decoded program. Two sweeps over all 65536 words check the decoding and the
 * jump conditions on which such agreement rests.
 */
#include "machine/decoded_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tivelka {
namespace {

// Every call of the hooks, with the state they were shown.
struct RecordingHooks : DecodedRunHooks {
  std::vector<std::string> calls;
  std::deque<Key> keys;

  // The operation is written as its number, so a wrong operation or a wrong accumulator each
  // changes the string.
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    calls.push_back("board " + std::to_string(operation) + " " + std::to_string(accumulator));
  }
  void bell() { calls.push_back("bell"); }
  std::optional<Key> readKey() {
    // Recorded before the queue is looked at, so a read that finds no key leaves a trace too. The
    // cases supply a single key, so a second read gets nullopt.
    calls.push_back("key");
    if (keys.empty()) return std::nullopt;
    Key key = keys.front();
    keys.pop_front();
    return key;
  }
  // Reads the cell back from the state and adds the instruction register, so the two loops must
  // agree on how far the state had advanced when the hook was called.
  void memoryWritten(const MachineState& state, uint8_t address) {
    calls.push_back("stored " + std::to_string(address) + " " +
                    std::to_string(state.memory[address]) + " at " +
                    std::to_string(state.instructionRegister));
  }
};

// The step-by-step loop with the same stops.
struct StoppingHooks : RecordingHooks {
  std::array<bool, kMemoryCells> stops{};
  // The instruction register still holds the address about to be fetched, so a mark stops the run
  // before its cell has any effect.
  bool stopBeforeFetch(const MachineState& state) { return stops[state.instructionRegister]; }
};

TEST(DecodedRun, EveryWordDecodesToTheOperationOfItsInstruction) {
  // The counter is wider than a word: a uint16_t would wrap from 0xFFFF to 0 and the loop would
  // never end.
  for (unsigned word = 0; word < 0x10000; ++word) {
    const InstructionInfo* info = decodeInstruction(static_cast<uint16_t>(word));
    const uint8_t operation = operationOfWord(static_cast<uint16_t>(word));
    if (info == nullptr)
      EXPECT_EQ(operation, decodedNothing) << std::hex << word;
    else
      EXPECT_EQ(operation, instructionPosition(info->mnemonic)) << std::hex << word;
  }
}

TEST(DecodedRun, TheJumpConditionsAgreeWithTheWordFormat) {
  for (unsigned word = 0; word < 0x10000; ++word) {
    const auto held = static_cast<uint16_t>(word);
    // ASSERT, not EXPECT: a wrong condition could fail for thousands of words, and the first one
    // is enough.
    ASSERT_EQ(notPositive(held), decodeInteger(held) <= 0) << std::hex << word;
    ASSERT_EQ(integerZero(held), decodeInteger(held) == 0) << std::hex << word;
  }
}

struct Case {
  const char* name;
  std::vector<std::pair<int, uint16_t>> cells;  // cell 0 is the entry
  uint64_t stepLimit;
  std::vector<int> stops;
  bool showWrites;
};

TEST(DecodedRun, EndsAsTheStepByStepLoopDoes) {
  // The limits are chosen to fall at awkward places. In the jump back, a round is three
  // instructions, so a limit of 7 ends the run after two rounds and the first instruction of the
  // third.
  const Case cases[] = {
      {"a store over the instruction itself", {{0, 0x10}, {0x10, 0x040}, {0x11, 0x111}, {0x12, 0x410}, {0x40, 0xC00}}, 100, {}, true},
      {"a store that turns the next cell into HLT", {{0, 0x10}, {0x10, 0x040}, {0x11, 0x112}, {0x12, 0xC00}, {0x40, 0xF00}}, 100, {}, false},
      {"a jump back stopped by the limit", {{0, 0x10}, {0x10, 0x040}, {0x11, 0xA41}, {0x12, 0x410}, {0x41, 1}}, 7, {}, false},
      {"the limit right after a store", {{0, 0x10}, {0x10, 0x140}, {0x11, 0x410}}, 3, {}, true},
      {"a marked entry stops before anything", {{0, 0x10}, {0x10, 0xC04}}, 100, {0x10}, false},
      {"a mark reached by a jump", {{0, 0x10}, {0x10, 0x420}, {0x20, 0xC04}, {0x21, 0xF00}}, 100, {0x20}, false},
      {"a store keeps the mark of its cell", {{0, 0x10}, {0x10, 0x040}, {0x11, 0x120}, {0x12, 0x420}, {0x40, 0xC04}}, 100, {0x20}, false},
      {"a store into cell 255 from cell 255", {{0, 0xFE}, {0xFE, 0x040}, {0xFF, 0x1FF}, {0x40, 0xC00}}, 100, {}, true},
      {"an overflow in cell 255", {{0, 0xFE}, {0xFE, 0x040}, {0xFF, 0xA40}, {0x40, 0x7FF}}, 100, {}, false},
      {"division by zero and its registers", {{0, 0x10}, {0x10, 0x600}}, 100, {}, false},
      {"output, bell and input", {{0, 0x10}, {0x10, 0xC05}, {0x11, 0xC00}, {0x12, 0xC04}, {0x13, 0xC10}, {0x14, 0xC05}, {0x15, 0xC02}}, 100, {}, false},
      {"the sign and shift group", {{0, 0x10}, {0x10, 0x040}, {0x11, 0x300}, {0x12, 0x301}, {0x13, 0x310}, {0x14, 0x311}, {0x15, 0x3FF}, {0x16, 0x900}, {0x17, 0x741}, {0x18, 0x842}, {0x40, 0x5A5}, {0x41, 0x00F}, {0x42, 0x0FF}}, 100, {}, false},
      {"reals", {{0, 0x10}, {0x10, 0x040}, {0x11, 0x241}, {0x12, 0x541}, {0x13, 0x600}, {0x14, 0xB42}, {0x15, 0xE20}, {0x40, 0x123}, {0x41, 0x452}, {0x42, 0x003}}, 100, {}, false},
  };
  for (const Case& c : cases) {
    MachineState start;
    for (auto [cell, word] : c.cells) start.memory[cell] = word;
    start.showMemoryWrites = c.showWrites;
    // Comes after the cells are filled, because the entry is taken from cell 0.
    startRun(start);
    StoppingHooks stepHooks;
    for (int cell : c.stops) stepHooks.stops[cell] = true;
    stepHooks.keys = {Key{'a', 0x1E}};
    MachineState stepped = start;
    const uint64_t steps = runSteps(stepped, stepHooks, c.stepLimit);

    RecordingHooks decodedHooks;
    decodedHooks.keys = stepHooks.keys = {Key{'a', 0x1E}};
    MachineState decoded = start;
    // Built from this run's own memory, with the same marks the first run met through its hook.
    DecodedProgram program(decoded.memory, &stepHooks.stops);
    EXPECT_EQ(runDecoded(decoded, program, decodedHooks, c.stepLimit), steps) << c.name;
    EXPECT_EQ(decoded.memory, stepped.memory) << c.name;
    EXPECT_EQ(decoded.accumulator, stepped.accumulator) << c.name;
    EXPECT_EQ(decoded.addressRegister, stepped.addressRegister) << c.name;
    EXPECT_EQ(decoded.instructionRegister, stepped.instructionRegister) << c.name;
    EXPECT_EQ(decoded.opcode, stepped.opcode) << c.name;
    EXPECT_EQ(decoded.operand, stepped.operand) << c.name;
    EXPECT_EQ(decoded.status, stepped.status) << c.name;
    EXPECT_EQ(decodedHooks.calls, stepHooks.calls) << c.name;
    // Stores must keep the decoded program in step with memory: after the run it has to equal one
    // decoded afresh from the final cells, marks included.
    EXPECT_TRUE(program == DecodedProgram(decoded.memory, &stepHooks.stops)) << c.name;
  }
}

}  // namespace
}  // namespace tivelka
