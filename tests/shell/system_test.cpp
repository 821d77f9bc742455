/*
 * Drives the whole application without a display: a SystemRun is fed scripted keys, and the tests
 * then read the recorded frames, the application's state and the disk. Frames are numbered by key
 * waits, so frame 0 precedes the first key and frame(keyCount(keys)) is the screen once those keys
 * are used; many checks depend on that arithmetic. A run starts under the About box, which one key
 * closes. It yields an exit status if the program left, and nothing if the keys ran out first. The
 * SystemDirectory is made before the SystemRun, and files are then named relative to it.
 */
#include "shell/system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/cp866.h"
#include "shell/exit_program.h"
#include "files/formats/emergency_save.h"
#include "files/formats/start_file.h"
#include "screens/help/help_pages.h"
#include <memory>
#include "support/screen_text.h"
#include "support/system_run.h"

namespace tivelka {
namespace {

using test::kLeave;
using test::kPastAbout;
using test::rowAttrs;
using test::rowText;
using test::screenText;
using test::trimmed;

struct SystemTest : ::testing::Test {
  // Members are built in this order and destroyed in reverse, so the directory is there before the
  // system and outlasts it. app refers into system and must stay after it.
  test::SystemDirectory directory;
  test::SystemRun system;
  Application& app = system.app;
};

TEST_F(SystemTest, FromStartUpThroughTheAboutBoxToTheFarewell) {
  // An ASSERT, since without a normal exit there is no farewell to look at further down.
  ASSERT_EQ(system.run(std::string(kPastAbout) + std::string(kLeave)), kExitNormal);
  // The About box over the main screen, then the main screen alone.
  EXPECT_NE(screenText(system.frame(0)).find("О программе"), std::string::npos);
  const ScreenCells& main = system.frame(1);
  EXPECT_EQ(screenText(main).find("О программе"), std::string::npos);
  EXPECT_EQ(trimmed(rowText(main, 0)),
            "  Ё  Файл  Редактор  Выполнение  Код  Опции                             Помощь");
  EXPECT_EQ(trimmed(rowText(main, 24)),
            "  F1 Помощь  F2 Записать  F3 Считать  F5 Код  F8 Отладка  F9 Запуск  F10 Меню");
  // The row is cut at column 66: 66 columns of editor and 14 of the panel make up the 80, so a
  // title found in one part cannot come from the other.
  EXPECT_NE(rowText(main, 1, 0, 66).find("NONAME.ZKS"), std::string::npos);
  EXPECT_EQ(trimmed(rowText(main, 1, 66, 14)), "╔══ Табло ═══╗");
  EXPECT_NE(rowText(main, 19).find("Состояние процессора"), std::string::npos);

  // The farewell: one line in white, every other cell blank, the cursor below it.
  const ScreenCells& farewell = system.backend.screen();
  for (int row = 0; row < kScreenRows; ++row) {
    if (row == kFarewellRow) {
      EXPECT_EQ(rowText(farewell, row), std::string(34, ' ') + "До встречи." + std::string(35, ' '));
      // Each group is an attribute in hex and the number of cells it runs for: 34 + 11 + 35 make
      // the 80 columns, and 0F, bright white on black, covers the 11 characters of the text.
      EXPECT_EQ(rowAttrs(farewell, row), "07x34 0Fx11 07x35");
    } else {
      EXPECT_EQ(rowAttrs(farewell, row), "07x80") << row;
      EXPECT_EQ(trimmed(rowText(farewell, row)), "") << row;
    }
  }
  EXPECT_TRUE(system.backend.cursor().visible);
  EXPECT_EQ(system.backend.cursor().row, kFarewellCursorRow);
  EXPECT_EQ(system.backend.cursor().column, 0);
  // The state has to be wound up along with the picture: no window left on the stack, and running
  // cleared. An exit that is called off leaves running set.
  EXPECT_TRUE(app.windowStack.empty());
  EXPECT_FALSE(app.fileServices.running);
}

}  // namespace
}  // namespace tivelka

namespace tivelka {
namespace {

std::string repeat(std::string_view keys, int times) {
  std::string script;
  // A count of zero gives an empty string, which menu relies on for the first bar item.
  for (int i = 0; i < times; ++i) script += keys;
  return script;
}
// F10, the bar item (from the first, where a fresh bar stands), its pull-down, a hot letter.
std::string menu(int barItem, std::string_view hotLetterCp866) {
  // Enter opens the pull-down and the letter picks the command. For tRun, which is 4, this gives
  // F10, three times Right, Enter and the letter. The letter is passed in CP866, the encoding of
  // the key scripts.
  return "{F10}" + repeat("{Right}", barItem - 1) + "{Enter}" + std::string(hotLetterCp866);
}
// Bar items of the text-mode bar and of the code-mode bar.
enum TextBar { tSystem = 1, tFile, tEdit, tRun, tCode, tOptions, tHelp };
// Without an editor item the later ones move up: cRun is 3 where tRun is 4, and a 4 used in code
// mode would open cText. Choose the enum by the mode the system is in when the menu keys are read.
enum CodeBar { cSystem = 1, cFile, cRun, cText, cOptions, cHelp };

// Loads the 5 kept at A, prints it and halts. ENT lands in cell 0 and IPRT in cell 2, which the
// checks on memory and on the instruction register count on. No Enter follows the last line, so
// the text ends right after the 5.
constexpr std::string_view kProgram = "ENT{Enter}LDA (A){Enter}IPRT{Enter}HLT{Enter}A: DW 5";

bool shows(const ScreenCells& screen, std::string_view utf8) {
  return screenText(screen).find(utf8) != std::string::npos;
}
std::string textOf(const Application& app) { return cp866ToUtf8(app.sourceEditor.text()); }

// A cell is stored as two bytes, low byte first, so 256 cells fill the 512 bytes. 0xF00 becomes 00
// 0F.
std::string imageWithFirstCell(uint16_t cell) {
  std::string image(512, '\0');
  image[0] = static_cast<char>(cell & 0xFF);
  image[1] = static_cast<char>(cell >> 8);
  return image;
}

// How many keys a script holds.
std::size_t keyCount(std::string_view script) {
  // A name in braces is several characters but one key, so the length of the script would not do.
  // A throwaway backend parses it and reports the keys still unread; the result doubles as the
  // number of the frame shown after them.
  HeadlessBackend counter;
  counter.typeScript(script);
  return counter.keysLeft();
}

// One row of the command table. prepare acts on the system before a key is read, then before and
// command are typed as one script, and check gets the system together with the frame that stood
// between the two. prepare has a default because calling an empty std::function throws, and many
// rows give none.
struct CommandCase {
  const char* name;
  std::string before;   // keys that lead up to the command (after the About box)
  std::string command;  // the menu keys and what answers the command's windows
  std::function<void(test::SystemRun&, const ScreenCells& beforeCommand)> check;
  std::function<void(test::SystemRun&)> prepare = [](test::SystemRun&) {};
};

// For commands that open a window and close it again: the screen must come back whole, so a
// remnant of the window shows up here.
void expectRestored(test::SystemRun& system, const ScreenCells& beforeCommand) {
  EXPECT_EQ(system.lastFrame(), beforeCommand);
}

TEST(SystemCommands, EveryMenuCommandDoesWhatItsTableSays) {
  const std::string codeMode = "{F5}";
  const auto restored = [](test::SystemRun& system, const ScreenCells& before) {
    expectRestored(system, before);
  };
  // The values follow the member order of CommandCase. The keys after menu() answer the windows
  // the command opens, so when a command gains or loses a window its keys must change too, or the
  // surplus ones go to whatever is open by then.
  const std::vector<CommandCase> cases = {
      {"about", "", menu(tSystem, "п"_cp866) + "{Enter}", restored},
      {"about in code mode", codeMode, menu(cSystem, "п"_cp866) + "{Tab}", restored},
      {"directories", "", menu(tOptions, "Д"_cp866) + "{Esc}", restored},
      {"save state", "", menu(tOptions, "З"_cp866),
       [](test::SystemRun& system, const ScreenCells& before) {
         expectRestored(system, before);
         // 160 bytes make up a saved state; the 100 that the next row writes beforehand are too
         // few.
         EXPECT_EQ(test::contentOf("VROK.ZKR").size(), 160u);
       }},
      {"load state of a short file", "", menu(tOptions, "С"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         EXPECT_TRUE(shows(system.lastFrame(), "Ошибка"));  // the DOS error box
         // The failed load must not leave the directory filled with the x's of the short file.
         EXPECT_EQ(directoryText(system.app.directories.sourceDirectory), "C:\\");
       },
       [](test::SystemRun&) { test::writeFile("VROK.ZKR", std::string(100, 'x')); }},
      {"code editor", "", menu(tCode, "Р"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         // Текст is an item of the code bar that the text bar lacks, so finding it on row 0 tells
         // the mode.
         EXPECT_TRUE(rowText(system.lastFrame(), 0).find("Текст") != std::string::npos);
       }},
      {"text editor", codeMode, menu(cText, "Р"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         // Frame 1 was shown before the {F5} was used, so it holds the text bar to compare with.
         EXPECT_EQ(rowText(system.lastFrame(), 0), rowText(system.frame(1), 0));
         EXPECT_NE(rowText(system.lastFrame(), 1).find("NONAME.ZKS"), std::string::npos);
       }},
      {"view code", "", menu(tCode, "П"_cp866) + "{Esc}", restored},
      {"compile", std::string(kProgram), menu(tRun, "К"_cp866) + "{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         // 0x001 is what ENT, the first line of the program, translates to.
         EXPECT_EQ(system.app.machine.memory[0], 0x001);
         // A single bit is tested, because the typed text has still not been saved.
         EXPECT_EQ(system.app.sourceEditor.CHANGED & kChangedSinceTranslated, 0);
       }},
      {"run after translating", std::string(kProgram), menu(tRun, "З"_cp866) + "{Enter}{Enter}{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         EXPECT_EQ(system.app.machine.status, statusFinished);
         // The 12 cells from column 67 lie inside the frame of the 14-column panel, where IPRT has
         // written the value of A.
         EXPECT_EQ(rowText(system.lastFrame(), 22, 67, 12), "  5         ");
       }},
      {"step after translating", std::string(kProgram), menu(tRun, "О"_cp866) + "{Enter}{Enter}{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         EXPECT_EQ(system.app.machine.instructionRegister, 2);  // LDA done, IPRT next
       }},
      {"decompile", "", menu(tCode, "Д"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         // prepare put 0xF00, the code of HLT, into cell 1 and nothing was typed, so a HLT in the
         // editor can only have come from memory.
         EXPECT_NE(textOf(system.app).find("HLT"), std::string::npos);
         EXPECT_NE(rowText(system.lastFrame(), 1).find("NONAME.ZKS"), std::string::npos);
       },
       [](test::SystemRun& system) { system.app.machine.memory[1] = 0xF00; }},
      {"decompile in code mode switches to the text", codeMode, menu(cText, "Д"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         // Here the command has to change the mode by itself: Редактор is an item of the text bar.
         EXPECT_NE(rowText(system.lastFrame(), 0).find("Редактор"), std::string::npos);
         EXPECT_NE(textOf(system.app).find("HLT"), std::string::npos);
       },
       [](test::SystemRun& system) { system.app.machine.memory[1] = 0xF00; }},
      {"compile in code mode", std::string(kProgram) + codeMode, menu(cRun, "К"_cp866) + "{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         // The program was typed before the {F5}, so translating in code mode works on the text
         // kept in the editor, and the memory view must show the new cells.
         EXPECT_EQ(system.app.machine.memory[0], 0x001);
         EXPECT_NE(screenText(system.lastFrame()).find("001"), std::string::npos);
       }},
      {"run in code view", codeMode, menu(cRun, "З"_cp866) + "{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         // Nothing was typed or translated before this, so the machine runs the cells it started
         // with.
         EXPECT_EQ(system.app.machine.status, statusFinished);
       }},
      {"step in code view", codeMode, menu(cRun, "О"_cp866) + "{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         EXPECT_EQ(system.app.machine.instructionRegister, 1);
       }},
      {"new code after No clears", codeMode, menu(cFile, "Н"_cp866) + "{Right}{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         // {Right} moves to НЕТ in the offer to save, so the changed cell is dropped and the
         // memory cleared.
         EXPECT_EQ(system.app.machine.memory[5], 0);
       },
       [](test::SystemRun& system) {
         system.app.machine.memory[5] = 7;
         // The cell is written past the memory editor, so the flag behind the offer to save has to
         // be raised by hand.
         system.app.memoryEditor.codeUnsaved = true;
       }},
      {"new code after Cancel keeps the memory", codeMode, menu(cFile, "Н"_cp866) + "{Esc}",
       [](test::SystemRun& system, const ScreenCells& before) {
         EXPECT_EQ(system.app.machine.memory[5], 7);
         expectRestored(system, before);
       },
       [](test::SystemRun& system) {
         system.app.machine.memory[5] = 7;
         system.app.memoryEditor.codeUnsaved = true;
       }},
      {"save the never-saved image", codeMode, menu(cFile, "З"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         // Plain save does not ask for a name: an image that has had no file is reported as not
         // found, and the default name is not created.
         EXPECT_TRUE(shows(system.lastFrame(), "Файл не найден"));
         EXPECT_FALSE(std::filesystem::exists("NONAME.ZKB"));
       }},
      {"save as, then save again", codeMode,
       menu(cFile, "ф"_cp866) + "PROG{Enter}" + menu(cFile, "З"_cp866),
       [](test::SystemRun& system, const ScreenCells&) {
         EXPECT_EQ(test::contentOf("PROG.ZKB").size(), 512u);
         // Cell 5 starts at byte 10, as each cell takes two bytes, and the low byte comes first.
         EXPECT_EQ(test::contentOf("PROG.ZKB")[10], 7);
         // The extension is added to the typed PROG. The name is then remembered, which lets the
         // second save go through without a form.
         EXPECT_EQ(system.app.codeFile.name, "PROG.ZKB");
         EXPECT_FALSE(system.app.memoryEditor.codeUnsaved);
       },
       [](test::SystemRun& system) {
         system.app.machine.memory[5] = 7;
         system.app.memoryEditor.codeUnsaved = true;
       }},
      {"open an image", codeMode, menu(cFile, "О"_cp866) + "PROG{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         // Bytes 2 and 3 of the file are 00 0F, which is cell 1 with its low byte first. The first
         // four bytes are given with an explicit length, because the leading zero would otherwise
         // end the string at once.
         EXPECT_EQ(system.app.machine.memory[1], 0x0F00);
         EXPECT_EQ(system.app.codeFile.name, "PROG.ZKB");
         EXPECT_NE(screenText(system.lastFrame()).find("F00"), std::string::npos);
       },
       [](test::SystemRun&) { test::writeFile("PROG.ZKB", std::string("\0\0\0\x0F", 4) + std::string(508, '\0')); }},
      {"exit", "", menu(tFile, "В"_cp866) + "{Left}{Enter}",
       [](test::SystemRun& system, const ScreenCells&) {
         EXPECT_TRUE(shows(system.backend.screen(), "До встречи."));
       }},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory and system for each row, so the files and unsaved flags of one command do
    // not leak into the next.
    test::SystemDirectory directory;
    test::SystemRun system;
    c.prepare(system);
    const std::string lead = std::string(kPastAbout) + c.before;
    system.run(lead + c.command);
    // The frame after the lead's keys is the screen just before the command. With {F5} following
    // the About key that is frame 2.
    c.check(system, system.frame(keyCount(lead)));
  }
}

}  // namespace
}  // namespace tivelka

namespace tivelka {
namespace {

TEST(SystemExit, TheExitQuestionAnsweredEachWay) {
  // The box opens on НЕТ, with ДА to its left and ОТМЕНА to its right, so a bare Enter stays in
  // the program.
  struct Case {
    const char* keys;
    bool leaves;
  } cases[] = {
      {"{AltX}{Enter}", false},          // НЕТ, where the box starts
      {"{AltX}{Esc}", false},
      {"{AltX}{Right}{Enter}", false},   // ОТМЕНА
      {"{AltX}{Left}{Enter}", true},     // ДА
      {"{F5}{AltX}{Left}{Enter}", true},  // from code-editor mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    test::SystemDirectory directory;
    test::SystemRun system;
    const std::optional<int> status = system.run(std::string(kPastAbout) + c.keys);
    EXPECT_EQ(status.has_value(), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(*status, kExitNormal);
    } else {
      EXPECT_EQ(system.lastFrame(), system.frame(1));  // back in the editor as it was
    }
  }
}

// Leaving with a changed text offers to save it, and a changed memory image after it.
TEST(SystemExit, ChangedWorkIsOfferedForSavingOnTheWayOut) {
  // The offer to save opens on ДА, unlike the exit question: {Right} reaches НЕТ, and {Left} goes
  // round the end to ОТМЕНА. The image's offer comes after the text's and works alike; ОТМЕНА
  // there still keeps the program running, although the text's offer was already answered НЕТ.
  struct Case {
    const char* name;
    std::string keys;  // after the text is typed and the exit question answered ДА
    bool leaves;
    bool saved;
  } cases[] = {
      {"НЕТ leaves without saving", "{Right}{Enter}", true, false},
      {"ДА saves through the form and leaves", "{Enter}PROG{Enter}", true, true},
      {"ДА with the form cancelled stays", "{Enter}{Esc}", false, false},
      {"ОТМЕНА stays", "{Left}{Enter}", false, false},
      {"Esc stays", "{Esc}", false, false},
      {"НЕТ, then the memory image's ОТМЕНА stays", "{F5}1{F5}" + std::string(kLeave) +
                                                     "{Right}{Enter}{Left}{Enter}",
       false, false},
      {"НЕТ, then the memory image's НЕТ leaves", "{F5}1{F5}" + std::string(kLeave) +
                                                   "{Right}{Enter}{Right}{Enter}",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SystemDirectory directory;
    test::SystemRun system;
    // Rows that start with {F5} first change the image, by typing 1 in code mode and going back,
    // and hold kLeave themselves. The others get it put in before their keys. A new row that
    // begins with {F5} must therefore bring its own kLeave.
    const bool viaCodeMode = c.keys.rfind("{F5}", 0) == 0;
    const std::string script = std::string(kPastAbout) + std::string(kProgram) +
                               (viaCodeMode ? "" : std::string(kLeave)) + c.keys;
    const std::optional<int> status = system.run(script);
    EXPECT_EQ(status.has_value(), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(*status, kExitNormal);
    } else {
      // Staying means being back in the editor with the windows closed and the typed text intact.
      EXPECT_TRUE(system.app.windowStack.empty());
      EXPECT_TRUE(shows(system.lastFrame(), "A: DW 5"));
    }
    EXPECT_EQ(std::filesystem::exists("PROG.ZKS"), c.saved);
    if (c.saved) {
      // Line breaks are written as CR LF and a 0x1A closes the file, though it was not typed.
      EXPECT_EQ(test::contentOf("PROG.ZKS"), "ENT\r\nLDA (A)\r\nIPRT\r\nHLT\r\nA: DW 5\x1A");
    }
    // No row answers ДА for the image, so its default file must not appear.
    EXPECT_FALSE(std::filesystem::exists("NONAME.ZKB"));
  }
}

TEST(SystemKeys, HotKeysAndTheirAltDigitAliasesInBothModes) {
  struct Case {
    const char* name;
    // Where an F key and its Alt-digit are both pressed, Esc closes the first window, so the last
    // frame shows what the Alt-digit opened. F7 is pressed in both modes, and the second F5
    // returns to the text so that the last frame can equal frame 1.
    std::vector<Key> keys;  // after the About box
    std::function<void(const test::SystemRun&)> check;
  } cases[] = {
      {"F1 and Alt-1 show the instruction set", {keys::kF1, keys::kEsc, keys::altDigit(1)},
       [](const test::SystemRun& system) {
         EXPECT_TRUE(shows(system.lastFrame(), "Система команд"));
       }},
      {"F4 shows the diagnostics", {keys::altDigit(4)},
       [](const test::SystemRun& system) {
         EXPECT_TRUE(shows(system.lastFrame(), "VIDEO_MODE = 3 "));
         EXPECT_TRUE(shows(system.lastFrame(), " DEPTH = "));
       }},
      {"F6 shows the memory in both modes", {keys::kF6, keys::kEsc, keys::kF5, keys::altDigit(6)},
       [](const test::SystemRun& system) { EXPECT_TRUE(shows(system.lastFrame(), "Память ЭВМ")); }},
      {"F7 does nothing", {keys::kF7, keys::kF5, keys::kF7, keys::kF5},
       [](const test::SystemRun& system) { EXPECT_EQ(system.lastFrame(), system.frame(1)); }},
      {"Alt-5 switches modes", {keys::altDigit(5)},
       [](const test::SystemRun& system) {
         EXPECT_TRUE(rowText(system.lastFrame(), 0).find("Текст") != std::string::npos);
       }},
      {"Alt-0 opens the menu bar", {keys::altDigit(0)},
       [](const test::SystemRun& system) {
         // Columns 1 to 3 are the blank, the letter and the blank of the first item: 0x20 is black
         // on green, and 0x24 is red on the same green for the hot letter.
         EXPECT_EQ(rowAttrs(system.lastFrame(), 0, 1, 3), "20x1 24x1 20x1");  // Ё highlighted
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SystemDirectory directory;
    test::SystemRun system;
    // This key closes the About box. run is then given an empty script, so the keys pushed here
    // are what the system reads, in this order.
    system.backend.pushKey(keys::kEnter);
    for (const Key& key : c.keys) system.backend.pushKey(key);
    EXPECT_FALSE(system.run("").has_value());
    c.check(system);
  }
}

TEST(SystemHelp, EveryHelpPageOpensScrollsToItsEndAndCloses) {
  struct Case {
    std::string_view hot;  // in the help menu
    // A pointer to member, because the pages belong to a system that is built anew in each turn,
    // after the table.
    HelpPage HelpPages::*page;
  } cases[] = {
      {"С"_cp866, &HelpPages::helpInstructionSet}, {"А"_cp866, &HelpPages::helpArchitecture},
      {"р"_cp866, &HelpPages::helpArithmetic},     {"т"_cp866, &HelpPages::helpTextEditorKeys},
      {"к"_cp866, &HelpPages::helpCodeEditorKeys},
  };
  for (bool codeMode : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(cp866ToUtf8(c.hot));
      test::SystemDirectory directory;
      test::SystemRun system;
      const std::string lead = std::string(kPastAbout) + (codeMode ? "{F5}" : "");
      // Help is item 7 of the text bar and item 6 of the code bar.
      const std::string open = menu(codeMode ? int(cHelp) : int(tHelp), c.hot);
      // Five page downs must be enough to reach the end of the longest page, or topIndex stops
      // short of helpMaxTop. A page that grows may need a larger count; surplus page downs must
      // stay at the end.
      system.run(lead + open + repeat("{PgDn}", 5) + "{Esc}");
      // The page keeps its scroll position after its window closes, so it can still be read here.
      const HelpPage& page = system.app.helpPages.*c.page;
      EXPECT_EQ(page.topIndex, helpMaxTop(page));
      EXPECT_EQ(system.lastFrame(), system.frame(keyCount(lead)));
    }
  }
}

TEST(SystemStartFile, ASourceTextOrAnImageNamedOnTheCommandLine) {
  test::SystemDirectory directory;
  std::filesystem::create_directory("SUB");
  test::writeFile("SUB/PROG.ZKS", "HLT\r\n\x1A");
  test::writeFile("SUB/LF.ZKS", "HLT\nHLT\x1Ajunk");
  test::writeFile("CODE.ZKB", imageWithFirstCell(0xF00));
  PosixFileSystem files;
  {
    // The lower-case prog.zks must find PROG.ZKS even where the disk tells the two apart. The
    // limit of 20001 counts the closing 0x1A on top of 20000 bytes of text.
    const StartFile file = readStartFile(files,
                                         std::filesystem::current_path().string(),
                                         "SUB/prog.zks", 20001);
    ASSERT_EQ(file.error, "");
    test::SystemRun system;
    system.run(std::string(kPastAbout), &file);
    EXPECT_EQ(system.app.sourceEditor.text(), "HLT\r\n\x1A");
    EXPECT_NE(rowText(system.lastFrame(), 1).find("PROG.ZKS"), std::string::npos);
    // The directory given as the root appears as C:, so a file in SUB is shown as lying in
    // C:\SUB\.
    EXPECT_EQ(system.app.sourceEditor.FILE_PATH, "C:\\SUB\\");
    // Equality and not a test of one bit: a text just read matches its file, so the saved bit must
    // be clear, while the text has yet to be translated.
    EXPECT_EQ(system.app.sourceEditor.CHANGED, kChangedSinceTranslated);
  }
  {
    // Opened as the editor opens a file: up to its 0x1A, every line break a CR LF.
    const StartFile file =
        readStartFile(files, std::filesystem::current_path().string(), "SUB/LF.ZKS", 20001);
    ASSERT_EQ(file.error, "");
    test::SystemRun system;
    system.run(std::string(kPastAbout), &file);
    // The junk behind the 0x1A is dropped, while the 0x1A itself stays as the end of the text.
    EXPECT_EQ(system.app.sourceEditor.text(), "HLT\r\nHLT\x1A");
  }
  {
    // Decompiling gives a new text under the default name, and the title says so.
    const StartFile file = readStartFile(files,
                                         std::filesystem::current_path().string(),
                                         "SUB/PROG.ZKS", 20001);
    test::SystemRun system;
    system.run(std::string(kPastAbout) + menu(tCode, "Д"_cp866), &file);
    EXPECT_NE(rowText(system.lastFrame(), 1).find("NONAME.ZKS"), std::string::npos);
  }
  {
    // A text changed when the program is ended from outside is saved beside its file,
    // under its name; one that does not exist yet under its name in its directory.
    struct Case {
      const char* argument;
      // The extension gives way to SAV, and the name is in capitals even where the argument was
      // typed small.
      const char* saved;
      const char* text;
    } cases[] = {
        {"SUB/prog.zks", "SUB/PROG.SAV", "xHLT\r\n\x1A"},
        {"SUB/NEW.ZKS", "SUB/NEW.SAV", "x\x1A"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.argument);
      const StartFile file =
          readStartFile(files, std::filesystem::current_path().string(), c.argument, 20001);
      ASSERT_EQ(file.error, "");
      test::SystemRun system;
      // The x goes in at the start of the text and marks it as changed, so there is something to
      // save. In the new file it stands alone before the 0x1A.
      system.run(std::string(kPastAbout) + "x", &file);
      // Zeroed, because the note is read as a C string further down.
      std::array<char, 8192> note{};
      // Called directly, in place of the event that would end the program from outside.
      ASSERT_NE(saveInEmergency(system.app.sourceFiles.emergency, note.data(), note.size()), 0u);
      EXPECT_NE(std::string(note.data()).find(c.saved), std::string::npos) << note.data();
      EXPECT_EQ(test::contentOf(c.saved), c.text);
      EXPECT_FALSE(std::filesystem::exists("NONAME.SAV"));
    }
  }
  {
    // An absolute path is accepted too when it lies under the root. An image starts the system in
    // code mode and becomes the current code file.
    const StartFile file = readStartFile(files,
                                         std::filesystem::current_path().string(),
                                         std::filesystem::absolute("CODE.ZKB").string(), 20001);
    ASSERT_EQ(file.error, "");
    test::SystemRun image;
    image.run(std::string(kPastAbout), &file);
    EXPECT_EQ(image.app.machine.memory[0], 0xF00);
    EXPECT_EQ(image.app.codeFile.name, "CODE.ZKB");
    EXPECT_NE(rowText(image.lastFrame(), 0).find("Текст"), std::string::npos);  // code mode
  }
}

// Two copies of the system started on one text file: the second save asks before it
// writes over the first one's, and leaving, whose offer to save meets the same
// question, stays while the text is unsaved.
TEST(SystemStartFile, TwoCopiesOnOneFileAskBeforeTheSecondSaveOverwritesTheFirst) {
  test::SystemDirectory directory;
  test::writeFile("A.ZKS", "ORIGINAL\x1A");
  PosixFileSystem files;
  const std::string root = std::filesystem::current_path().string();
  // Both copies read the file before either runs, so each starts from ORIGINAL. Reading for the
  // second after the first one's save would leave no conflict to ask about.
  const StartFile forFirst = readStartFile(files, root, "A.ZKS", 20001);
  const StartFile forSecond = readStartFile(files, root, "A.ZKS", 20001);
  // Both live at the same time in one directory, as two processes would share a disk.
  test::SystemRun first, second;
  first.run(std::string(kPastAbout) + "ONE {F2}", &forFirst);
  ASSERT_EQ(test::contentOf("A.ZKS"), "ONE ORIGINAL\x1A");

  // One key for the About box, four for TWO and its blank, one for F2: the question stands in
  // frame 6.
  const std::string upToTheSave = std::string(kPastAbout) + "TWO {F2}";
  // НЕТ to the question; then leaving: ДА to the offer, the same name in the form,
  // and ОТМЕНА to the question again.
  const std::string upToTheOffersSave =
      upToTheSave + "{Enter}" + std::string(kLeave) + "{Enter}A{Enter}";
  // {Right} goes from НЕТ to ОТМЕНА and the keys end there, so an empty result shows that the exit
  // was called off.
  EXPECT_EQ(second.run(upToTheOffersSave + "{Right}{Enter}", &forSecond), std::nullopt);
  const ScreenCells& box = second.frame(keyCount(upToTheSave));
  EXPECT_EQ(rowText(box, 9, 19, 40), "          Файл изменён другой           ");
  EXPECT_EQ(rowText(box, 10, 19, 40), "        программой. Записываем?         ");
  EXPECT_EQ(rowAttrs(box, 8, 16, 48), "7Fx1 70x44 7Fx1 07x2");
  // The three buttons are 6, 7 and 10 cells wide: ДА and ОТМЕНА in 20, and НЕТ in 1E as the
  // selected one, so a bare Enter does not overwrite. The counts add up to the 48 cells read, the
  // last two of them outside the box.
  EXPECT_EQ(rowAttrs(box, 14, 16, 48), "7Fx1 70x6 20x6 70x4 1Ex7 70x4 20x10 70x7 7Fx1 07x2");
  EXPECT_TRUE(shows(second.frame(keyCount(upToTheOffersSave)), "Файл изменён другой"));
  // Declining must cost neither side its work: the disk keeps the first copy's text, and the
  // second keeps its own in the editor, still marked as unsaved.
  EXPECT_EQ(test::contentOf("A.ZKS"), "ONE ORIGINAL\x1A");
  EXPECT_EQ(second.app.sourceEditor.text(), "TWO ORIGINAL\x1A");
  EXPECT_NE(second.app.sourceEditor.CHANGED & kChangedSinceSaved, 0);
  EXPECT_TRUE(second.app.fileServices.running);

  // Both started on a new file: the one that saves second finds a file where there
  // was none.
  const StartFile newForFirst = readStartFile(files, root, "NEW.ZKS", 20001);
  const StartFile newForSecond = readStartFile(files, root, "NEW.ZKS", 20001);
  test::SystemRun third, fourth;
  third.run(std::string(kPastAbout) + "ONE{F2}", &newForFirst);
  ASSERT_EQ(test::contentOf("NEW.ZKS"), "ONE\x1A");
  const std::string upToTheNewSave = std::string(kPastAbout) + "TWO{F2}";
  fourth.run(upToTheNewSave + "{Esc}", &newForSecond);
  EXPECT_TRUE(shows(fourth.frame(keyCount(upToTheNewSave)), "Файл изменён другой"));
  EXPECT_EQ(test::contentOf("NEW.ZKS"), "ONE\x1A");
}

TEST(SystemStartFile, FilesThatCannotStartTheSystemAreRefused) {
  test::SystemDirectory directory;
  test::writeFile("SHORT.ZKB", std::string(511, '\0'));
  test::writeFile("NOTES.TXT", "x");
  // BIG and FULL have the same 20,001 bytes. In BIG they are all text, one byte too many, while
  // the last byte of FULL is the terminator.
  test::writeFile("BIG.ZKS", std::string(20001, 'x'));
  test::writeFile("FULL.ZKS", std::string(20000, 'x') + "\x1A");
  test::writeFile("PAIRS.ZKS", std::string(10000, '\n'));  // 20000 bytes once paired
  // 10,001 lone LFs become 20,002 bytes of text, although the file is only about half the limit.
  test::writeFile("OVER.ZKS", std::string(10001, '\n'));
  // The text is 5 bytes long, but the file has 20,006.
  test::writeFile("PADDED.ZKS", "ENT\r\n\x1a" + std::string(20000, 'x'));  // a short text
  const std::string root = std::filesystem::current_path().string();
  // A missing text file is a new text, while a missing image or a missing directory is an error.
  // There is no directory sub here, and sub/../FULL.ZKS still opens because the pair is removed
  // before the disk is asked; sub/../../FULL.ZKS climbs above the root and is refused.
  struct Case {
    std::string argument;
    bool refused;
  } cases[] = {
      {"NEW.ZKS", false},  // a new text under this name
      {"SHORT.ZKB", true}, {"MISSING.ZKB", true}, {"NOTES.TXT", true},
      {"BIG.ZKS", true},   {"FULL.ZKS", false},   {"PAIRS.ZKS", false},
      {"OVER.ZKS", true},  {"PADDED.ZKS", true}, {"../OUT.ZKS", true},  {"/tmp/OUT.ZKS", true},
      {"long name.ZKS", true}, {"NOSUCH/A.ZKS", true}, {"", true},
      // . and .. are taken away as text before the path is judged.
      {"sub/../FULL.ZKS", false}, {"./sub/./../FULL.ZKS", false},
      {root + "/sub/../FULL.ZKS", false}, {"sub/../../FULL.ZKS", true},
      {root + "/../FULL.ZKS", true},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    const StartFile file = readStartFile(files, root, c.argument, 20001);
    // The error is the whole verdict: an empty string means that the file was accepted.
    EXPECT_EQ(!file.error.empty(), c.refused) << c.argument << ": " << file.error;
    // One clear line: the error box's centring blanks are not part of it.
    EXPECT_EQ(file.error.find('\n'), std::string::npos);
    EXPECT_EQ(file.error.find("  "), std::string::npos) << file.error;
    if (c.refused) {
      EXPECT_NE(file.error.back(), ' ') << file.error;
    }
  }
  // Accepting a new name must not create the file; that happens when the text is saved.
  EXPECT_FALSE(std::filesystem::exists("NEW.ZKS"));
}

}  // namespace
}  // namespace tivelka

namespace tivelka {
namespace {

// The first frame shown at a key wait that holds `text`, or nothing.
std::optional<std::size_t> firstFrameShowing(const test::SystemRun& system, std::string_view text) {
  // Frames are searched from the first, so a text that stays up over several waits gives the wait
  // where it appeared, and the one before it shows the screen without it.
  for (std::size_t n = 0; n < system.frames(); ++n)
    if (test::screenText(system.frame(n)).find(text) != std::string::npos) return n;
  return std::nullopt;
}

TEST(SystemRunToCursor, ALineWithoutACellSaysSoAndALineWithOneIsRunTo) {
  test::SystemDirectory directory;
  test::SystemRun system;
  system.backend.keepFramesAtKeyWaits();
  // Typing ends on the third line, so two Ups reach the comment, which yields no cell. The Enters
  // after Ctrl-F9 answer the windows it opens. Esc closes the message, two Downs return to HLT,
  // and the second Ctrl-F9 runs the program up to that line.
  const std::string script = std::string(test::kPastAbout) +
                             "; nothing{Enter}ENT{Enter}HLT{Up}{Up}{CtrlF9}{Enter}{Enter}"  // translated
                             "{Esc}{Down}{Down}{CtrlF9}{Enter}{Enter}";
  std::string cp866;
  ASSERT_TRUE(utf8ToCp866(script, cp866));
  EXPECT_FALSE(system.run(cp866).has_value());
  const std::optional<std::size_t> message =
      firstFrameShowing(system, " Эта строка не дала ни одной команды.");
  ASSERT_TRUE(message.has_value());
  // 4F is bright white on red, across the 64 columns inside the editor's frame.
  EXPECT_EQ(rowAttrs(system.frame(*message), 17, 1, 64), "4Fx64") << "on the message row";
  EXPECT_EQ(system.app.machine.status, statusFinished) << "the second Ctrl-F9 ran";
  // Stopped before HLT, its line highlighted, before the key that executed it.
  const std::optional<std::size_t> result = firstFrameShowing(system, "Исполнение завершено успешно.");
  ASSERT_TRUE(result.has_value());
  // One key wait before the result, the machine still stands at the cursor's line. The text begins
  // on row 2, under the bar and the title, so its third line is row 4. F00 is the code of HLT.
  const ScreenCells& stopped = system.frame(*result - 1);
  EXPECT_EQ(rowAttrs(stopped, 4, 1, 64), "20x64");
  EXPECT_EQ(rowText(stopped, 20, 31, 3), "F00");
}

}  // namespace
}  // namespace tivelka
