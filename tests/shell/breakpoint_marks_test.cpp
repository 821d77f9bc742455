// Breakpoints set, moved and taken away after a translation, in both views, on the
// whole system: a run stops only where the user sees a mark, and at every mark that
// shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/cp866.h"
#include "editor/line_breakpoints.h"
#include "files/formats/memory_image.h"
#include "files/formats/start_file.h"
#include "files/host/file_system.h"
#include "screens/machine/run_rig.h"
#include "shell/system.h"
#include "translate/assembler.h"
#include "support/fake_hardware_probe.h"
#include "support/temporary_directory.h"
#include "support/screen_text.h"
#include "support/system_run.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;
using test::screenText;

// Row attributes of a text line in the editor's window (its top line the text's
// first) and of a cell's entry on page 0 of the code editor.
constexpr const char* kPlainLine = "1Ex64";
constexpr const char* kMarkedLine = "5Fx64";
constexpr const char* kExecutedLine = "20x64";
constexpr const char* kPlainCell = "8Ex2 87x1 8Fx3";
constexpr const char* kMarkedCell = "5Fx2 87x1 8Fx3";
std::string lineAttrs(const ScreenCells& shown, int line) {
  return rowAttrs(shown, 2 + line, 1, 64);
}
std::string cellAttrs(const ScreenCells& shown, int cell) {
  return rowAttrs(shown, 2 + cell % 16, 8 * (cell / 16) + 2, 6);
}
std::string instructionShown(const ScreenCells& shown) { return rowText(shown, 20, 31, 3); }
bool runEndedShown(const ScreenCells& shown) {
  return screenText(shown).find("Исполнение завершено успешно.") != std::string::npos;
}

// The examples' CIKL.ZKS, whose lines 4 to 12 gave cells 1 to 9: line 7 the IPRT of
// cell 4, line 8 the ADD of cell 5, line 12 the HLT of cell 9. Lines 0-2 are comments,
// line 3 the ENT that gives no cell.
constexpr int kIprtLine = 7, kIprtCell = 4, kAddLine = 8, kAddCell = 5, kHltLine = 12, kHltCell = 9;

// The whole system started on a file of drive C:, every key arriving long after the
// one before, so that each run has ended or stopped when the next comes.
struct BreakpointMarksTest : ::testing::Test {
  BreakpointMarksTest() {
    app.directories = {makeDirectorySetting("C:\\"), makeDirectorySetting("C:\\")};
    std::filesystem::copy_file(std::filesystem::path(TIVELKA_SOURCE_DIR) / "examples/CIKL.ZKS",
                               "CIKL.ZKS");
  }
  // Adds keys (UTF-8, in key script names) to the script; answers the number of the
  // read after them, whose frame shows what they left.
  std::size_t keys(std::string_view utf8) {
    std::string cp866;
    EXPECT_TRUE(utf8ToCp866(utf8, cp866));
    return backend.scriptApart(cp866);
  }
  void run(const char* file = "CIKL.ZKS") {
    PosixFileSystem files;
    const StartFile start =
        readStartFile(files, std::filesystem::current_path().string(), file, 20001);
    ASSERT_EQ(start.error, "");
    try {
      runSystem(app, probe, "no-data-directory", &start);
      ADD_FAILURE() << "the system ended before its keys did";
    } catch (const KeyScriptExhausted&) {
    }
  }
  const ScreenCells& at(std::size_t read) const { return backend.framesAtReads.at(read).screen; }

  test::SystemDirectory directory;
  test::RunBackend backend;
  Application app{backend};
  test::FakeProbe probe;
};

// Closes the About box, translates (ДА, then a key) and runs the program to its end.
constexpr std::string_view kTranslatedAndRun = "{Enter}{F9}{Enter}{Enter}{Enter}";
// `times` presses of Down: the cursor that many lines or cells on.
std::string down(int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += "{Down}";
  return script;
}

TEST_F(BreakpointMarksTest, AMarkSetTakenAwayOrMovedAfterATranslationActsAtOnce) {
  keys(kTranslatedAndRun);
  const std::size_t marked = keys(down(kIprtLine) + "{CtrlF8}");
  const std::size_t stopped = keys("{F9}");
  const std::size_t unmarked = keys("{Esc}{CtrlF8}");
  const std::size_t ranThrough = keys("{F9}");
  // A line inserted above: the text must be translated again, and the mark has
  // moved down with its line.
  const std::size_t moved = keys("{Enter}{CtrlF8}{Up}{Up}{Up}{Home}{Enter}");
  const std::size_t stoppedAgain = keys("{F9}{Enter}{Enter}");
  keys("{Esc}");
  run();

  EXPECT_EQ(lineAttrs(at(marked), kIprtLine), kMarkedLine);
  EXPECT_EQ(instructionShown(at(stopped)), "C00") << "stopped before the IPRT";
  EXPECT_EQ(lineAttrs(at(stopped), kIprtLine), kExecutedLine);
  EXPECT_FALSE(runEndedShown(at(stopped)));
  EXPECT_EQ(lineAttrs(at(unmarked), kIprtLine), kPlainLine);
  EXPECT_TRUE(runEndedShown(at(ranThrough))) << "no stop where no mark shows";
  EXPECT_EQ(lineAttrs(at(moved), kIprtLine + 1), kMarkedLine);
  EXPECT_EQ(lineAttrs(at(moved), kIprtLine), kPlainLine);
  EXPECT_EQ(instructionShown(at(stoppedAgain)), "C00");
  EXPECT_EQ(lineAttrs(at(stoppedAgain), kIprtLine + 1), kExecutedLine);
}

TEST_F(BreakpointMarksTest, EachViewShowsTheOthersMarksAndStopsAtThem) {
  keys(std::string(kTranslatedAndRun) + down(kIprtLine) + "{CtrlF8}");
  const std::size_t inCodeView = keys("{F5}");
  // The code editor's cursor from cell 0 to the IPRT's cell, whose mark it takes
  // away, then to the HLT's cell, which marks the HLT's line.
  const std::size_t unmarkedThere = keys(down(kIprtCell) + "{CtrlF8}");
  const std::size_t markedThere = keys(down(kHltCell - kIprtCell) + "{CtrlF8}");
  const std::size_t backInText = keys("{F5}");
  const std::size_t stopped = keys("{F9}");
  keys("{Esc}");
  run();

  EXPECT_EQ(cellAttrs(at(inCodeView), kIprtCell), kMarkedCell) << "the line's mark on its cell";
  EXPECT_EQ(cellAttrs(at(inCodeView), kIprtCell + 1), kPlainCell);
  EXPECT_EQ(cellAttrs(at(unmarkedThere), kIprtCell), kPlainCell);
  EXPECT_EQ(cellAttrs(at(markedThere), kHltCell), kMarkedCell);
  EXPECT_EQ(lineAttrs(at(backInText), kIprtLine), kPlainLine);
  EXPECT_EQ(lineAttrs(at(backInText), kHltLine), kMarkedLine);
  EXPECT_EQ(instructionShown(at(stopped)), "F00");
  EXPECT_EQ(lineAttrs(at(stopped), kHltLine), kExecutedLine);
  EXPECT_EQ(markedLines(app.sourceEditor), std::vector<int32_t>{kHltLine});
  EXPECT_TRUE(app.breakpoints.cells.none()) << "both marks are the lines'";
}

// While the text differs from the translation in memory, a cell marked in the code
// editor is the memory's own: the text view cannot show it, so its runs pass it, and
// the text's marks, which have no cells yet, show on none.
TEST_F(BreakpointMarksTest, MarksMadeWhileTheTextIsChangedActOnlyWhereTheyShow) {
  // The HLT's line marked, then a comment changed.
  keys(std::string(kTranslatedAndRun) + down(kHltLine) + "{CtrlF8}{CtrlPgUp}{End}x");
  const std::size_t inCodeView = keys("{F5}");
  const std::size_t marked = keys(down(kAddCell) + "{CtrlF8}");
  const std::size_t stoppedInCode = keys("{F9}");
  const std::size_t inText = keys("{Esc}{F5}");
  const std::size_t ranAsItIs = keys("{F9}{Right}{Enter}");  // НЕТ: the memory as it is
  // ДА again: the question starts where it was last left.
  const std::size_t stoppedAfterTranslating = keys("{Enter}{F9}{Left}{Enter}{Enter}");
  const std::size_t codeViewAfter = keys("{Esc}{F5}");
  keys("{Home}");
  run();

  EXPECT_EQ(cellAttrs(at(inCodeView), kHltCell), kPlainCell) << "no cell of the changed text";
  EXPECT_EQ(cellAttrs(at(marked), kAddCell), kMarkedCell);
  EXPECT_EQ(instructionShown(at(stoppedInCode)), "A0B");
  EXPECT_EQ(rowAttrs(at(stoppedInCode), 2 + kAddCell, 2, 6), "70x6");
  EXPECT_EQ(lineAttrs(at(inText), kAddLine), kPlainLine);
  EXPECT_EQ(lineAttrs(at(inText), kHltLine), kMarkedLine);
  EXPECT_TRUE(runEndedShown(at(ranAsItIs))) << "neither mark acts on the memory as it is";
  EXPECT_EQ(lineAttrs(at(stoppedAfterTranslating), kHltLine), kExecutedLine)
      << "translated, the line's mark stops the run and the memory's is gone";
  EXPECT_EQ(instructionShown(at(stoppedAfterTranslating)), "F00");
  EXPECT_EQ(cellAttrs(at(codeViewAfter), kAddCell), kPlainCell);
  EXPECT_EQ(cellAttrs(at(codeViewAfter), kHltCell), kMarkedCell);
}

TEST_F(BreakpointMarksTest, ALineWithoutACellTakesNoMarkOnceTranslatedAndLosesItAtTheNext) {
  keys(kTranslatedAndRun);
  const std::size_t refused = keys("{CtrlF8}");  // a comment, the text as translated
  const std::size_t afterKey = keys("{Enter}");
  // Changed, the comment's mark and the ENT's wait for the next translation, which
  // drops them and says so when the editor is back.
  const std::size_t kept = keys("{End}x{CtrlF8}" + down(3) + "{CtrlF8}");
  const std::size_t dropped = keys("{F9}{Enter}{Enter}{Enter}");
  const std::size_t afterMessage = keys("{Enter}");
  keys("{Home}");
  run();

  const std::string message = test::padded(kLineWithoutCommand, 64);
  // The cursor on the first line: the message on the last row.
  EXPECT_EQ(rowText(at(refused), 17, 1, 64), message);
  EXPECT_EQ(rowAttrs(at(refused), 17, 1, 64), "4Fx64");
  EXPECT_EQ(lineAttrs(at(afterKey), 0), kPlainLine);
  EXPECT_EQ(lineAttrs(at(afterKey), 15), kPlainLine) << "the text back on the message row";
  EXPECT_EQ(lineAttrs(at(kept), 0), kMarkedLine);
  EXPECT_EQ(lineAttrs(at(kept), 3), kMarkedLine);
  EXPECT_EQ(rowText(at(dropped), 2, 1, 64), message);
  EXPECT_EQ(lineAttrs(at(afterMessage), 0), kPlainLine);
  EXPECT_EQ(lineAttrs(at(afterMessage), 3), kPlainLine);
  EXPECT_TRUE(markedLines(app.sourceEditor).empty());
}

// New and Open of an image replace the memory that the text's marks stood on: the
// text counts as changed since its translation, so its marks stay, shown, and wait
// for the next translation. НЕТ runs the memory as it is, past them; ДА translates,
// and the marks stop the run.
TEST_F(BreakpointMarksTest, NewCodeLeavesTheTextsMarksToItsNextTranslation) {
  keys(std::string(kTranslatedAndRun) + down(kIprtLine) + "{CtrlF8}{F5}");
  const std::size_t cleared = keys("{F10}{Right}{Enter}Н");
  const std::size_t backInText = keys("{F5}");
  const std::size_t stopped = keys("{F9}{Enter}{Enter}");
  keys("{Esc}");
  run();

  EXPECT_EQ(cellAttrs(at(cleared), kIprtCell), kPlainCell) << "no translation in memory";
  EXPECT_EQ(lineAttrs(at(backInText), kIprtLine), kMarkedLine);
  EXPECT_EQ(instructionShown(at(stopped)), "C00") << "translated, the mark stops the run";
  EXPECT_EQ(lineAttrs(at(stopped), kIprtLine), kExecutedLine);
}

// The same program as the text's, opened as an image after the text was translated,
// then a mark set in the text: the memory is not the text's translation, so F9 asks.
TEST_F(BreakpointMarksTest, AMarkSetAfterAnImageWasOpenedWaitsForTheTranslationF9Offers) {
  const AssemblyResult image = assembleSource(test::contentOf("CIKL.ZKS"));  // ends with 0x1A
  ASSERT_TRUE(image.succeeded());
  test::writeFile("IMG.ZKB", memoryImageBytes(image.memory));
  keys(std::string(kTranslatedAndRun) + "{F5}{F3}IMG{Enter}{F5}");
  const std::size_t marked = keys(down(kIprtLine) + "{CtrlF8}");
  const std::size_t asked = keys("{F9}");
  const std::size_t ranAsItIs = keys("{Right}{Enter}");  // НЕТ
  const std::size_t askedAgain = keys("{Enter}{F9}");
  const std::size_t stopped = keys("{Left}{Enter}{Enter}");  // ДА, and a key
  const std::size_t inCodeView = keys("{Esc}{F5}");
  keys("{Home}");
  run();

  EXPECT_EQ(lineAttrs(at(marked), kIprtLine), kMarkedLine);
  for (std::size_t question : {asked, askedAgain})
    EXPECT_NE(screenText(at(question)).find("Программа не откомпилирована"), std::string::npos);
  EXPECT_TRUE(runEndedShown(at(ranAsItIs))) << "the image run as it is, past the mark";
  EXPECT_EQ(instructionShown(at(stopped)), "C00");
  EXPECT_EQ(lineAttrs(at(stopped), kIprtLine), kExecutedLine);
  EXPECT_EQ(cellAttrs(at(inCodeView), kIprtCell), kMarkedCell);
  EXPECT_EQ(app.sourceEditor.CHANGED, 0) << "translated, and saved as it was loaded";
}

// Each step of the examples' self-modifying SAMOMOD.ZKS, whose 27 lines do not fit the
// window, taken back and taken again: the screen after the step back is the screen
// before the step, the text scrolled as it was (its jumps scroll it both ways).
TEST_F(BreakpointMarksTest, EveryStepTakenBackLeavesTheScreenAsTheStepFoundIt) {
  std::filesystem::copy_file(std::filesystem::path(TIVELKA_SOURCE_DIR) / "examples/SAMOMOD.ZKS",
                             "SAMOMOD.ZKS");
  constexpr int kSteps = 50;
  std::size_t before = keys("{Enter}{F8}{Enter}{Enter}");
  std::vector<std::size_t> stepped;
  for (int step = 0; step < kSteps; ++step) stepped.push_back(keys("{Enter}{ShiftF8}{Enter}"));
  keys("{Esc}");
  run("SAMOMOD.ZKS");

  int scrolled = 0;
  for (int step = 0; step < kSteps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::size_t after = stepped[size_t(step)];
    ASSERT_EQ(at(after - 1), at(before)) << "the step taken back";
    ASSERT_EQ(at(after), at(after - 2)) << "and taken again";
    if (rowText(at(before), 2) != rowText(at(after), 2)) ++scrolled;
    before = after;
  }
  EXPECT_GE(scrolled, 4) << "the steps scrolled the text";
}

}  // namespace
}  // namespace tivelka
