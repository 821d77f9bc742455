// Breakpoints, running on to them, running to the cursor and stepping back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "screens/machine/run_control.h"
#include "screens/machine/run_rig.h"
#include "screens/machine/step_history.h"

namespace tivelka {
namespace {

using test::boardLine;
using test::rowAttrs;
using test::rowText;
using test::RunRig;

// One-word instructions: their whole word is the opcode, so the instruction column shows them as
// C00, C03, C05 and F00.
constexpr uint16_t kIprt = 0xC00, kClt = 0xC03, kIn = 0xC05, kHlt = 0xF00;

std::string accumulatorShown(const ScreenCells& shown) { return rowText(shown, 20, 12, 3); }
std::string instructionShown(const ScreenCells& shown) { return rowText(shown, 20, 31, 3); }
// Cell a's entry on page 0 of the code editor: address, blank, value.
std::string entryAttrs(const ScreenCells& shown, int a) {
  // Sixteen cells go down a column and each column is eight characters wide. Cell 50h has a % 16 =
  // 0 and a / 16 = 5, so its entry starts at row 2, column 8 * 5 + 2 = 42.
  return rowAttrs(shown, 2 + a % 16, 8 * (a / 16) + 2, 6);
}

// From 10h: LDA 40h; IPRT; ADD 41h; JMP 11h, with 5 and 1 in cells 40h and 41h: an
// endless loop printing 5, 6, 7..., with a breakpoint on the line of cell
// `breakpoint`, which both views show; the code editor shows it.
void loadEndlessLoop(RunRig& rig, int breakpoint) {
  rig.load({0x040, kIprt, 0xA41, 0x411}, {{0x40, 5}, {0x41, 1}});
  // Cells 10h to 13h get source offsets 1, 11, 21 and 31. The breakpoint at 11h therefore shows up
  // in the editor's log as "goTo 11", in decimal.
  for (int cell = 0x10; cell <= 0x13; ++cell) rig.machine.sourceOffset[cell] = uint16_t(1 + 10 * (cell - 0x10));
  // Marked before the drawing below, because a test reads the marked colors off the code view
  // before any run starts.
  rig.editor.markedCells = {uint8_t(breakpoint)};
  rig.drawCodeView();
}

// Where two screens first differ, for the failure message.
std::string firstDifference(const ScreenCells& a, const ScreenCells& b) {
  for (int cell = 0; cell < kScreenCells; ++cell)
    if (a[cell] != b[cell])
      return "column " + std::to_string(cell % kScreenColumns) + ", row " +
             std::to_string(cell / kScreenColumns);
  // Stands for equal screens, and is the value the macro below compares against.
  return "none";
}
// A macro, not a function, so that a failure is reported at the test's own line and the caller can
// still stream a message onto it.
#define EXPECT_SAME_SCREEN(a, b) EXPECT_EQ(firstDifference(a, b), "none")

// Compares whole log entries, so "goTo 1" is not counted as "goTo 11".
int goTosTo(const test::FakeEditor& editor, const std::string& offset) {
  return int(std::count(editor.log.begin(), editor.log.end(), "goTo " + offset));
}

TEST(Breakpoints, ARunInTextViewStopsStepsRunsOnToTheNextAndEndsWithEsc) {
  RunRig rig;
  loadEndlessLoop(rig, 0x11);
  // Key 0 steps over IPRT, key 1 runs through ADD and JMP round to 11h again, and key 2 ends the
  // stepping there.
  rig.backend.keysApart({keys::kEnter, keys::kCtrlF9, keys::kEsc});
  runProgram(rig.context, textView);

  // Frame n is the screen as it stood when key n was asked for, so it shows the effect of the keys
  // before n.
  const ScreenCells& atBreakpoint = rig.frameAtRead(0).screen;
  EXPECT_EQ(instructionShown(atBreakpoint), "C00") << "stopped before IPRT, after its fetch";
  EXPECT_EQ(accumulatorShown(atBreakpoint), "005");
  EXPECT_EQ(boardLine(atBreakpoint, 20), std::string(12, ' ')) << "not executed yet";
  const ScreenCells& stepped = rig.frameAtRead(1).screen;
  EXPECT_EQ(instructionShown(stepped), "A41");
  EXPECT_EQ(boardLine(stepped, 20), "  5         ");
  const ScreenCells& again = rig.frameAtRead(2).screen;
  EXPECT_EQ(instructionShown(again), "C00") << "Ctrl-F9 ran on to the breakpoint";
  EXPECT_EQ(accumulatorShown(again), "006") << "the same run: the registers went on";
  EXPECT_EQ(boardLine(again, 20), "  5         ") << "nothing printed since";
  EXPECT_EQ(goTosTo(rig.editor, "11"), 2) << "the breakpoint's line was highlighted twice";
  EXPECT_EQ(rig.machine.status, statusRunning) << "Esc ends stepping without a message";
  EXPECT_EQ(test::shortMessage(rig.screen()), std::string(19, ' '));
  // Zero means that whatever the run saved on the window stack was released again, also on leaving
  // by Esc.
  EXPECT_EQ(rig.app.windowStack.usedBytes(), 0);
}

TEST(Breakpoints, InCodeViewTheMarkedAddressHasItsColorAndARunGoesOnFromTheBreakpoint) {
  RunRig rig;
  loadEndlessLoop(rig, 0x11);
  // Two address characters, a blank, three value characters. The mark colors just the address; the
  // unmarked neighbor below differs in nothing else.
  EXPECT_EQ(entryAttrs(rig.screen(), 0x11), "5Fx2 87x1 8Fx3");
  EXPECT_EQ(entryAttrs(rig.screen(), 0x12), "8Ex2 87x1 8Fx3");
  rig.backend.keysApart({keys::kCtrlF9, keys::kEsc});
  runProgram(rig.context, codeView);

  const ScreenCells& atBreakpoint = rig.frameAtRead(0).screen;
  EXPECT_EQ(rowText(atBreakpoint, 3, 10, 6), "11 C00");
  EXPECT_EQ(entryAttrs(atBreakpoint, 0x11), "70x6") << "the execution highlight wins";
  const ScreenCells& again = rig.frameAtRead(1).screen;
  // The run must get past the cell it is stopped at without testing its breakpoint again, or
  // Ctrl-F9 would never leave it. The 5 on the board proves that IPRT ran; the stop after it comes
  // from JMP 11h.
  EXPECT_EQ(boardLine(again, 20), "  5         ") << "going on executes the marked IPRT first";
  EXPECT_EQ(accumulatorShown(again), "006");
  EXPECT_EQ(entryAttrs(again, 0x11), "70x6");
  EXPECT_EQ(entryAttrs(rig.screen(), 0x11), "5Fx2 87x1 8Fx3") << "after Esc, the mark again";
  EXPECT_EQ(rig.app.windowStack.usedBytes(), 0);
}

TEST(Breakpoints, AMarkedEntryCellStopsBeforeTheFirstInstruction) {
  RunRig rig;
  loadEndlessLoop(rig, 0x10);
  rig.backend.keysApart({keys::kEsc});
  runProgram(rig.context, codeView);
  EXPECT_EQ(instructionShown(rig.frameAtRead(0).screen), "040");
  // LDA is fetched and shown as 040 but not carried out: the accumulator would hold 5 otherwise.
  EXPECT_EQ(rig.machine.accumulator, 0);
  EXPECT_EQ(rig.machine.instructionRegister, 0x10);
}

// From 10h: LDA 40h; IPRT; ADD 41h; IPRT; HLT.
void loadTwoPrints(RunRig& rig) { rig.load({0x040, kIprt, 0xA41, kIprt, kHlt}, {{0x40, 5}, {0x41, 1}}); }

TEST(RunToCursor, StopsBeforeTheCursorsCellInEachViewAndStepsFromThere) {
  for (RunView view : {textView, codeView}) {
    SCOPED_TRACE(view == textView ? "text view" : "code view");
    RunRig rig;
    loadTwoPrints(rig);
    // Each offset equals its cell number, so the cursor's cell 13h is logged as decimal 19.
    for (int cell = 0x10; cell <= 0x14; ++cell) rig.machine.sourceOffset[cell] = uint16_t(cell);
    // The first Enter carries out the second IPRT, the next one HLT, and F1 answers the box shown
    // at the end.
    rig.backend.keysApart({keys::kEnter, keys::kEnter, keys::kF1});
    runToCell(rig.context, view, 0x13);
    const ScreenCells& atCursor = rig.frameAtRead(0).screen;
    EXPECT_EQ(instructionShown(atCursor), "C00");
    EXPECT_EQ(accumulatorShown(atCursor), "006");
    EXPECT_EQ(boardLine(atCursor, 20), "  5         ");
    if (view == codeView) {
      EXPECT_EQ(entryAttrs(atCursor, 0x13), "70x6");
    } else {
      EXPECT_EQ(goTosTo(rig.editor, "19"), 1);
    }
    EXPECT_EQ(instructionShown(rig.frameAtRead(1).screen), "F00") << "then one step a key";
    EXPECT_EQ(rig.machine.status, statusFinished);
    EXPECT_EQ(boardLine(rig.screen(), 20), "  6         ");
  }
}

TEST(RunToCursor, ABreakpointBeforeTheCursorStopsFirstAndGoingOnForgetsTheCursor) {
  RunRig rig;
  loadTwoPrints(rig);
  // Set directly in the breakpoint set, without marking a cell in the editor.
  rig.breakpoints.cells.set(0x11);
  // Two keys suffice because the cursor's cell is a target for one run. Were it still in force
  // after the breakpoint, F1 would be read at 13h and the program would not be finished.
  rig.backend.keysApart({keys::kCtrlF9, keys::kF1});
  runToCell(rig.context, codeView, 0x13);
  EXPECT_EQ(rowText(rig.frameAtRead(0).screen, 3, 10, 6), "11 C00");
  EXPECT_EQ(rig.machine.status, statusFinished) << "ran on past the cursor's cell to the end";
  EXPECT_EQ(boardLine(rig.screen(), 20), "  6         ");
}

// Each step taken back leaves the screen as it was before that step, cell for cell.
TEST(StepBack, AStoreAPrintAClearingAndAnInputAreUndoneExactly) {
  RunRig rig;
  // From 10h: LDA 40h; STA 50h; IPRT; CLT; IN; HLT.
  rig.load({0x040, 0x150, kIprt, kClt, kIn, kHlt}, {{0x40, 5}, {0x50, 0x777}});
  rig.drawCodeView();
  // Fills all 21 lines, so the next print pushes the line with 1 off the top and taking it back
  // has to restore a line no longer on the board.
  for (uint16_t value = 1; value <= 21; ++value) rig.boardOutput(boardInteger, value);
  const Key shiftF8 = keys::kShiftF8, enter = keys::kEnter;
  // Each Shift-F8 read at frame n is checked by comparing frame n + 1 with the frame before the
  // undone step: 3 with 1, 6 with 4, 9 with 7. IN reads a key of its own, so there the pair is 13
  // and 10. After each undo the same step is made again, which also shows that the machine can go
  // on from the restored state.
  rig.backend.keysApart({enter, enter, shiftF8,    // 0-2: LDA, STA, back at IPRT
                         enter, enter, shiftF8,    // 3-5: STA, IPRT, back at CLT
                         enter, enter, shiftF8,    // 6-8: IPRT, CLT, back at IN
                         enter, enter, keys::typed('a'), shiftF8,  // 9-12: CLT, IN 'a', back
                         enter, keys::typed('b'), enter, keys::kF1});  // 13-16: IN 'b', HLT, box
  stepProgram(rig.context, codeView);

  auto shown = [&](std::size_t read) { return rig.frameAtRead(read).screen; };
  // Without this check the comparison of frames 3 and 1 could pass even if the store had never
  // been drawn.
  EXPECT_NE(shown(2), shown(1)) << "the store changed the screen";
  EXPECT_EQ(rowText(shown(2), 2, 42, 6), "50 005");
  EXPECT_SAME_SCREEN(shown(3), shown(1)) << "the store, its cell drawn again";
  EXPECT_EQ(rowText(shown(3), 2, 42, 6), "50 777");
  EXPECT_EQ(boardLine(shown(4), 0), "  1         ");
  EXPECT_EQ(boardLine(shown(5), 0), "  2         ") << "the full board lost its top line";
  EXPECT_EQ(boardLine(shown(5), 20), "  5         ");
  EXPECT_SAME_SCREEN(shown(6), shown(4)) << "the printed line taken off, the lost top line back";
  EXPECT_EQ(boardLine(shown(8), 18), std::string(12, ' '));
  EXPECT_SAME_SCREEN(shown(9), shown(7)) << "the whole board back after clearing";
  // After the print, rows 0 to 19 hold 2 to 21 and row 20 holds 5, so row 18 must read 20.
  EXPECT_EQ(boardLine(shown(9), 18), "  20        ");
  EXPECT_EQ(accumulatorShown(shown(12)), "061") << "the fetch of HLT after IN took 'a'";
  EXPECT_SAME_SCREEN(shown(13), shown(10)) << "before IN again";
  EXPECT_EQ(rig.machine.accumulator, 'b') << "IN asked again for its key";
  EXPECT_EQ(rig.machine.status, statusFinished);
  EXPECT_EQ(rig.app.windowStack.usedBytes(), 0);
}

TEST(StepBack, StopsWithTheBellWhereSteppingBegan) {
  RunRig rig;
  loadEndlessLoop(rig, 0x11);
  // Key 0 has nothing to take back and rings. Enter prints, key 2 undoes that, and key 3 is back
  // at the start and rings again.
  rig.backend.keysApart({keys::kShiftF8, keys::kEnter, keys::kShiftF8, keys::kShiftF8, keys::kEsc});
  runProgram(rig.context, codeView);
  EXPECT_EQ(rig.backend.bells(), 2) << "at the breakpoint the full-speed stretch ended";
  EXPECT_SAME_SCREEN(rig.frameAtRead(1).screen, rig.frameAtRead(0).screen);
  EXPECT_SAME_SCREEN(rig.frameAtRead(3).screen, rig.frameAtRead(0).screen);
  // Still the 5 from LDA: the instructions run at full speed before the breakpoint are not undone.
  EXPECT_EQ(rig.machine.accumulator, 5);
}

TEST(StepHistory, KeepsTheLastStepsUpToItsLimit) {
  MachineState machine;
  StepHistory history(3);
  for (uint16_t step = 0; step < 5; ++step) {
    machine.accumulator = step;
    // Records the state before the step, which is what takeBack later restores.
    history.begin(machine);
  }
  StepRecord record;
  // Five states went in, accumulators 0 to 4. With a limit of 3 the last three come back newest
  // first: 4, 3, 2.
  for (uint16_t step = 4; step >= 2; --step) {
    ASSERT_TRUE(history.takeBack(machine, record));
    EXPECT_EQ(machine.accumulator, step);
  }
  EXPECT_FALSE(history.takeBack(machine, record)) << "the two oldest were let go";

  StepHistory full;
  // One step more than the default limit, so the size must stay at the limit. The number is
  // written out below so that a changed constant fails here.
  for (size_t step = 0; step < kStepHistoryLimit + 1; ++step) full.begin(machine);
  EXPECT_EQ(full.size(), size_t(100000));
}

}  // namespace
}  // namespace tivelka
