/*
 * Pins down what each instruction does to the accumulator, the status and the instruction
 * register, and then how whole programs start, stop and count their steps. Most tests are tables
 * of single steps: a state is built with the instruction in one cell and its operand in another,
 * fetched, executed and compared. Board, bell, keyboard and redraw calls end in a recording hook
 * object, so tests can check them without a real device. The later tests run complete programs and
 * stop them by HLT, the end of memory, the step limit or a hook.
 */
#include "machine/instruction_set.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tivelka {
namespace {

// Records every call the processor makes to the world outside it.
struct RecordingHooks : MachineHooks {
  std::vector<std::pair<BoardOperation, uint16_t>> boardLines;
  int bells = 0;
  std::deque<Key> keys;
  std::vector<uint8_t> redrawnCells;
  // Full copies, not references, so each entry keeps the registers as they were at its fetch while
  // the run goes on.
  std::vector<MachineState> fetches;

  void instructionFetched(const MachineState& state) { fetches.push_back(state); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    boardLines.emplace_back(operation, accumulator);
  }
  void bell() { ++bells; }
  std::optional<Key> readKey() {
    // An empty queue stands for input that was broken off, which the processor must answer with
    // statusInterrupted.
    if (keys.empty()) return std::nullopt;
    Key key = keys.front();
    keys.pop_front();
    return key;
  }
  void memoryWritten(const MachineState& state, uint8_t address) {
    // The cell must already hold the stored word when the hook is called, since a redraw reads it
    // from the state.
    EXPECT_EQ(state.memory[address], state.accumulator);
    redrawnCells.push_back(address);
  }
};

constexpr uint8_t kAt = 0x20;       // where the instruction under test sits
constexpr uint8_t kOperand = 0x40;  // the memory operand of the instruction

// One row is one fetch and execute, starting at kAt. Rows for instructions without a memory
// operand leave the cell at 0.
struct StepCase {
  uint16_t instruction;
  uint16_t accumulator;
  uint16_t cell;  // memory[kOperand]
  uint16_t expectedAccumulator;
  RunStatus expectedStatus;
  uint8_t expectedInstructionRegister;
};

std::string describe(const StepCase& c) {
  char text[64];
  // The width 03 is only a minimum, so a word with high bits such as F456 prints all four digits.
  // The longest text is 35 characters and fits the buffer.
  std::snprintf(text, sizeof text, "instruction %03X, A=%03X, cell=%03X", c.instruction,
                c.accumulator, c.cell);
  return text;
}

// Cells not set here keep the default of 0, and the status keeps its default, which the rows rely
// on being statusRunning.
MachineState stateFor(const StepCase& c) {
  MachineState state;
  state.instructionRegister = kAt;
  state.memory[kAt] = c.instruction;
  state.memory[kOperand] = c.cell;
  state.accumulator = c.accumulator;
  return state;
}

void expectStep(const StepCase& c) {
  MachineState state = stateFor(c);
  RecordingHooks hooks;
  // The order matters: the fetch fills opcode, operand and address register, and the execution
  // works from those.
  fetchInstruction(state, hooks);
  executeInstruction(state, hooks);
  EXPECT_EQ(state.accumulator, c.expectedAccumulator) << describe(c);
  EXPECT_EQ(state.status, c.expectedStatus) << describe(c);
  EXPECT_EQ(state.instructionRegister, c.expectedInstructionRegister) << describe(c);
}

constexpr uint8_t kNext = kAt + 1;
constexpr RunStatus kRun = statusRunning;
constexpr RunStatus kOverflow = statusOverflow;

TEST(InstructionSet, LoadAndBitOperations) {
  // High bits are the point of these rows. AND gives F0FF & 1F0F = 100F over all 16 bits, while
  // NOT flips only the low 12: F005 becomes FFFA.
  const StepCase cases[] = {
      {0x040, 0x123, 0xF456, 0xF456, kRun, kNext},  // LDA keeps bits 12-15
      {0x740, 0xF000, 0x00F, 0xF00F, kRun, kNext},  // OR on 16 bits
      {0x840, 0xF0FF, 0x1F0F, 0x100F, kRun, kNext}, // AND on 16 bits
      {0x900, 0x005, 0, 0xFFA, kRun, kNext},        // NOT
      {0x900, 0xF005, 0, 0xFFFA, kRun, kNext},      // NOT complements the 12 bits only
  };
  for (const StepCase& c : cases) expectStep(c);
}

TEST(InstructionSet, SignAndShiftGroup) {
  // Bit 11 is the sign of a word, but the shifts treat it as an ordinary bit. SAR makes 402 of
  // 805, and SAL makes 100A of it, cut to 00A.
  const StepCase cases[] = {
      {0x300, 0x005, 0, 0x805, kRun, kNext},    // NEG
      {0x300, 0xF005, 0, 0xF805, kRun, kNext},  // NEG keeps bits 12-15
      {0x301, 0x805, 0, 0x005, kRun, kNext},    // ABS
      {0x301, 0xF805, 0, 0x005, kRun, kNext},   // ABS keeps bits 10-0
      {0x310, 0x805, 0, 0x402, kRun, kNext},    // SAR is a bit shift, not arithmetic
      {0x310, 0xFFA, 0, 0x7FD, kRun, kNext},    // SAR after NOT of 005
      {0x310, 0x1001, 0, 0x800, kRun, kNext},   // SAR on 16 bits: bit 12 moves to bit 11
      {0x311, 0x805, 0, 0x00A, kRun, kNext},    // SAL loses bit 11
      {0x311, 0xF805, 0, 0x00A, kRun, kNext},   // SAL keeps 12 bits
      {0x302, 0x805, 0, 0x805, kRun, kNext},    // unknown operands do nothing
      {0x3FF, 0x805, 0, 0x805, kRun, kNext},
  };
  for (const StepCase& c : cases) expectStep(c);
}

TEST(InstructionSet, IntegerArithmetic) {
  // Integers are a sign in bit 11 and a magnitude of up to 2047. So 805 + 003 is -5 + 3 = -2,
  // stored as 802, and 02D * 02D is 45 * 45 = 2025, stored as 7E9. FFF + 801 is -2048, one past
  // the range, and leaves the accumulator alone.
  const StepCase cases[] = {
      {0xA40, 0x7FF, 0x001, 0x7FF, kOverflow, kNext},  // overflow keeps A, still advances
      {0xA40, 0xFFF, 0x801, 0xFFF, kOverflow, kNext},
      {0xA40, 0x805, 0x003, 0x802, kRun, kNext},
      {0xA40, 0x005, 0x805, 0x000, kRun, kNext},       // a zero result is +0
      {0xA40, 0x800, 0x800, 0x000, kRun, kNext},
      {0xA40, 0xF005, 0x2003, 0x008, kRun, kNext},     // bits 12-15 are not read
      {0xB40, 0x100, 0x100, 0x100, kOverflow, kNext},  // 65536 does not wrap
      {0xB40, 0x02D, 0x02D, 0x7E9, kRun, kNext},
      {0xB40, 0x82D, 0x02D, 0xFE9, kRun, kNext},
      {0xB40, 0x82D, 0x82D, 0x7E9, kRun, kNext},
      {0xB40, 0x000, 0x82D, 0x000, kRun, kNext},
      {0xB40, 0x7FF, 0xFFF, 0x7FF, kOverflow, kNext},
  };
  for (const StepCase& c : cases) expectStep(c);
}

TEST(InstructionSet, RealArithmetic) {
  // A real holds its sign in bit 11, a decimal mantissa in bits 10-4, the exponent's sign in bit 3
  // and its size in bits 2-0: C43 is -68e3. Unlike integers, a real overflow does change the
  // accumulator: 99e7 + 99e7 becomes 20e8, and 147 keeps the mantissa 20 with the largest
  // exponent, 7. Division by zero, in contrast, keeps the accumulator and stays on its own cell.
  const StepCase cases[] = {
      // RADD
      {0x240, 0x000, 0x015, 0x015, kRun, kNext},  // 0 + 1e5
      {0x240, 0x000, 0x01B, 0x01B, kRun, kNext},  // 0 + 1e-3
      {0x240, 0x015, 0x80D, 0x015, kRun, kNext},  // 1e5 + a zero mantissa
      {0x240, 0x010, 0x05B, 0x010, kRun, kNext},  // 1e0 + 5e-3: too far apart
      {0x240, 0x05B, 0x010, 0x010, kRun, kNext},  // the same, operands exchanged
      {0x240, 0x010, 0x01A, 0x0A9, kRun, kNext},  // 1e0 + 1e-2 = 101e-2 -> 10e-1
      {0x240, 0x630, 0x010, 0x0A1, kRun, kNext},  // 99 + 1 -> 10e1
      {0x240, 0x850, 0x030, 0x820, kRun, kNext},  // -5 + 3
      {0x240, 0x050, 0x850, 0x000, kRun, kNext},  // 5 + -5
      {0x240, 0x637, 0x637, 0x147, kOverflow, kNext},
      {0x240, 0x7F7, 0x000, 0x0D7, kOverflow, kNext},  // a lone operand is normalised too
      // RMUL
      {0x540, 0x637, 0x637, 0x627, kOverflow, kNext},
      {0x540, 0x029, 0xC43, 0x8E3, kRun, kNext},  // 2e-1 * -68e3 = -136e2 -> -14e3
      {0x540, 0x01F, 0x01F, 0x000, kRun, kNext},  // underflow without an error
      {0x540, 0x80D, 0x030, 0x000, kRun, kNext},
      // 1DIV
      {0x600, 0x040, 0, 0x19A, kRun, kNext},  // 1/4 = 25e-2
      {0x600, 0x030, 0, 0x21A, kRun, kNext},  // 1/3 = 33e-2
      {0x600, 0x070, 0, 0x0EA, kRun, kNext},  // 1/7 = 14e-2
      {0x600, 0x830, 0, 0xA1A, kRun, kNext},  // 1/-3 = -33e-2
      {0x600, 0x010, 0, 0x0A9, kRun, kNext},  // 1/1 = 10e-1
      {0x600, 0x100, 0, 0x3FB, kRun, kNext},  // 1/16 = 62.5e-3: the half rounds up to 63e-3
      {0x600, 0x900, 0, 0xBEB, kRun, kNext},  // 1/-16 = -62.5e-3: up is -62e-3
      {0x600, 0x01F, 0, 0x0A6, kRun, kNext},  // 1/1e-7 = 10e6
      {0x600, 0x017, 0, 0x000, kRun, kNext},  // 1/1e7 underflows
      {0x600, 0x80D, 0, 0x80D, statusDivideByZero, kAt},
      {0x600, 0x000, 0, 0x000, statusDivideByZero, kAt},
  };
  for (const StepCase& c : cases) expectStep(c);
}

TEST(InstructionSet, JumpsAndHalt) {
  // Both jump tests read 800, minus zero, as zero. HLT stays on its own cell whatever its operand,
  // so the register shows where the program ended.
  const StepCase cases[] = {
      {0x440, 0x123, 0, 0x123, kRun, kOperand},  // JMP
      {0xD40, 0x000, 0, 0x000, kRun, kOperand},  // JPNP
      {0xD40, 0x800, 0, 0x800, kRun, kOperand},
      {0xD40, 0x801, 0, 0x801, kRun, kOperand},
      {0xD40, 0x001, 0, 0x001, kRun, kNext},
      {0xD40, 0x8000, 0, 0x8000, kRun, kOperand},  // only the low 12 bits are read
      {0xE40, 0x000, 0, 0x000, kRun, kOperand},  // JZ
      {0xE40, 0x800, 0, 0x800, kRun, kOperand},
      {0xE40, 0x801, 0, 0x801, kRun, kNext},
      {0xE40, 0xF000, 0, 0xF000, kRun, kOperand},
      {0xF00, 0x123, 0, 0x123, statusFinished, kAt},  // HLT
      {0xF40, 0x123, 0, 0x123, statusFinished, kAt},
  };
  for (const StepCase& c : cases) expectStep(c);
}

TEST(InstructionSet, FetchDecodesTheLowTwelveBitsAndLoadsTheAddressRegister) {
  MachineState state;
  state.instructionRegister = 0x10;
  state.memory[0x10] = 0xF4FF;  // JMP FF with stray high bits
  state.memory[0xFF] = 0xA5A5;
  RecordingHooks hooks;
  fetchInstruction(state, hooks);
  EXPECT_EQ(state.opcode, 0x4);
  EXPECT_EQ(state.operand, 0xFF);
  EXPECT_EQ(state.addressRegister, 0xA5A5);  // also for an instruction without a memory operand
  ASSERT_EQ(hooks.fetches.size(), 1u);
  // The hook sees the address register already loaded, so it must be called after the operand cell
  // is read.
  EXPECT_EQ(hooks.fetches[0].addressRegister, 0xA5A5);
  executeInstruction(state, hooks);
  EXPECT_EQ(state.instructionRegister, 0xFF);
}

TEST(InstructionSet, StoreWritesAllSixteenBitsAndAsksForARedrawOnlyWhenShown) {
  for (bool shown : {false, true}) {
    // The expected fields of the row are not used here; only instruction, accumulator and cell go
    // into the state.
    MachineState state = stateFor({0x140, 0xF123, 0x456, 0, kRun, 0});
    state.showMemoryWrites = shown;
    RecordingHooks hooks;
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    EXPECT_EQ(state.memory[kOperand], 0xF123);
    EXPECT_EQ(state.instructionRegister, kNext);
    EXPECT_EQ(hooks.redrawnCells, shown ? std::vector<uint8_t>{kOperand} : std::vector<uint8_t>{});
  }
}

TEST(InstructionSet, OutputGroupCallsTheBoardAndTheBell) {
  MachineState state;
  state.accumulator = 0xF805;
  // Five board operations and the bell, mixed with CFF, C06 and C11, which must do nothing but
  // advance. HLT sits in cell 9, where the register has to stop.
  const uint16_t program[] = {0xC00, 0xC01, 0xC02, 0xC03, 0xC10, 0xC04, 0xCFF, 0xC06, 0xC11, 0xF00};
  for (size_t i = 0; i < std::size(program); ++i) state.memory[i] = program[i];
  RecordingHooks hooks;
  runSteps(state, hooks, 100);
  using Line = std::pair<BoardOperation, uint16_t>;
  // The board is given all 16 bits of the accumulator, not just the low 12.
  EXPECT_EQ(hooks.boardLines, (std::vector<Line>{{boardInteger, 0xF805},
                                                 {boardReal, 0xF805},
                                                 {boardHex, 0xF805},
                                                 {boardClear, 0xF805},
                                                 {boardBinary, 0xF805}}));
  EXPECT_EQ(hooks.bells, 1);
  EXPECT_EQ(state.accumulator, 0xF805);
  EXPECT_EQ(state.status, statusFinished);
  EXPECT_EQ(state.instructionRegister, 9);
  // HLT is fetched like the rest, so ten words make ten fetches.
  EXPECT_EQ(hooks.fetches.size(), std::size(program));
}

TEST(InstructionSet, InputTakesTheCharacterOrElseTheScanCode) {
  struct Case {
    Key key;
    uint16_t accumulator;
  } cases[] = {{{27, scan::kEsc}, 0x01B}, {{0, scan::kUp}, 0x048}, {{0xE0, 0x00}, 0x0E0},
               {{'A', 0x1E}, 0x041}};
  // The accumulator starts as F123 to show that all 16 bits are replaced. The key E0 must arrive
  // as 0E0, so the character is widened without a sign.
  for (const Case& c : cases) {
    MachineState state = stateFor({0xC05, 0xF123, 0, 0, kRun, 0});
    RecordingHooks hooks;
    hooks.keys.push_back(c.key);
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    EXPECT_EQ(state.accumulator, c.accumulator);
    EXPECT_EQ(state.status, statusRunning);
    EXPECT_EQ(state.instructionRegister, kNext);
  }
}

TEST(InstructionSet, InputWithoutAKeyInterruptsBeforeCompleting) {
  MachineState state = stateFor({0xC05, 0x123, 0, 0, kRun, 0});
  RecordingHooks hooks;
  fetchInstruction(state, hooks);
  executeInstruction(state, hooks);
  EXPECT_EQ(state.status, statusInterrupted);
  EXPECT_EQ(state.accumulator, 0x123);
  // The register still points at the input instruction, which therefore does not count as carried
  // out.
  EXPECT_EQ(state.instructionRegister, kAt);
}

TEST(InstructionSet, LeavingCellTwoHundredFiftyFiveFinishesTheRun) {
  struct Case {
    uint16_t instruction;
    RunStatus status;
    uint8_t instructionRegister;
  } cases[] = {{0x040, statusFinished, 0xFF},
               {0xCFF, statusFinished, 0xFF},
               {0xA40, statusOverflow, 0xFF},  // an overflow is not hidden by the end of memory
               {0x410, statusRunning, 0x10}};
  for (const Case& c : cases) {
    // The register must not wrap from FF to 00: an instruction that would go on to the next cell
    // ends the run and leaves the register at FF. A jump leaves the cell normally.
    MachineState state;
    state.instructionRegister = 0xFF;
    state.memory[0xFF] = c.instruction;
    state.memory[0x40] = 0x7FF;
    state.accumulator = 0x7FF;
    RecordingHooks hooks;
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    EXPECT_EQ(state.instructionRegister, c.instructionRegister) << std::hex << c.instruction;
    EXPECT_EQ(state.status, c.status) << std::hex << c.instruction;
  }
}

TEST(Run, EmptyMemoryRunsTwoHundredFiftySixLoadsAndFinishes) {
  MachineState state;
  state.accumulator = 0x123;
  MachineHooks hooks;
  // A zero word is LDA 00, so each step loads the 0 of cell 0, and the step from cell FF ends the
  // run as the 256th.
  EXPECT_EQ(runProgramToEnd(state, hooks, 1000), 256u);
  EXPECT_EQ(state.status, statusFinished);
  EXPECT_EQ(state.instructionRegister, 0xFF);
  EXPECT_EQ(state.accumulator, 0x000);
}

TEST(Run, StartsAtTheEntryPointAndKeepsRegistersAndMemory) {
  MachineState state;
  state.memory[0x00] = 0xF30;  // entry point 30 (the high bits of the cell are ignored)
  state.memory[0x30] = 0xA40;  // ADD 40
  state.memory[0x31] = 0x100;  // STA 00: the next run starts at 05
  state.memory[0x32] = 0xF00;  // HLT
  state.memory[0x40] = 0x002;
  state.memory[0x05] = 0xF00;
  state.accumulator = 0x003;
  // A status left from an earlier run must not keep the new one from starting.
  state.status = statusOverflow;
  MachineHooks hooks;
  // The steps are ADD, STA and HLT; the halting instruction counts. ADD yields 3 + 2 = 5, which
  // STA makes the next entry point.
  EXPECT_EQ(runProgramToEnd(state, hooks, 1000), 3u);
  EXPECT_EQ(state.status, statusFinished);
  EXPECT_EQ(state.accumulator, 0x005);
  EXPECT_EQ(state.memory[0], 0x005);
  EXPECT_EQ(state.instructionRegister, 0x32);
  EXPECT_EQ(runProgramToEnd(state, hooks, 1000), 1u);
  EXPECT_EQ(state.instructionRegister, 0x05);
}

TEST(Run, StepLimitInterruptsAfterExactlyThatManyInstructions) {
  MachineState state;
  // The same word serves as entry point, because its low byte is 00, and as the endless jump.
  state.memory[0x00] = 0x400;  // JMP 00 for ever
  RecordingHooks hooks;
  EXPECT_EQ(runProgramToEnd(state, hooks, 7), 7u);
  EXPECT_EQ(state.status, statusInterrupted);
  EXPECT_EQ(hooks.fetches.size(), 7u);
}

// Stops the loop when the instruction register reaches a cell, seen before each fetch.
struct StoppingHooks : RecordingHooks {
  uint8_t stopAt = 0;
  bool stopBeforeFetch(const MachineState& state) { return state.instructionRegister == stopAt; }
};

TEST(Run, HooksStopTheLoopBeforeTheFetchWithTheStatusStillRunning) {
  MachineState state;
  state.memory[0x00] = 0x010;
  state.memory[0x10] = 0x020;  // LDA 20
  state.memory[0x11] = 0x412;  // JMP 12
  state.memory[0x12] = 0xF00;  // HLT
  state.memory[0x20] = 0x007;
  // Stopping at 10 comes before any step, stopping at 12 after LDA and JMP. Cell 13 is never
  // reached, so the third run goes through HLT.
  struct Case {
    uint8_t stopAt;
    uint64_t steps;
    RunStatus status;
  } cases[] = {{0x10, 0, statusRunning}, {0x12, 2, statusRunning}, {0x13, 3, statusFinished}};
  for (const Case& c : cases) {
    MachineState run = state;
    StoppingHooks hooks;
    hooks.stopAt = c.stopAt;
    // Puts the register on entry 10 first; runSteps goes on from wherever the register stands.
    startRun(run);
    EXPECT_EQ(runSteps(run, hooks, 1000), c.steps);
    EXPECT_EQ(hooks.fetches.size(), c.steps);
    EXPECT_EQ(run.status, c.status);
    // The finished run rests on the HLT in cell 12, not on its stop cell, so the register is
    // compared only for runs the hook stopped.
    if (c.status == statusRunning) {
      EXPECT_EQ(run.instructionRegister, c.stopAt);
    }
  }
}

}  // namespace
}  // namespace tivelka
