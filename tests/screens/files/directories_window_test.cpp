/*
 * Runs the modal window for the source and code directories with scripted keys and checks both its
 * picture and the settings it leaves. The keys must be queued before runDirectoriesWindow, which
 * returns only once Enter or Esc ends it; the frames kept at the key waits then show what stood on
 * the screen before each key. One test compares whole frames, one goes through the ways out and
 * one tries the length limit.
 */
#include "screens/files/directories_window.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"
#include "ui/dialog_screen.h"

namespace tivelka {
namespace {

using test::repeated;
using test::rowAttrs;
using test::rowText;

std::string blanks(int count) { return std::string(count, ' '); }

struct DirectoriesWindowTest : test::DialogScreen {
  void SetUp() override { paintBlankBackground(0x1E); }
  DirectorySettings settings;
};

// The dialog occupies columns 15-63 and rows 6-17; the picture below is read there.
TEST_F(DirectoriesWindowTest, TheDialogAsAWholeScreenAtEachKey) {
  // Four keys give four waits, so frames 0 to 3 show the focus on the source field, the code
  // field, Ok and Отмена; Esc is read with the focus on Отмена.
  backend.typeScript("{Tab}{Tab}{Tab}{Esc}");
  runDirectoriesWindow(windows, settings);
  ASSERT_EQ(keyWaits(), 4u);

  const std::string side = "║";
  const std::string empty = side + blanks(45) + side + "  ";
  const std::string rows[] = {
      "╔" + repeated("═", 17) + " Директории " + repeated("═", 16) + "╗  ",
      empty,
      side + "  Директория исходных файлов:" + blanks(16) + side + "  ",
      side + "   C:\\VROK\\SOURCE\\" + blanks(24) + "   " + side + "  ",
      empty,
      side + "  Директория файлов кода:" + blanks(20) + side + "  ",
      side + "   C:\\VROK\\CODE\\" + blanks(26) + "   " + side + "  ",
      empty,
      side + blanks(9) + "    Ok    ▄" + blanks(5) + "  Отмена  ▄" + blanks(9) + side + "  ",
      side + blanks(10) + repeated("▀", 10) + blanks(6) + repeated("▀", 10) + blanks(9) + side + "  ",
      "╚" + repeated("═", 45) + "╝  ",
      blanks(49),
  };
  const std::string emptyAttrs = "7Fx1 70x45 7Fx1 07x2";
  // Each item is an attribute in hex and the number of cells it runs for, 49 in a row. The shadow
  // 07 lies two columns to the right and one row down, which leaves the background 1E at the right
  // of the top row and at the left of the bottom one.
  const std::string attrs[] = {
      "7Fx47 1Ex2",
      emptyAttrs,
      "7Fx1 70x2 7Fx11 7Ex1 7Fx15 70x16 7Fx1 07x2",
      "7Fx1 70x2 12x1 2Fx15 1Fx24 12x1 70x2 7Fx1 07x2",
      emptyAttrs,
      "7Fx1 70x20 7Ex1 70x24 7Fx1 07x2",
      "7Fx1 70x2 12x1 1Fx39 12x1 70x2 7Fx1 07x2",
      emptyAttrs,
      "7Fx1 70x9 20x4 2Ex1 20x5 70x6 20x2 2Ex1 20x7 70x10 7Fx1 07x2",
      emptyAttrs,
      "7Fx47 07x2",
      "1Ex2 07x47",
  };
  const ShownFrame& first = frameAtKey(0);
  for (int row = 6; row <= 17; ++row) {
    EXPECT_EQ(rowText(first.screen, row, 15, 49), rows[row - 6]) << row;
    EXPECT_EQ(rowAttrs(first.screen, row, 15, 49), attrs[row - 6]) << row;
  }
  expectBackgroundOutside(first.screen, makeRect(15, 6, 63, 17));
  EXPECT_TRUE(first.cursor.visible);
  EXPECT_EQ(first.cursor.column, 34);  // after the source directory's text
  EXPECT_EQ(first.cursor.row, 9);

  // The focus moves on: the code field, Ok, Отмена.
  struct Focus {
    int row;
    const char* attrs;
  };
  // Each list names all rows that differ from the first frame, not from the frame before; that is
  // why rows 8 and 9, where the source field lost the focus, come back in all three.
  const std::vector<std::vector<Focus>> changes = {
      {{8, "7Fx1 70x13 7Ex1 70x31 7Fx1 07x2"},
       {9, "7Fx1 70x2 12x1 1Fx39 12x1 70x2 7Fx1 07x2"},
       {11, "7Fx1 70x2 7Fx18 7Ex1 7Fx4 70x20 7Fx1 07x2"},
       {12, "7Fx1 70x2 12x1 2Fx13 1Fx26 12x1 70x2 7Fx1 07x2"}},
      {{8, "7Fx1 70x13 7Ex1 70x31 7Fx1 07x2"},
       {9, "7Fx1 70x2 12x1 1Fx39 12x1 70x2 7Fx1 07x2"},
       {14, "7Fx1 70x9 1Fx4 1Bx1 1Fx5 70x6 20x2 2Ex1 20x7 70x10 7Fx1 07x2"}},
      {{8, "7Fx1 70x13 7Ex1 70x31 7Fx1 07x2"},
       {9, "7Fx1 70x2 12x1 1Fx39 12x1 70x2 7Fx1 07x2"},
       {14, "7Fx1 70x9 20x4 2Ex1 20x5 70x6 1Fx2 1Bx1 1Fx7 70x10 7Fx1 07x2"}},
  };
  for (std::size_t key = 1; key < 4; ++key) {
    const ShownFrame& frame = frameAtKey(key);
    for (int row = 0; row < kScreenRows; ++row) {
      EXPECT_EQ(rowText(frame.screen, row), rowText(first.screen, row)) << key << " " << row;
      // A row with no entry must match the first frame over its full width, so a stray change
      // anywhere in it fails.
      const char* changed = nullptr;
      for (const Focus& change : changes[key - 1])
        if (change.row == row) changed = change.attrs;
      if (changed)
        EXPECT_EQ(rowAttrs(frame.screen, row, 15, 49), changed) << key << " " << row;
      else
        EXPECT_EQ(rowAttrs(frame.screen, row), rowAttrs(first.screen, row)) << key << " " << row;
    }
    expectBackgroundOutside(frame.screen, makeRect(15, 6, 63, 17));
  }
  EXPECT_TRUE(frameAtKey(1).cursor.visible);
  EXPECT_EQ(frameAtKey(1).cursor.column, 32);
  EXPECT_EQ(frameAtKey(1).cursor.row, 12);
  EXPECT_FALSE(frameAtKey(2).cursor.visible);  // on a button
  expectRestoredAfterAllKeys(4);
  EXPECT_EQ(settings, DirectorySettings{});
}

TEST_F(DirectoriesWindowTest, EscOrCancelGivesBothSettingsBackEnterKeepsThem) {
  // Text typed into a field just entered replaces what it held, while {Right} first keeps it and
  // appends. Four Tabs come back round to the source field. The tab and the line end in the paste
  // are dropped, so they neither move the focus nor close the window.
  struct Case {
    std::string_view pasted;  // typed first
    std::string_view script;
    const char* source;  // nullptr: the default
    const char* code;
  } const cases[] = {
      {"", "{Esc}", nullptr, nullptr},
      {"", "abc{Enter}", "abc", nullptr},
      {"", "{Tab}xyz{Enter}", nullptr, "xyz"},
      {"", "abc{Tab}def{Esc}", nullptr, nullptr},
      {"", "abc{Tab}def{Tab}{Esc}", nullptr, nullptr},
      {"", "abc{Tab}def{Tab}{Enter}", "abc", "def"},        // Ok
      {"", "abc{Tab}def{Tab}{Tab}{Enter}", nullptr, nullptr},  // Отмена
      {"", "{Tab}{Tab}{Tab}{Tab}x{Enter}", "x", nullptr},     // after Отмена the first field
      {"", "{Tab}{Tab}{Tab}{Tab}{Tab}x{Tab}{Enter}", nullptr, "x"},
      {"", "{Right}\\A{Enter}", "C:\\VROK\\SOURCE\\\\A", nullptr},
      {"D:\\X\tY\n", "{Enter}", "D:\\XY", nullptr},  // a paste stays in its field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pasted) + std::string(c.script));
    // A case that ends with Enter may have changed the settings, and nullptr in the next one means
    // the default.
    settings = DirectorySettings{};
    typePasted(c.pasted);
    backend.typeScript(c.script);
    runDirectoriesWindow(windows, settings);
    EXPECT_EQ(directoryText(settings.sourceDirectory), c.source ? c.source : kDefaultSourceDirectory);
    EXPECT_EQ(directoryText(settings.codeDirectory), c.code ? c.code : kDefaultCodeDirectory);
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_EQ(screen(), background);
    EXPECT_EQ(console.window(), stateBefore);
    EXPECT_TRUE(stack.empty());
  }
}

TEST_F(DirectoriesWindowTest, ASettingHoldsAtMost79CharactersAndTheScreenComesBack) {
  paintPatternedBackground();
  backend.typeScript(std::string(100, 'q') + "{Enter}");
  runDirectoriesWindow(windows, settings);
  EXPECT_EQ(directoryText(settings.sourceDirectory), std::string(79, 'q'));
  // Index 79 holds the zero that ends the text, so the 21 further characters were not stored.
  EXPECT_EQ(settings.sourceDirectory[79], 0);
  expectRestoredAfterAllKeys(101);
}

}  // namespace
}  // namespace tivelka
