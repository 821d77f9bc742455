#include "shell/code_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/line_breakpoints.h"
#include "editor/source_editor.h"
#include "files/host/file_io.h"
#include "files/dos/file_services.h"
#include "files/formats/memory_image.h"
#include "shell/exit_program.h"
#include "support/faulty_file_system.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "support/system_run.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

using test::contentOf;
using test::writeFile;

std::string imageWith(uint16_t cell5) {
  MemoryCells memory{};
  memory[5] = cell5;
  return memoryImageBytes(memory);
}

struct CodeCommandsTest : ::testing::Test, test::ScreenFixture {
  CodeCommandsTest() {
    app.directories = {makeDirectorySetting("C:\\"), makeDirectorySetting("C:\\")};
    initFileServices(app.fileServices, *app.fileSystem);
  }
  bool errorShown() const {
    for (const ShownFrame& frame : backend.framesAtKeyWaits())
      if (test::screenText(frame.screen).find("Ошибка") != std::string::npos ||
          test::screenText(frame.screen).find("не найден") != std::string::npos)
        return true;
    return false;
  }

  test::SystemDirectory directory;
  Shell shell{app};
  MachineState& machine = app.machine;
  MemoryEditor& editor = app.memoryEditor;
};

TEST_F(CodeCommandsTest, SaveReplacesTheWholeCurrentFileAndNeverCreatesOne) {
  machine.memory[5] = 0x123;
  editor.codeUnsaved = true;
  backend.typeScript("{Esc}");
  EXPECT_FALSE(saveCode(shell));  // NONAME.ZKB is not there
  EXPECT_TRUE(errorShown());
  EXPECT_FALSE(std::filesystem::exists("NONAME.ZKB"));
  EXPECT_TRUE(editor.codeUnsaved);

  writeFile("PROG.ZKB", std::string(600, 'x'));  // longer than an image
  app.codeFile.name = "PROG.ZKB";
  EXPECT_TRUE(saveCode(shell));
  EXPECT_EQ(contentOf("PROG.ZKB"), imageWith(0x123));
  EXPECT_FALSE(editor.codeUnsaved);
}

TEST_F(CodeCommandsTest, ARejectedImageLeavesZeroMemoryAndNoCurrentFile) {
  struct Case {
    const char* name;
    std::size_t bytes;
  } cases[] = {{"SHORT.ZKB", 511}, {"LONG.ZKB", 513}, {"EMPTY.ZKB", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.name, std::string(c.bytes, '\x01'));
    machine.memory[5] = 7;
    editor.codeUnsaved = true;
    app.warningBoxes.codeUnsaved.currentButton = WarningButton::yes;
    backend.typeScript(std::string("{Right}{Enter}") + c.name + "{Enter}{Esc}");  // not saved
    openCodeFile(shell);
    EXPECT_EQ(machine.memory, MemoryCells{});
    EXPECT_EQ(app.codeFile.name, "NONAME.ZKB");
    EXPECT_FALSE(editor.codeUnsaved);
    EXPECT_EQ(backend.keysLeft(), 0u);
  }
  // After a good image a rejected one: F2 no longer writes over the good one, but
  // behaves as before any image (NONAME.ZKB is not there).
  writeFile("GOOD.ZKB", imageWith(0x456));
  backend.typeScript("GOOD{Enter}SHORT{Enter}{Esc}");
  openCodeFile(shell);
  ASSERT_EQ(app.codeFile.name, "GOOD.ZKB");
  openCodeFile(shell);
  EXPECT_EQ(app.codeFile.name, "NONAME.ZKB");
  EXPECT_EQ(app.codeFile.directory, CodeFileName{}.directory);
  backend.typeScript("{Esc}");
  EXPECT_FALSE(saveCode(shell));
  EXPECT_TRUE(errorShown());
  EXPECT_EQ(contentOf("GOOD.ZKB"), imageWith(0x456));
  EXPECT_FALSE(std::filesystem::exists("NONAME.ZKB"));
}

// The current image file written by another copy of the program after it was loaded:
// F2, and a save from the question before the memory is cleared, ask first; only ДА
// writes, and НЕТ or ОТМЕНА keep the memory with its unsaved edits.
TEST_F(CodeCommandsTest, ASaveOverAnImageWrittenMeanwhileAsksFirst) {
  struct Case {
    bool fromNewCode;
    const char* answer;  // the box starts on НЕТ
    bool written;
  } const cases[] = {
      {false, "{Left}{Enter}", true}, {false, "{Enter}", false},    {false, "{Esc}", false},
      {true, "{Left}{Enter}", true},  {true, "{Right}{Enter}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fromNewCode ? "new " : "F2 ") + c.answer);
    writeFile("PROG.ZKB", imageWith(0x456));
    editor.codeUnsaved = false;
    backend.typeScript("PROG{Enter}");
    openCodeFile(shell);
    machine.memory[5] = 0x123;
    editor.codeUnsaved = true;
    PosixFileSystem files;
    ASSERT_TRUE(writeWholeFile(files, "PROG.ZKB", imageWith(0x789), WriteTarget::regularFileOnly).ok);
    app.warningBoxes.fileChanged.currentButton = WarningButton::no;
    const std::size_t waits = keyWaits();
    // From the question: ДА, and the same file chosen in the form.
    backend.typeScript(std::string(c.fromNewCode ? "{Enter}PROG{Enter}" : "") + c.answer);
    if (c.fromNewCode) newCode(shell);
    else EXPECT_EQ(saveCode(shell), c.written);
    EXPECT_EQ(backend.keysLeft(), 0u);
    const ScreenCells& box = frameAtKey(waits + (c.fromNewCode ? 6 : 0)).screen;
    EXPECT_EQ(test::rowText(box, 9, 19, 40), "          Файл изменён другой           ");
    EXPECT_EQ(test::rowText(box, 10, 19, 40), "        программой. Записываем?         ");
    EXPECT_EQ(test::rowAttrs(box, 14, 16, 48),
              "7Fx1 70x6 20x6 70x4 1Ex7 70x4 20x10 70x7 7Fx1 07x2");
    EXPECT_EQ(contentOf("PROG.ZKB"), imageWith(c.written ? 0x123 : 0x789));
    EXPECT_EQ(editor.codeUnsaved, !c.written);
    EXPECT_EQ(machine.memory[5], c.written && c.fromNewCode ? 0 : 0x123);
  }
  // Loaded or saved by this program itself, the file is saved over without a question.
  editor.codeUnsaved = false;
  backend.typeScript("PROG{Enter}");
  openCodeFile(shell);
  for (uint16_t cell : {0x321, 0x322}) {
    machine.memory[5] = cell;
    EXPECT_TRUE(saveCode(shell));
    EXPECT_EQ(contentOf("PROG.ZKB"), imageWith(cell));
  }
}

TEST_F(CodeCommandsTest, UnsavedEditsAreOfferedBeforeAnotherImageIsOpened) {
  writeFile("PROG.ZKB", imageWith(0x456));
  struct Case {
    const char* keys;  // the question, then the dialogs
    uint16_t cell5;    // afterwards
    bool savedFirst;
  } cases[] = {
      {"{Esc}", 7, false},                                   // cancel: nothing happens
      {"{Right}{Enter}PROG{Enter}", 0x456, false},           // no: opened without saving
      {"{Enter}MINE{Enter}PROG{Enter}", 0x456, true},        // yes: saved, then opened
      {"{Enter}{Esc}", 7, false},                            // yes, but the save is cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove("MINE.ZKB");
    machine.memory[5] = 7;
    editor.codeUnsaved = true;
    app.warningBoxes.codeUnsaved.currentButton = WarningButton::yes;
    backend.typeScript(c.keys);
    openCodeFile(shell);
    EXPECT_EQ(machine.memory[5], c.cell5);
    EXPECT_EQ(std::filesystem::exists("MINE.ZKB"), c.savedFirst);
    if (c.savedFirst) {
      EXPECT_EQ(contentOf("MINE.ZKB"), imageWith(7));
    }
    EXPECT_EQ(backend.keysLeft(), 0u);
  }
}

TEST_F(CodeCommandsTest, NewCodeClearsOnlyAfterASuccessfulSave) {
  test::FaultyFileSystem full({test::Fault(1, ENOSPC, FileOperation::write)});
  app.fileSystem = &full;
  machine.memory[5] = 7;
  editor.codeUnsaved = true;
  backend.typeScript("{Enter}PROG{Enter}{Esc}");  // yes, a name, the error box
  newCode(shell);
  EXPECT_TRUE(full.injected(0));
  EXPECT_EQ(machine.memory[5], 7);
  EXPECT_TRUE(editor.codeUnsaved);
  EXPECT_FALSE(std::filesystem::exists("PROG.ZKB"));

  app.fileSystem = &app.posixFiles;
  backend.typeScript("{Enter}PROG{Enter}");
  newCode(shell);
  EXPECT_EQ(contentOf("PROG.ZKB"), imageWith(7));
  EXPECT_EQ(machine.memory, MemoryCells{});
  EXPECT_FALSE(editor.codeUnsaved);
  EXPECT_EQ(app.codeFile.name, "PROG.ZKB");
}

// Whatever New or Open puts in its place, the memory no longer holds the text's
// translation: the text counts as changed since it (its unsaved flag as it was) and
// keeps its marks for the next one; the memory's own marks go. A command given up
// before the memory was touched changes neither.
TEST_F(CodeCommandsTest, NewAndOpenLeaveTheTextUntranslatedWithItsMarks) {
  writeFile("PROG.ZKB", imageWith(0x456));
  writeFile("SHORT.ZKB", std::string(511, '\x01'));
  struct Case {
    const char* name;
    void (*command)(Shell&);
    bool codeUnsaved;
    const char* keys;
    bool replaced;
  } const cases[] = {
      {"new", newCode, false, "", true},
      {"new, the question cancelled", newCode, true, "{Esc}", false},
      {"open", openCodeFile, false, "PROG{Enter}", true},
      {"open a rejected image", openCodeFile, false, "SHORT{Enter}{Esc}", true},
      {"open, the dialog cancelled", openCodeFile, false, "{Esc}", false},
  };
  SourceEditor& text = app.sourceEditor;
  for (const Case& c : cases) {
    for (const uint16_t saved : {uint16_t(0), kChangedSinceSaved}) {
      SCOPED_TRACE(std::string(c.name) + (saved ? ", the text unsaved" : ""));
      text.CHANGED = saved;
      app.breakpoints.lines.anchors = {0};
      app.breakpoints.lines.cells = {3};
      ASSERT_EQ(cellsOfMarkedLines(text), std::vector<uint8_t>{3});
      app.breakpoints.cells.set(0x80);
      editor.codeUnsaved = c.codeUnsaved;
      app.warningBoxes.codeUnsaved.currentButton = WarningButton::yes;
      backend.typeScript(c.keys);
      c.command(shell);
      EXPECT_EQ(backend.keysLeft(), 0u);
      EXPECT_EQ(text.CHANGED, saved | (c.replaced ? kChangedSinceTranslated : 0));
      EXPECT_EQ(markedLines(text), std::vector<int32_t>{0});
      EXPECT_EQ(cellsOfMarkedLines(text).empty(), c.replaced) << "no run stops at the mark";
      EXPECT_EQ(app.breakpoints.cells.none(), c.replaced);
    }
  }
}

TEST_F(CodeCommandsTest, LeavingAsksAboutUnsavedEditsAfterTheText) {
  struct Case {
    const char* keys;  // the exit question, then the memory-image question
    bool leaves;
    bool saved;
  } cases[] = {
      {"{Left}{Enter}{Esc}", false, false},
      {"{Left}{Enter}{Enter}{Esc}", false, false},  // the save dialog cancelled
      {"{Left}{Enter}{Right}{Enter}", true, false},
      {"{Left}{Enter}{Enter}MINE{Enter}", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove("MINE.ZKB");
    editor.codeUnsaved = true;
    app.fileServices.running = true;
    app.warningBoxes.leaveProgram.currentButton = WarningButton::no;
    app.warningBoxes.codeUnsaved.currentButton = WarningButton::yes;
    backend.typeScript(c.keys);
    EXPECT_EQ(exitProgram(shell), c.leaves);
    EXPECT_EQ(std::filesystem::exists("MINE.ZKB"), c.saved);
    EXPECT_EQ(backend.keysLeft(), 0u);
  }
}

}  // namespace
}  // namespace tivelka
