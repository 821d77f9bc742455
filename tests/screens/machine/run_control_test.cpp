/*
 * Drives runProgram, stepProgram and ensureCompiled on a fake screen and checks what the user
 * would see: the processor window, the board, the message box and the highlighted cell. A rig puts
 * a program and its data into memory, with the entry address in cell 0. The keys must be queued
 * before the call, because the run reads them itself. Each read of a key keeps the last frame
 * shown, so a test finds a past moment, such as the open box, by the number of that read, and the
 * final state through the rig's screen and machine.
 */
#include "screens/machine/run_control.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "screens/machine/display_board.h"
#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "shell/application.h"
#include "screens/machine/run_rig.h"
#include "support/fake_editor.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;
using test::RunRig;
using test::boardLine;
using test::shortMessage;
using test::padded;
using test::cp866Of;
using test::repeated;

TEST(ProcessorWindow, TheFreshWindowWithItsTemplates) {
  RunRig rig;
  const ScreenCells& shown = rig.screen();
  // The window takes columns 0 to 65; the last glyph of these 67 is column 66, the left border of
  // the board beside it.
  EXPECT_EQ(rowText(shown, 19, 0, 67), "╔═ Состояние процессора " + repeated("═", 41) + "╗║");
  // rowAttrs joins equal neighbours into runs, each written as the hex attribute, an x and a count
  // of columns, so 2Fx66 means one attribute across the whole width.
  EXPECT_EQ(rowAttrs(shown, 19, 0, 66), "2Fx66");
  EXPECT_EQ(rowText(shown, 20, 0, 66),
            "║ Сумматор: 000;  │  Команда:  000         │                     ║");
  // The template has a semicolon after the integer. The first update writes over it, which is why
  // the rows expected after a run have a space there.
  EXPECT_EQ(rowText(shown, 21, 0, 66),
            "║ Цел: 0;         │  Регистр адреса:  000  │                     ║");
  EXPECT_EQ(rowText(shown, 22, 0, 66),
            "║ Вещ: 0e0        │  Регистр команд:  00   │                     ║");
  EXPECT_EQ(rowAttrs(shown, 21, 0, 67), "2Fx1 20x64 2Fx1 84x1");
  EXPECT_EQ(rowText(shown, 23, 0, 66), "╚" + repeated("═", 64) + "╝");
  // Row 24 lies below the window and must keep the x that the rig filled the screen with.
  EXPECT_EQ(rowText(shown, 24, 0, 80), std::string(80, 'x'));
}

// Cell 0 holds 0 here, so the run starts at cell 0 and passes through words of 000, each a load
// from cell 0, up to cell FFh. Leaving the last cell counts as a successful end, just as HLT does.
TEST(RunProgram, EmptyMemoryRunsToItsEnd) {
  RunRig rig;
  rig.backend.keysLater({keys::kF1});
  runProgram(rig.context, textView);
  EXPECT_EQ(rig.machine.status, statusFinished);
  EXPECT_EQ(rig.machine.instructionRegister, 0xFF);
  // The only key read is the one that closes the box, so read 0 holds the frame with the box open.
  const ScreenCells& box = rig.frameAtRead(0).screen;
  EXPECT_EQ(rowText(box, 5, 15, 37), "╔═══════════ Информация ════════════╗");
  EXPECT_EQ(rowText(box, 7, 16, 35), padded("   Исполнение завершено успешно."_cp866, 35));
  // The message takes 32 columns, its leading spaces included, and the 3 columns of padding keep
  // the box's own attribute: 32 + 3 = 35.
  EXPECT_EQ(rowAttrs(box, 7, 16, 35), "7Ax32 70x3");
  EXPECT_EQ(rowText(box, 9, 16, 35), std::string(35, ' '));
  EXPECT_EQ(rowText(box, 11, 15, 37), "╚══════ Нажмите любую клавишу.══════╝");
  // The box covers columns 15 to 51; the two columns of 07 after it are its shadow, which row 12
  // continues below, also shifted by two columns.
  EXPECT_EQ(rowAttrs(box, 11, 15, 39), "7Fx37 07x2");
  EXPECT_EQ(rowAttrs(box, 12, 17, 37), "07x37");
  EXPECT_EQ(shortMessage(box), padded("    Ошибок нет."_cp866, 19));
  EXPECT_EQ(rowAttrs(box, 21, 45, 19), "2Fx15 20x4");
  const ScreenCells& after = rig.screen();
  EXPECT_EQ(rowText(after, 20, 0, 45), "║ Сумматор: 000;  │  Команда:  000         │ ");
  EXPECT_EQ(rowText(after, 21, 0, 45), "║ Цел: 0          │  Регистр адреса:  000  │ ");
  EXPECT_EQ(rowText(after, 22, 0, 45), "║ Вещ: 0e0        │  Регистр команд:  FF   │ ");
  EXPECT_EQ(rowText(after, 7, 16, 35), rowText(rig.screen(), 7, 16, 35));
  EXPECT_EQ(rowText(after, 7, 0, 66), "║ 05 000  15 000  25 000  35 000  45 000  55 000  65 000  75 000 ║")
      << "the box is gone";
}

TEST(RunProgram, OutputInstructionsWriteTheBoard) {
  RunRig rig;
  // LDA -127, IPRT, RPRT, LDA 800h, IPRT, LDA F123h, HPRT, BPRT, HLT
  rig.load({0x040, 0xC00, 0xC01, 0x041, 0xC00, 0x042, 0xC02, 0xC10, 0xF00},
           {{0x40, 0x87F}, {0x41, 0x800}, {0x42, 0xF123}});
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  // Words are sign and magnitude: 87Fh is the sign bit and 7Fh, so -127, and 800h is -0. As a
  // real, 87Fh splits into the sign, seven bits 0000111 = 7 and the low four bits 1111 = -7,
  // giving -7e-7. Of F123h only the low 12 bits are printed.
  const char* lines[] = {"  -127      ", "  -7e-7     ", "  -0        ", "  123       ",
                         "000100100011"};
  // New lines enter at the bottom row, 20, and push the older ones up, so five outputs fill rows
  // 16 to 20 in order and row 15 is still blank.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(boardLine(rig.screen(), 16 + i), lines[i]) << i;
  EXPECT_EQ(boardLine(rig.screen(), 15), std::string(12, ' '));
  EXPECT_EQ(rowText(rig.screen(), 1, 66, 14), "╔══ Табло ═══╗") << "the board scrolled once a line";
}

TEST(RunProgram, TwentyTwoLinesThenClearing) {
  RunRig rig;
  // A counter printed 22 times: LDA n, ADD one, STA n, IPRT, ADD minus22, JZ end, JMP 10h
  rig.load({0x040, 0xA41, 0x140, 0xC00, 0xA42, 0xE17, 0x410, 0xC03, 0x040, 0xC00, 0xF00},
           {{0x41, 0x001}, {0x42, 0x816}});
  rig.backend.keysLater({keys::kEnter});
  // Stop before the clearing to look at the full board: run to HLT at 17h first.
  rig.machine.memory[0x17] = 0xF00;
  runProgram(rig.context, textView);
  // The board has 21 rows, 0 to 20. Of the 22 lines printed the first has scrolled off, so the top
  // row shows 2 and the bottom one 22.
  EXPECT_EQ(boardLine(rig.screen(), 0), "  2         ");
  EXPECT_EQ(boardLine(rig.screen(), 20), "  22        ");
  rig.machine.memory[0x17] = 0xC03;
  // The second run enters at cell 17h, where the clearing instruction is back in place. Cell 40h
  // still holds the counter from the first run, so the line printed after the clearing is 22
  // again.
  rig.machine.memory[0] = 0x017;
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  for (int row = 0; row < 20; ++row) EXPECT_EQ(boardLine(rig.screen(), row), std::string(12, ' '));
  EXPECT_EQ(boardLine(rig.screen(), 20), "  22        ");
}

// The board's lines belong to no single run: a run, stepping or not, goes on from
// the board that the last one left.
TEST(RunProgram, TheBoardGoesOnFromTheLinesOfTheRunBefore) {
  RunRig rig;
  // LDA 40h, IPRT, ADD 41h, IPRT, HLT, with 5 and 1 in cells 40h and 41h.
  rig.load({0x040, 0xC00, 0xA41, 0xC00, 0xF00}, {{0x40, 5}, {0x41, 1}});
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  // Stepping waits once before each of the five instructions and once more at the box, which makes
  // six keys. Each arrives long after the one before, so none is already waiting while a step
  // executes.
  rig.backend.keysApart({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter,
                         keys::kEnter});
  stepProgram(rig.context, codeView);
  const char* lines[] = {"  5         ", "  6         ", "  5         ", "  6         "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(boardLine(rig.screen(), 17 + i), lines[i]) << i;
  EXPECT_EQ(boardLine(rig.screen(), 16), std::string(12, ' '));
}

// One way for a run to end. The program is stored from programAt on and cell 0 points there; the
// texts are UTF-8 here and are turned into CP866 before padding, where one byte is one column.
struct EndingCase {
  const char* name;
  std::vector<uint16_t> program;  // from cell 10h
  int programAt;
  bool escapeWaiting;             // Esc is pressed before the first instruction
  RunStatus status;
  const char* heading;
  TextAttr headingAttr;
  const char* detail;
  const char* shortText;
  uint16_t accumulator = 0;  // at the start of the run
};

TEST(RunProgram, EveryEndingWithItsBoxAndShortMessage) {
  const EndingCase cases[] = {
      {"overflow", {0x040, 0xA41, 0xF00}, 0x10, false, statusOverflow,
       "    Ошибка во время исполнения!", 0x74, "           Переполнение.", "   Переполнение!"},
      {"division by zero", {0x600, 0xF00}, 0x10, false, statusDivideByZero,
       "    Ошибка во время исполнения!", 0x74, "          Деление на ноль.", "  Деление на ноль!"},
      {"Esc in a loop", {0x410}, 0x10, true, statusInterrupted, "       Исполнение прервано!",
       0x74, "", "    Прерывание."},
      // Esc pressed while the step that ends the run executes does not hide its ending.
      {"HLT with Esc", {0xF00}, 0x10, true, statusFinished, "   Исполнение завершено успешно.",
       0x7A, "", "    Ошибок нет."},
      {"overflow with Esc", {0xA41}, 0x10, true, statusOverflow,
       "    Ошибка во время исполнения!", 0x74, "           Переполнение.", "   Переполнение!",
       0x7FF},
      {"division by zero with Esc", {0x600}, 0x10, true, statusDivideByZero,
       "    Ошибка во время исполнения!", 0x74, "          Деление на ноль.", "  Деление на ноль!"},
      // An overflow in the last cell is still an overflow.
      {"overflow in cell 255", {0x040, 0xA41}, 0xFE, false, statusOverflow,
       "    Ошибка во время исполнения!", 0x74, "           Переполнение.", "   Переполнение!"},
  };
  for (const EndingCase& c : cases) {
    RunRig rig;
    rig.machine.memory[0] = uint16_t(c.programAt);
    int at = c.programAt;
    for (uint16_t word : c.program) rig.machine.memory[at++] = word;
    // Together these two cells overflow: 7FFh is 2047, the largest positive word, and adding 1
    // goes past it.
    rig.machine.memory[0x40] = 0x7FF;
    rig.machine.memory[0x41] = 0x001;
    rig.machine.accumulator = c.accumulator;
    // This key has to be queued before the one for the box: the back end looks only at the front
    // of its queue, so a key for time 0 placed behind a late one would not be seen in time.
    if (c.escapeWaiting) rig.backend.keyAt(0, keys::kEsc);
    rig.backend.keysLater({keys::kF1});
    runProgram(rig.context, textView);
    EXPECT_EQ(rig.machine.status, c.status) << c.name;
    // With Esc waiting, read 0 is the run taking Esc and the box comes at read 1; otherwise the
    // box is read 0.
    const ScreenCells& box = rig.frameAtRead(c.escapeWaiting ? 1 : 0).screen;
    EXPECT_EQ(rowText(box, 7, 16, 35), padded(cp866Of(c.heading), 35)) << c.name;
    EXPECT_EQ(rowAttrs(box, 7, 16, 1), (c.headingAttr == 0x74 ? "74x1" : "7Ax1")) << c.name;
    EXPECT_EQ(rowText(box, 9, 16, 35), padded(cp866Of(c.detail), 35)) << c.name;
    if (*c.detail) {
      // Column 27 falls inside both error details, although they start at different columns, so
      // one check of the attribute serves both.
      EXPECT_EQ(rowAttrs(box, 9, 27, 1), "7Ex1") << c.name;
    }
    EXPECT_EQ(shortMessage(box), padded(cp866Of(c.shortText), 19)) << c.name;
    // The back end notes only reads that come before their key has arrived. Esc is due from time 0
    // and is not noted, so one entry means that the run itself never stopped to wait for a key.
    EXPECT_EQ(rig.backend.readsBeforeArrival.size(), 1u) << "only the box waited, " << c.name;
  }
}

// The failing ADD must leave the accumulator at 7FFh, both in the machine and in the window. The
// window keeps the ADD as the last fetch: command A41 from cell 11h. As a real, 7FFh is mantissa
// 127 with exponent -7.
TEST(RunProgram, AfterAnOverflowTheWindowShowsTheAccumulatorBeforeIt) {
  RunRig rig;
  rig.load({0x040, 0xA41}, {{0x40, 0x7FF}, {0x41, 0x001}});
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  EXPECT_EQ(rowText(rig.screen(), 20, 0, 45), "║ Сумматор: 7FF;  │  Команда:  A41         │ ");
  EXPECT_EQ(rowText(rig.screen(), 21, 0, 45), "║ Цел: 2047       │  Регистр адреса:  001  │ ");
  EXPECT_EQ(rowText(rig.screen(), 22, 0, 45), "║ Вещ: 127e-7     │  Регистр команд:  11   │ ");
  EXPECT_EQ(rig.machine.accumulator, 0x7FF);
  // The next run starts with that accumulator: IPRT, HLT from cell 20h.
  rig.machine.memory[0] = 0x020;
  rig.machine.memory[0x20] = 0xC00;
  rig.machine.memory[0x21] = 0xF00;
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  EXPECT_EQ(boardLine(rig.screen(), 20), "  2047      ");
}

// The loop counts cell 40h from -100 (864h) up to 0, and only then does JZ reach IN at cell 15h.
// The two early keys arrive while it counts and must be gone by the time IN asks.
TEST(RunProgram, KeysDuringARunAreSwallowedAndInputReadsItsOwnKey) {
  RunRig rig;
  // A long loop, then IN and IPRT of what it read.
  rig.load({0x040, 0xA41, 0x140, 0xE15, 0x410, 0xC05, 0xC00, 0xF00},
           {{0x40, 0x864}, {0x41, 0x001}});  // from -100 up to 0
  rig.backend.keyAt(5'000, Key{'q', 0x10});
  rig.backend.keyAt(6'000, keys::kCtrlIns);  // reported only by the enhanced service
  rig.backend.keyAt(10'000'000, keys::kEsc);  // the input: Esc does not interrupt here
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  EXPECT_EQ(rig.machine.status, statusFinished);
  // IN leaves the key's character code in the accumulator: Esc is 1Bh, printed as 27.
  EXPECT_EQ(rig.machine.accumulator, 0x01B);
  EXPECT_EQ(boardLine(rig.screen(), 20), "  27        ");
  ASSERT_EQ(rig.backend.readsBeforeArrival.size(), 2u) << "only IN and the box wait";
  // IN began to wait after both early keys had arrived, which proves that they were dropped and
  // not left for it.
  EXPECT_GT(rig.backend.readsBeforeArrival[0], 6'000u);
}

TEST(RunProgram, AnEndlessRunStopsWithinAFrameOfEsc) {
  RunRig rig;
  // A fast machine: the clock moves 20 us a read, which comes every 16,384
  // instructions once the run is under way.
  rig.backend.setClockStep(20);
  rig.load({0x040, 0xA41, 0x832, 0x140, 0x410}, {{0x41, 0x001}, {0x32, 0x3FF}});
  constexpr uint64_t kEscAt = 50'000;
  rig.backend.keyAt(kEscAt, keys::kEsc);
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  EXPECT_EQ(rig.machine.status, statusInterrupted);
  ASSERT_EQ(rig.backend.readsBeforeArrival.size(), 1u);
  // Esc itself was due when it was read, so the one noted read is the box's. Its time shows how
  // long after Esc the run stopped, and that must be less than one interval between presents.
  EXPECT_LT(rig.backend.readsBeforeArrival[0], kEscAt + kPresentIntervalMicroseconds);
  // The window holds the last fetch exactly, in the box's frame and after it.
  RunRig literal;
  // A second rig that has run nothing draws the recorded last fetch straight onto the fresh
  // window, which gives the rows to compare with.
  updateProcessorWindow(literal.windows, rig.runRecord.fetched);
  for (int row = 19; row <= 23; ++row) {
    // Read 0 took Esc, so read 1 is the box. Only 45 columns are compared, because the short
    // message begins at column 45 and the second rig has none.
    EXPECT_EQ(rowText(rig.frameAtRead(1).screen, row, 0, 45), rowText(literal.screen(), row, 0, 45));
    EXPECT_EQ(rowText(rig.screen(), row, 0, 45), rowText(literal.screen(), row, 0, 45));
  }
}

TEST(RunProgram, ABellLoopRingsAtMostOnceAFrame) {
  RunRig rig;
  rig.load({0xC04, 0x410});
  rig.backend.keyAt(200'000, keys::kEsc);
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, textView);
  EXPECT_GT(rig.backend.bells(), 0);
  // The loop rings on every second instruction, far more often than frames are shown, so the bound
  // holds only if rings between two presents are merged into one.
  EXPECT_LE(rig.backend.bells(), rig.backend.presents());
}

// The program, the keys and the view of one comparison run.
struct Scenario {
  const char* name;
  std::vector<uint16_t> program;
  std::vector<std::pair<uint64_t, Key>> keys;
  RunView view;
  std::vector<uint8_t> breakpoints = {};
};

// Runs one scenario on a new rig and returns each frame presented, with the machine's final state
// in end. Cells 40h to 42h hold the same data for all scenarios; cell 43h stays 0 and serves as a
// counter.
std::vector<ShownFrame> framesOf(const Scenario& s, bool drawEveryFetch, MachineState& end) {
  RunRig rig(drawEveryFetch);
  rig.machine.memory[0] = 0x010;
  int at = 0x10;
  for (uint16_t word : s.program) rig.machine.memory[at++] = word;
  rig.machine.memory[0x40] = 0x7FF;
  rig.machine.memory[0x41] = 0x001;
  rig.machine.memory[0x42] = 0x3FF;
  // Each view's own kind of mark: the text's lines, the code editor's cells.
  if (s.view == textView)
    rig.editor.markedCells = s.breakpoints;
  else
    for (uint8_t cell : s.breakpoints) rig.breakpoints.cells.set(cell);
  // The scenario's keys must be listed in order of time and come before the closing Enter, since
  // the queue is served from its front.
  for (auto [time, key] : s.keys) rig.backend.keyAt(time, key);
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, s.view);
  end = rig.machine;
  std::vector<ShownFrame> frames = rig.backend.frames;
  // The screen as it stands after the return is added as a last frame, so that what is drawn after
  // the final present is compared too.
  frames.push_back({rig.screen(), {}});
  return frames;
}

// Each scenario runs twice, with drawEveryChange on as the reference and then off. Drawing that is
// put off may not show in any presented frame, in the cursor's visibility or in the machine's
// final state. In the overflow scenario the counter grows by 1 a pass, so 2047 passes succeed and
// the 2048th ADD fails.
TEST(RunProgram, HeldBackWindowUpdatesShowTheSameFramesAsUpdatesAtEveryFetch) {
  const Scenario scenarios[] = {
      {"end of memory", {}, {}, textView},
      {"overflow after a while", {0x043, 0xA41, 0x143, 0xC00, 0x410}, {}, textView},
      {"division by zero", {0x040, 0xC01, 0x600}, {}, textView},
      {"Esc in a printing loop", {0x043, 0xA41, 0x842, 0x143, 0xC10, 0xC04, 0x410},
       {{3'000, Key{'a', 0x1E}}, {90'000, keys::kEsc}}, textView},
      {"IN", {0x040, 0xC05, 0xC00, 0xC05, 0xC02, 0xF00},
       {{40'000, keys::kUp}, {70'000, Key{'z', 0x2C}}}, textView},
      {"stores in code view", {0x043, 0xA41, 0x143, 0x1A0, 0x410},
       {{150'000, keys::kEsc}}, codeView},
      {"a breakpoint, a step, running on to it again, Esc",
       {0x043, 0xA41, 0x143, 0xC00, 0x410},
       {{3'000, keys::kEnter}, {6'000, keys::kCtrlF9}, {9'000, keys::kEnter},
        {12'000, keys::kEsc}},
       textView,
       {0x13}},
      {"a breakpoint in code view, stepping on to the end", {0x043, 0xA41, 0x143, 0x1A0, 0xF00},
       {{3'000, keys::kEnter}, {6'000, keys::kEnter}, {9'000, keys::kEnter}},
       codeView,
       {0x12}},
  };
  for (const Scenario& s : scenarios) {
    MachineState literalEnd, heldEnd;
    const std::vector<ShownFrame> literal = framesOf(s, true, literalEnd);
    const std::vector<ShownFrame> held = framesOf(s, false, heldEnd);
    // The sizes must agree before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(held.size(), literal.size()) << s.name;
    // Guards against a comparison that passes only because hardly any frames were shown.
    EXPECT_GT(held.size(), 3u) << s.name;
    for (std::size_t i = 0; i < held.size(); ++i) {
      ASSERT_EQ(held[i].screen, literal[i].screen) << s.name << ", frame " << i;
      ASSERT_EQ(held[i].cursor.visible, literal[i].cursor.visible) << s.name << ", frame " << i;
    }
    EXPECT_EQ(heldEnd.accumulator, literalEnd.accumulator);
    EXPECT_EQ(heldEnd.memory, literalEnd.memory);
  }
}

TEST(RunProgram, StoresInCodeViewRedrawTheirCells) {
  RunRig rig;
  rig.load({0x040, 0x125, 0x1A5, 0xF00}, {{0x40, 0xABC}});
  rig.backend.keysLater({keys::kEnter});
  runProgram(rig.context, codeView);
  // Cell 25h is column 2, row 5 of page 0: it starts at screen column 1 + 8 * 2 = 17, in row 2 + 5
  // = 7.
  EXPECT_EQ(rowText(rig.screen(), 7, 17, 7), " 25 ABC");
  EXPECT_EQ(rig.machine.memory[0xA5], 0xABC);
  EXPECT_EQ(rowText(rig.screen(), 7, 41, 7), " 55 000") << "page 1 is not shown";
  RunRig text;
  text.load({0x040, 0x125, 0xF00}, {{0x40, 0xABC}});
  text.backend.keysLater({keys::kEnter});
  runProgram(text.context, textView);
  EXPECT_EQ(rowText(text.screen(), 7, 17, 7), " 25 000") << "text view draws no cells";
}

// Stepping waits before each instruction, so read 0 belongs to cell 7Fh, read 1 to cell 80h and
// read 2 to the box. Keys other than Esc, here a space, an arrow and Enter, all go one step on.
TEST(StepProgram, TextViewFollowsTheSourceLines) {
  RunRig rig;
  rig.load({0x040, 0x041, 0xF00});
  rig.machine.memory[0] = 0x07F;
  rig.machine.memory[0x7F] = 0x040;
  rig.machine.memory[0x80] = 0x041;  // no source line
  rig.machine.sourceOffset[0x7F] = 12;
  rig.backend.keysLater({Key{' ', 0x39}, keys::kDown, keys::kEnter});
  stepProgram(rig.context, textView);
  EXPECT_EQ(rig.machine.status, statusFinished);
  // The instruction in cell 80h is still executed although it has no source line. The run then
  // ends as finished, with the register one cell further on.
  EXPECT_EQ(rig.machine.instructionRegister, 0x81);
  // The text moves only for cell 7Fh, which has offset 12. Cell 80h adds no goTo, and the final
  // redraw takes the highlight of the executed line away.
  const std::vector<std::string> expected = {"goTo 12", "showExecLine", "redrawText"};
  EXPECT_EQ(rig.editor.log, expected);
  EXPECT_EQ(rowText(rig.frameAtRead(1).screen, 20, 31, 3), "041");
  EXPECT_EQ(shortMessage(rig.frameAtRead(2).screen), padded("    Ошибок нет."_cp866, 19));
}

TEST(StepProgram, ACellWithoutASourceLineEndsWithItsOwnStatus) {
  struct Case {
    uint16_t instruction;  // at 10h, which no source line produced
    RunStatus status;
    const char* shortText;
  };
  const Case cases[] = {
      {0x041, statusFinished, "    Ошибок нет."},
      {0xA40, statusOverflow, "   Переполнение!"},
      {0x600, statusDivideByZero, "  Деление на ноль!"},
  };
  for (const Case& c : cases) {
    RunRig rig;
    rig.load({c.instruction}, {{0x40, 0x7FF}});
    // The division needs a zero accumulator to fail, while A40 needs 1 there so that adding the
    // 7FFh of cell 40h overflows.
    rig.machine.accumulator = c.instruction == 0x600 ? 0x000 : 0x001;
    rig.backend.keysLater({keys::kEnter, keys::kEnter});
    stepProgram(rig.context, textView);
    EXPECT_EQ(rig.machine.status, c.status) << c.shortText;
    // No source line was ever shown, so the log holds nothing but the closing redraw.
    EXPECT_EQ(rig.editor.log, std::vector<std::string>{"redrawText"}) << c.shortText;
    EXPECT_EQ(shortMessage(rig.frameAtRead(1).screen), padded(cp866Of(c.shortText), 19));
  }
}

TEST(StepProgram, EscEndsSteppingWithoutAMessage) {
  for (RunView view : {textView, codeView}) {
    RunRig rig;
    rig.load({0x040, 0xA41, 0x410}, {{0x41, 0x001}});
    rig.machine.sourceOffset[0x10] = 1;
    rig.machine.sourceOffset[0x11] = 7;
    rig.machine.sourceOffset[0x12] = 9;
    rig.backend.keysLater({keys::kEnter, keys::kEnter, keys::kEsc});
    stepProgram(rig.context, view);
    // Esc while a step waits just leaves: the status stays running and does not become interrupted
    // as in a full run. Two steps were executed, so the accumulator is 0 + 1.
    EXPECT_EQ(rig.machine.status, statusRunning);
    EXPECT_EQ(rig.machine.accumulator, 0x001);
    EXPECT_EQ(shortMessage(rig.screen()), std::string(19, ' '));
    EXPECT_EQ(rowText(rig.screen(), 20, 31, 3), "410") << "the last fetch stays";
    // No bytes in use on the window stack means that every window opened over the screen has been
    // closed again.
    EXPECT_EQ(rig.app.windowStack.usedBytes(), 0);
    EXPECT_EQ(rowText(rig.screen(), 7, 0, 66),
              rowText(rig.frameAtRead(0).screen, 7, 0, 66)) << "the box never opened";
  }
}

// The steps go from 7Eh over 7Fh to 80h, the first cell of page 1, so the third wait needs the
// other page. Each wait must highlight its own cell and give the one before its usual colours
// back.
TEST(StepProgram, CodeViewHighlightsEachCellAndTurnsThePage) {
  RunRig rig;
  rig.machine.memory[0] = 0x07E;
  rig.machine.memory[0x7E] = 0x040;
  rig.machine.memory[0x7F] = 0x1F0;  // STA F0h, on the next page
  rig.machine.memory[0x80] = 0xF00;
  rig.machine.memory[0x40] = 0x123;
  rig.memoryEditor.cursorCell = 0x25;
  rig.memoryEditor.cursorDigit = 2;
  placeMemoryCursor(rig.memoryEditor);
  rig.backend.keysLater({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter});
  stepProgram(rig.context, codeView);
  // Cell 7Eh stands in column 7, row 14: screen columns 58-63, row 16.
  const ScreenCells& first = rig.frameAtRead(0).screen;
  EXPECT_EQ(rowText(first, 16, 57, 8), " 7E 040 ");
  EXPECT_EQ(rowAttrs(first, 16, 57, 8), "87x1 70x6 87x1");
  EXPECT_FALSE(rig.frameAtRead(0).cursor.visible);
  const ScreenCells& second = rig.frameAtRead(1).screen;
  // Cell 7Eh is back to address 8E, gap 87 and digits 8F, while 7Fh one row below has the
  // highlight across address and digits.
  EXPECT_EQ(rowAttrs(second, 16, 58, 6), "8Ex2 87x1 8Fx3");
  EXPECT_EQ(rowAttrs(second, 17, 58, 6), "70x6");
  const ScreenCells& third = rig.frameAtRead(2).screen;
  EXPECT_EQ(rowText(third, 1, 43, 1), "1");
  EXPECT_EQ(rowText(third, 2, 1, 7), " 80 F00");
  EXPECT_EQ(rowAttrs(third, 2, 2, 6), "70x6");
  // The store into F0h ran while page 0 was shown. On page 1 that cell is column 7, row 0, so it
  // appears at column 57 of row 2.
  EXPECT_EQ(rowText(third, 2, 57, 7), " F0 123") << "the store showed on the new page";
  EXPECT_FALSE(rig.frameAtRead(2).cursor.visible);
  EXPECT_EQ(rig.memoryEditor.memoryPage, 1);
  // The cursor keeps its place within the page: 25h + 80h = A5h.
  EXPECT_EQ(rig.memoryEditor.cursorCell, 0xA5) << "the cursor moves to the shown page";
  EXPECT_EQ(rig.machine.status, statusFinished);
  EXPECT_EQ(rig.app.windowStack.usedBytes(), 0);
}

// The page turned to shows the code editor's cursor again for drawing it; each
// step's processor window must not bring it back.
TEST(StepProgram, TheCursorStaysHiddenOnEveryStepOnTheTurnedPage) {
  for (int program : {0x80, 0x10}) {
    SCOPED_TRACE(program);
    RunRig rig;
    rig.machine.memory[0] = uint16_t(program);
    rig.machine.memory[program] = 0x040;  // LDA 40h; IPRT; HLT
    rig.machine.memory[program + 1] = 0xC00;
    rig.machine.memory[program + 2] = 0xF00;
    // The cursor starts on the page that does not hold the program, so that the first step has to
    // turn the page, once forward and once back.
    rig.memoryEditor.cursorCell = program == 0x80 ? 0 : 0x80;
    placeMemoryCursor(rig.memoryEditor);
    // The rig drew page 0 when it was built; drawing again puts the cursor's page on the screen
    // before stepping starts.
    rig.drawCodeView();
    rig.backend.keysApart({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter});
    stepProgram(rig.context, codeView);
    ASSERT_EQ(rig.backend.framesAtReads.size(), 4u);
    EXPECT_EQ(rig.memoryEditor.memoryPage, program / kPageCells);
    // Reads 0 to 2 are the waits before the three instructions. Read 3 is the box and is left out.
    for (std::size_t read = 0; read < 3; ++read)
      EXPECT_FALSE(rig.frameAtRead(read).cursor.visible) << "step " << read;
  }
}

// A text changed only since it was saved needs no question and no key. Otherwise the box's first
// button translates, the second goes on without translating, and the third, like Esc, gives up.
TEST(EnsureCompiled, AnswersByTheFlagsAndTheQuestion) {
  struct Case {
    uint16_t flags;
    const char* keys;
    CompileCheck answer;
  };
  const Case cases[] = {
      {kChangedSinceSaved, "", compileReady},
      {kChangedSinceTranslated, "{Right}{Enter}", compileSkipped},
      {kChangedSinceTranslated, "{Esc}", compileFailed},
      {kChangedSinceTranslated, "{Right}{Right}{Enter}", compileFailed},
      {kChangedSinceTranslated, "{Enter}{Enter}", compileReady},
  };
  for (const Case& c : cases) {
    RunRig rig;
    rig.editor.text = "ENT\r\nHLT\r\n\x1A";
    rig.editor.changed = c.flags;
    // Splits the script into keys. Whatever is not {Right} or {Enter} is taken for {Esc} and skips
    // 5 characters, so a case with another key needs its own branch here.
    for (std::size_t i = 0; c.keys[i] != 0;) {
      std::string_view rest(c.keys + i);
      if (rest.starts_with("{Right}")) {
        rig.backend.keysLater({keys::kRight});
        i += 7;
      } else if (rest.starts_with("{Enter}")) {
        rig.backend.keysLater({keys::kEnter});
        i += 7;
      } else {
        rig.backend.keysLater({keys::kEsc});
        i += 5;
      }
    }
    EXPECT_EQ(ensureCompiled(rig.context), c.answer) << c.keys;
    // The question is in the frame of read 0. The case without a question reads no key and has no
    // such frame, so asking for it would throw.
    if (c.flags == kChangedSinceTranslated) {
      EXPECT_EQ(rowText(rig.frameAtRead(0).screen, 9, 19, 40),
                padded("      Программа не откомпилирована      "_cp866, 40));
    }
    EXPECT_EQ(rig.app.windowStack.usedBytes(), 0);
  }
}

}  // namespace
}  // namespace tivelka
