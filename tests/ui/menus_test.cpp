/*
 * Runs the menu bars, status lines and pull-down menus on a recorded screen and compares rows of
 * text, runs of colour and the command chosen. A test sets the bar's current item, queues a key
 * script and calls runMenuBar, directly or through the fixture's run(), which also checks that the
 * screen is restored. The command comes back in the shared menu state and not as a return value.
 * Scripts that end with a menu still open make the key source throw KeyScriptExhausted, and such
 * tests read the live screen afterwards; the others look at frames recorded at key waits.
 */
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "ui/menu_tables.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// The ScreenFixture base is constructed before the members, so `menus` can refer to its app.
struct MenusTest : ::testing::Test, test::ScreenFixture {
  SystemMenus& menus = app.menus;

  void SetUp() override {
    // The letters repeat every 26 cells and a row has 80, so each row starts two letters further
    // on than the one above. Cells restored a row or a column out of place would therefore differ.
    for (int cell = 0; cell < kScreenCells; ++cell)
      console.state().screen[cell] = makeCell(static_cast<uint8_t>('a' + cell % 26), 0x1E);
  }
  // Runs one activation of a bar and checks that it leaves every cell as it found it
  // apart from the bar's own row.
  CommandCode run(MenuBar& bar, std::string_view script) {
    // Drawn before the snapshot, so the comparison also covers the bar's row: its highlight must
    // be gone after the run.
    drawMenuBar(console, bar);
    const ScreenCells before = screen();
    // Added behind keys the caller may have queued already; an empty script runs on those alone.
    backend.typeScript(script);
    // Without this, a run that chooses nothing would return the command of an earlier one.
    menus.state.lastMenuCommand = cmdNone;
    runMenuBar(windows, menus.state, bar);
    EXPECT_EQ(screen(), before) << "after " << script;
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(menus.state.activeBar, nullptr);
    EXPECT_EQ(menus.state.activePullDown, nullptr);
    return menus.state.lastMenuCommand;
  }
};

TEST_F(MenusTest, BarsAndStatusLinesAtRestFillTheirRowsWithHotLetters) {
  struct Case {
    MenuBar* bar;
    std::string text;
    const char* attrs;
  };
  // Colour 70 is plain text and 74 a hot letter or key name; the runs of each row add up to 80
  // columns. The code status line starts and ends one column closer to the edges, because Текст is
  // two letters longer than Код.
  const Case cases[] = {
      {&menus.textBar,
       "  Ё  Файл  Редактор  Выполнение  Код  Опции" + std::string(29, ' ') + "Помощь  ",
       "70x2 74x1 70x2 74x1 70x5 74x1 70x9 74x1 70x11 74x1 70x4 74x1 70x33 74x1 70x7"},
      {&menus.codeBar,
       "  Ё  Файл  Выполнение  Текст  Опции" + std::string(37, ' ') + "Помощь  ",
       "70x2 74x1 70x2 74x1 70x5 74x1 70x11 74x1 70x6 74x1 70x41 74x1 70x7"},
      {&menus.textStatus,
       "  F1 Помощь  F2 Записать  F3 Считать  F5 Код  F8 Отладка  F9 Запуск  F10 Меню   ",
       "70x2 74x2 70x9 74x2 70x11 74x2 70x10 74x2 70x6 74x2 70x10 74x2 70x9 74x3 70x8"},
      {&menus.codeStatus,
       " F1 Помощь  F2 Записать  F3 Считать  F5 Текст  F8 Отладка  F9 Запуск  F10 Меню  ",
       "70x1 74x2 70x9 74x2 70x11 74x2 70x10 74x2 70x8 74x2 70x10 74x2 70x9 74x3 70x7"},
  };
  for (const Case& c : cases) {
    drawMenuBar(console, *c.bar);
    EXPECT_EQ(rowText(screen(), c.bar->row), c.text);
    EXPECT_EQ(rowAttrs(screen(), c.bar->row), c.attrs);
  }
}

TEST_F(MenusTest, TheHighlightOfEachBarItemCoversItsColumns) {
  struct Case {
    MenuBar* bar;
    int item, first, last;
  };
  // A highlight takes the label and one blank on either side: Файл has four letters, so it covers
  // the six columns 4 to 9.
  const Case cases[] = {{&menus.textBar, 1, 1, 3},   {&menus.textBar, 2, 4, 9},
                        {&menus.textBar, 3, 10, 19}, {&menus.textBar, 4, 20, 31},
                        {&menus.textBar, 5, 32, 36}, {&menus.textBar, 6, 37, 43},
                        {&menus.textBar, 7, 71, 78}, {&menus.codeBar, 3, 10, 21},
                        {&menus.codeBar, 4, 22, 28}, {&menus.codeBar, 5, 29, 35},
                        {&menus.codeBar, 6, 71, 78}};
  for (const Case& c : cases) {
    c.bar->currentItem = static_cast<uint16_t>(c.item);
    backend.typeScript("{Esc}");
    runMenuBar(windows, menus.state, *c.bar);
    const ScreenCells& shown = frameAtKey(keyWaits() - 1).screen;
    const int width = c.last - c.first + 1;
    // In order: the leading blank, the hot first letter, then the rest of the label with its
    // trailing blank.
    EXPECT_EQ(rowAttrs(shown, 0, c.first, width), "20x1 24x1 20x" + std::to_string(width - 2))
        << "item " << c.item;
    EXPECT_EQ(rowAttrs(shown, 0, c.first - 1, 1), "70x1");
    EXPECT_EQ(rowAttrs(shown, 0, c.last + 1, 1), "70x1");
  }
}

TEST_F(MenusTest, PullDownLinesAreFramedItemsWithShortcutsAndShadow) {
  menus.textBar.currentItem = 2;
  // Down opens the menu, and the last wait is the one for Esc, so the last frame shows it open.
  backend.typeScript("{Down}{Esc}");
  run(menus.textBar, "");
  const ScreenCells& shown = frameAtKey(keyWaits() - 1).screen;
  const char* rows[] = {
      " ┌─────────────────────────────┐ ", " │  Новый файл                 │ ",
      " │  Открыть файл           F3  │ ", " │  Записать               F2  │ ",
      " │  Записать в файл  Shift-F2  │ ", " ├─────────────────────────────┤ ",
      " │  Выход в DOS         Alt-X  │ ", " └─────────────────────────────┘ "};
  for (int line = 0; line < 8; ++line) EXPECT_EQ(rowText(shown, 1 + line, 4, 33), rows[line]);
  // The highlight leaves out the blank, the frame and the blank at each end: 3 + 27 + 3 cells of
  // menu, then two of shadow.
  EXPECT_EQ(rowAttrs(shown, 2, 4, 35), "70x3 20x1 24x1 20x25 70x3 07x2");  // selected, shadow
  EXPECT_EQ(rowAttrs(shown, 3, 4, 35), "70x4 74x1 70x28 07x2");
  // The shadow row begins two columns in from the menu's left edge, so the first two cells keep
  // the background colour.
  EXPECT_EQ(rowAttrs(shown, 9, 4, 35), "1Ex2 07x33");
  // The marks ' and ` bound the part that is highlighted and, like the tildes, take no cell on the
  // screen.
  EXPECT_EQ(menus.file.items[1].text, " │ ' ~Н~овый файл                ` │ "_cp866);
}

TEST_F(MenusTest, EveryPullDownOpensUnderItsBarItemWithItsFrameShortcutsAndShadow) {
  struct Case {
    MenuBar* bar;
    int item, left, width, lines;
    int separator;               // line number, 0 for none
    const char* firstItemRow;    // line 2, as shown
  };
  // The help menu of the text bar cannot start under its item at column 71: 27 columns wide, it is
  // placed at 53 and ends exactly at the right edge, 53 + 27 = 80.
  const Case cases[] = {
      {&menus.textBar, 1, 1, 33, 3, 0, " │  О программе                │ "},
      {&menus.textBar, 2, 4, 33, 8, 6, " │  Новый файл                 │ "},
      {&menus.textBar, 3, 10, 29, 7, 5, " │  Вырезать    Shift-Del  │ "},
      {&menus.textBar, 4, 20, 22, 6, 4, " │  Запуск      F9  │ "},
      {&menus.textBar, 5, 32, 25, 6, 4, " │  Просмотр кода  F6  │ "},
      {&menus.textBar, 6, 37, 26, 6, 3, " │  Директории          │ "},
      {&menus.textBar, 7, 53, 27, 7, 0, " │  Система команд   F1  │ "},
      {&menus.codeBar, 3, 10, 22, 6, 4, " │  Запуск      F9  │ "},
      {&menus.codeBar, 4, 22, 27, 5, 3, " │  Редактор текста  F5  │ "},
      {&menus.codeBar, 5, 29, 26, 6, 3, " │  Директории          │ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstItemRow);
    c.bar->currentItem = static_cast<uint16_t>(c.item);
    EXPECT_EQ(run(*c.bar, "{Enter}{Esc}"), cmdNone);
    const ScreenCells& shown = frameAtKey(keyWaits() - 1).screen;
    const std::string horizontal = [&] {
      std::string line;
      // Four columns of the width are not line: the two corners and the blank outside each of
      // them.
      for (int i = 0; i < c.width - 4; ++i) line += "─";
      return line;
    }();
    EXPECT_EQ(rowText(shown, 1, c.left, c.width), " ┌" + horizontal + "┐ ");
    EXPECT_EQ(rowText(shown, 2, c.left, c.width), c.firstItemRow);
    if (c.separator) {
      EXPECT_EQ(rowText(shown, c.separator, c.left, c.width), " ├" + horizontal + "┤ ");
    }
    EXPECT_EQ(rowText(shown, c.lines, c.left, c.width), " └" + horizontal + "┘ ");
    // The shadow: two columns to the right (where the screen has them) and a row below.
    const int shadowColumns = std::min(2, kScreenColumns - (c.left + c.width));
    if (shadowColumns > 0) {
      EXPECT_EQ(rowAttrs(shown, 2, c.left + c.width, shadowColumns),
                "07x" + std::to_string(shadowColumns));
    }
    EXPECT_EQ(rowAttrs(shown, c.lines + 1, c.left + 2, c.width - 2 + shadowColumns),
              "07x" + std::to_string(c.width - 2 + shadowColumns));
    EXPECT_EQ(rowAttrs(shown, c.lines + 1, c.left, 2), "1Ex2");
  }
}

TEST_F(MenusTest, HotKeyTablesGiveBothCasesOfTheCyrillicAndTheLatinLetter) {
  struct Case {
    PullDownMenu* menu;
    const char* keys;  // letter groups of four, each ending with its line
  };
  const Case cases[] = {
      {&menus.system, "ПпGg2"},
      {&menus.file, "НнYy2 ОоJj3 ЗзPp4 ФфAa5 ВвDd7"},
      {&menus.edit, "РрHh2 СсCc3 ВвDd4 УуEe6"},
      {&menus.runText, "ЗзPp2 ОоJj3 КкRr5"},
      {&menus.code, "ПпGg2 РрHh3 ДдLl5"},
      {&menus.text, "РрHh2 ДдLl4"},
      {&menus.options, "ДдLl2 ЗзPp4 СсCc5"},
      {&menus.help, "СсCc2 АаFf3 РрHh4 ТтNn5 КкRr6"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (size_t i = 0; i < c.menu->hotKeys.size(); ++i) {
      const HotKey& hot = c.menu->hotKeys[i];
      EXPECT_EQ(hot.scanCode, 0);
      ASSERT_GE(hot.line, 1);
      ASSERT_LE(hot.line, c.menu->itemCount());
      // Lines count from 1 and items from 0. The edit menu is exempt because its items are
      // disabled until enableEditItems turns them on.
      EXPECT_TRUE(c.menu->items[hot.line - 1].enabled || c.menu == &menus.edit);
      // Builds the form used in the table: a blank between groups, and the line's digit after the
      // fourth character.
      if (i % 4 == 0 && i > 0) shown += ' ';
      shown += static_cast<char>(hot.character);
      if (i % 4 == 3) shown += static_cast<char>('0' + hot.line);
    }
    EXPECT_EQ(cp866ToUtf8(shown), c.keys);
  }
}

// The hot letter stands where the label shows it: at the start of a word where one
// begins with it ("Редактор ~т~екста"), else at its first place in the label.
TEST_F(MenusTest, EachItemMarksItsHotLetterInItsLabel) {
  struct Case {
    PullDownMenu* menu;
    int line;
    std::string_view marked;
  };
  const Case cases[] = {
      {&menus.system, 2, "О ~п~рограмме"},       {&menus.file, 2, "~Н~овый файл"},
      {&menus.file, 3, "~О~ткрыть файл"},       {&menus.file, 4, "~З~аписать "},
      {&menus.file, 5, "Записать в ~ф~айл"},    {&menus.file, 7, "~В~ыход в DOS"},
      {&menus.edit, 2, "Вы~р~езать"},           {&menus.edit, 3, "~С~копировать"},
      {&menus.edit, 4, "~В~ставить"},           {&menus.edit, 6, "~У~далить"},
      {&menus.runText, 2, "~З~апуск"},          {&menus.runText, 3, "~О~тладка"},
      {&menus.runText, 5, "~К~омпиляция"},      {&menus.code, 2, "~П~росмотр кода"},
      {&menus.code, 3, "~Р~едактор кода"},      {&menus.code, 5, "~Д~екомпиляция"},
      {&menus.text, 2, "~Р~едактор текста"},    {&menus.text, 4, "~Д~екомпиляция"},
      {&menus.options, 2, "~Д~иректории"},      {&menus.options, 4, "~З~аписать состояние"},
      {&menus.options, 5, "~С~читать состояние"}, {&menus.help, 2, "~С~истема команд"},
      {&menus.help, 3, "~А~рхитектура"},        {&menus.help, 4, "А~р~ифметика"},
      {&menus.help, 5, "Редактор ~т~екста"},    {&menus.help, 6, "Редактор ~к~ода"},
  };
  for (const Case& c : cases) {
    const std::string text = cp866ToUtf8(c.menu->items[c.line - 1].text);
    // The ' and the blank in front tie the match to the start of the label, so a mark on a wrong
    // letter is not found.
    EXPECT_NE(text.find("' " + std::string(c.marked)), std::string::npos) << text;
  }
}

TEST_F(MenusTest, ChoosingByEnterOrByEitherHotLetterAnswersTheCommand) {
  struct Case {
    MenuBar* bar;
    std::string_view script;
    CommandCode command;
  };
  // The second script goes left from item 1 over 7, 6, 5, 4 and 3 to item 2, opens it with Down
  // and answers with y, the key of Н. In the sixth, l stands for Д in the same way.
  const Case cases[] = {
      {&menus.textBar, "{Right}{Enter}{Enter}", cmdNewFile},
      {&menus.textBar, "{Left}{Left}{Left}{Left}{Left}{Left}{Down}y", cmdNewFile},  // wraps
      {&menus.textBar, "{Right}{Enter}{Down}{Down}{Enter}", cmdSave},
      {&menus.textBar, "{Enter}g", cmdAbout},
      {&menus.codeBar, "{Right}{Right}{Down}К"_cp866, cmdCompile},
      {&menus.codeBar, "{Right}{Right}{Right}{Down}l", cmdDecompile},
      {&menus.textBar, "{Esc}", cmdNone},
      {&menus.textBar, "{Down}{Esc}", cmdNone},
  };
  for (const Case& c : cases) {
    menus.textBar.currentItem = menus.codeBar.currentItem = 1;
    menus.file.currentItem = 2;
    backend.typeScript(c.script);
    menus.state.lastMenuCommand = cmdNone;
    runMenuBar(windows, menus.state, *c.bar);
    EXPECT_EQ(menus.state.lastMenuCommand, c.command) << c.script;
    EXPECT_TRUE(stack.empty());
  }
}

TEST_F(MenusTest, LeftAndRightStepIntoTheNeighbourAndWrapAroundTheBar) {
  menus.textBar.currentItem = 7;
  backend.typeScript("{Down}{Right}");  // Помощь, then Ё opens at once
  // The script ends with the menu open, so the next wait throws, and the open menu is still on the
  // screen for the checks below.
  EXPECT_THROW(runMenuBar(windows, menus.state, menus.textBar), KeyScriptExhausted);
  EXPECT_EQ(menus.textBar.currentItem, 1);
  EXPECT_EQ(rowText(screen(), 2, 1, 33), " │  О программе                │ ");

  // The first fixture's run was broken off with a menu open, so the opposite direction gets a
  // screen and menus of its own.
  test::ScreenFixture other;
  other.console.state().screen.fill(makeCell(' ', 0x1E));
  other.app.menus.textBar.currentItem = 1;
  other.backend.typeScript("{Enter}{Left}");
  EXPECT_THROW(runMenuBar(other.windows, other.app.menus.state, other.app.menus.textBar),
               KeyScriptExhausted);
  EXPECT_EQ(other.app.menus.textBar.currentItem, 7);
  EXPECT_EQ(rowText(other.screen(), 2, 53, 27), " │  Система команд   F1  │ ");
  EXPECT_EQ(rowAttrs(other.screen(), 3, 53, 27), "70x4 74x1 70x22");
  EXPECT_EQ(rowAttrs(other.screen(), 8, 53, 27), "1Ex2 07x25");  // bottom shadow only
}

TEST_F(MenusTest, DisabledEditItemsAreSkippedAndDeaf) {
  menus.textBar.currentItem = 3;
  EXPECT_EQ(run(menus.textBar, "{Enter}{Down}{Up}{Enter}р{Esc}"), cmdNone);
  // The second wait from the end is the one for р, after Down, Up and Enter were tried: none of
  // them lit a line or chose one. The р is the hot letter of Вырезать, and cmdNone shows that it
  // chose nothing either.
  const ScreenCells& shown = frameAtKey(keyWaits() - 2).screen;
  for (int row = 1; row <= 7; ++row)
    EXPECT_EQ(rowAttrs(shown, row, 10, 29).find("20"), std::string::npos) << row;
  EXPECT_EQ(rowAttrs(shown, 2, 10, 29), "70x3 78x23 70x3");

  // Only paste enabled, the remembered line on cut: paste is highlighted and chosen.
  enableEditItems(menus, false, true);
  menus.edit.currentItem = 2;
  EXPECT_EQ(run(menus.textBar, "{Enter}{Enter}"), cmdPaste);
  EXPECT_EQ(menus.edit.currentItem, 4);
  enableEditItems(menus, true, true);
  EXPECT_EQ(run(menus.textBar, "{Enter}{Up}{Enter}"), cmdCopy);
  EXPECT_EQ(run(menus.textBar, "{Enter}e"), cmdDeleteBlock);
}

TEST_F(MenusTest, AHotKeyForALineTheMenuDoesNotHaveIsIgnored) {
  // Lines count from 1, so both 99 and 0 name no line; one entry matches by character, the other
  // by scan code. The menu must stay open until Esc.
  menus.system.hotKeys.push_back(HotKey{'z', 0, 99});
  menus.system.hotKeys.push_back(HotKey{0, scan::kAltX, 0});
  menus.textBar.currentItem = 1;
  EXPECT_EQ(run(menus.textBar, "{Enter}z{AltX}{Esc}"), cmdNone);
}

TEST_F(MenusTest, SharedMenusRememberTheirLineAcrossBarsAndOpenWhereTheBarSays) {
  menus.textBar.currentItem = 6;
  EXPECT_EQ(run(menus.textBar, "{Enter}{Up}{Enter}"), cmdLoadState);
  menus.codeBar.currentItem = 5;
  backend.typeScript("{Enter}");
  EXPECT_THROW(runMenuBar(windows, menus.state, menus.codeBar), KeyScriptExhausted);
  EXPECT_EQ(rowText(screen(), 5, 29, 26), " │  Считать состояние   │ ");
  EXPECT_EQ(rowAttrs(screen(), 5, 29, 26), "70x3 20x1 24x1 20x18 70x3");
}

}  // namespace
}  // namespace tivelka
