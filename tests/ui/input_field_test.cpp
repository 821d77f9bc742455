/*
 * Drives a one-line text field with scripted keys and compares its buffer, its result and the
 * screen at each key wait. The fixture lends the field the first part of a larger array, whose
 * other bytes are sentinels that show a write past the capacity. A run reads queued keys until one
 * leaves the field, so keys are queued before runInputField and a script ends with such a key.
 * Frame n is the screen while key n is awaited, after n keys have taken effect. Fixed cases come
 * first, then random keys test the rules between buffer, scroll and cursor.
 */
#include "ui/input_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "base/cp866.h"
#include "ui/dialog_screen.h"
#include "ui/marked_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// Not zero, so a scan that misses the terminator does not stop at the first byte past the
// capacity.
constexpr char kSentinel = '#';

// A field at (2,3)-(11,3) of the window (10,5)-(69,15): the screen row 8, the end
// cells in columns 12 and 21, eight text cells from column 13; the label in row 7.
struct InputFieldTest : test::DialogScreen {
  void SetUp() override {
    console.setWindow(10, 5, 69, 15);
    paintBlankBackground(0x70);
  }
  // The buffer's first `capacity` bytes hold `text`; the bytes beyond are sentinels.
  void setText(std::string_view text, int capacity = 16) {
    // Sentinels first, then zeros over the capacity, then the text: this order leaves a terminator
    // behind the text. The text must be shorter than `capacity`, or bufferText() finds no end
    // inside the buffer.
    storage.fill(kSentinel);
    std::fill_n(storage.begin(), capacity, 0);
    std::copy(text.begin(), text.end(), storage.begin());
    field.buffer = std::span<char>(storage).first(static_cast<std::size_t>(capacity));
  }
  std::string bufferText() const { return std::string(storage.data()); }
  bool sentinelsKept() const {
    return std::all_of(storage.begin() + static_cast<long>(field.buffer.size()), storage.end(),
                       [](char c) { return c == kSentinel; });
  }

  // Larger than the largest capacity used, 80, so at least 16 sentinels follow each buffer.
  std::array<char, 96> storage{};
  // The tildes enclose the letter shown in its own colour and take no cell, so the label is nine
  // cells wide.
  InputField field{.x = 2, .y = 3, .x2 = 11, .label = "~Н~азвание:"_cp866};
};

TEST_F(InputFieldTest, EditingShowsTheFieldAndCursorAtEachKey) {
  setText("ABC");
  backend.typeScript("{Right}X{Home}{Del}{Enter}");
  EXPECT_EQ(runInputField(windows, field), DialogResult::kAccept);
  EXPECT_EQ(bufferText(), "BCX");

  // Cursor columns are screen columns: the text starts in 13, so the cursor behind ABC stands at
  // 13 + 3 = 16. In the attribute runs 12 is an end cell, 2F selected text and 1F the rest of the
  // field.
  struct Shown {
    const char* text;
    const char* attrs;
    int cursorColumn;
  } const shown[] = {
      {" ABC      ", "12x1 2Fx3 1Fx5 12x1", 16},  // the whole text selected
      {" ABC      ", "12x1 1Fx8 12x1", 16},
      {" ABCX     ", "12x1 1Fx8 12x1", 17},
      {" ABCX     ", "12x1 1Fx8 12x1", 13},
      {" BCX      ", "12x1 1Fx8 12x1", 13},
  };
  ASSERT_EQ(keyWaits(), std::size(shown));
  for (std::size_t key = 0; key < std::size(shown); ++key) {
    const ShownFrame& frame = frameAtKey(key);
    EXPECT_EQ(rowText(frame.screen, 7, 12, 10), "Название: ") << key;
    EXPECT_EQ(rowAttrs(frame.screen, 7, 12, 9), "7Ex1 7Fx8") << key;  // the focus colours
    EXPECT_EQ(rowText(frame.screen, 8, 12, 10), shown[key].text) << key;
    EXPECT_EQ(rowAttrs(frame.screen, 8, 12, 10), shown[key].attrs) << key;
    EXPECT_EQ(frame.cursor.column, shown[key].cursorColumn) << key;
    EXPECT_EQ(frame.cursor.row, 8) << key;
    EXPECT_TRUE(frame.cursor.visible);
    EXPECT_EQ(frame.cursor.shapeStart, 6);  // an underline
    EXPECT_EQ(frame.cursor.shapeEnd, 7);
    expectBackgroundOutside(frame.screen, makeRect(12, 7, 21, 8));
  }
  // Left: the label in its plain colours, the field as it was last edited.
  EXPECT_EQ(rowAttrs(screen(), 7, 12, 9), "7Ex1 70x8");
  EXPECT_EQ(rowText(screen(), 8, 12, 10), " BCX      ");
  EXPECT_EQ(rowAttrs(screen(), 8, 12, 10), "12x1 1Fx8 12x1");
  EXPECT_EQ(console.window(), stateBefore);
  EXPECT_TRUE(stack.empty());
  EXPECT_FALSE(field.active);
  EXPECT_FALSE(field.selectedAll);
}

struct EditCase {
  std::string_view text;
  int capacity;
  std::string_view script;  // code page 866
  // Holds after a cancel too: Esc ends the run with the edits still in the buffer, as the case
  // that turns ABC into AC shows.
  std::string_view expected;
  DialogResult result;
};

TEST_F(InputFieldTest, KeysEditTheText) {
  // The case that ends in wBC, step by step: Home drops the selection, w finds the field full with
  // three characters, Backspace has nothing to its left, Del removes A, the next w goes in before
  // BC and the last one finds the field full again.
  const EditCase cases[] = {
      // entering selects everything: typing replaces it, Backspace or Del empties it
      {"ABC", 16, "x{Enter}", "x", DialogResult::kAccept},
      {"ABC", 16, "{Backspace}{Enter}", "", DialogResult::kAccept},
      {"ABC", 16, "{Del}{Enter}", "", DialogResult::kAccept},
      // a movement keeps the text; other keys keep the selection
      {"ABC", 16, "{Right}xy{Enter}", "ABCxy", DialogResult::kAccept},
      {"ABC", 16, "{Left}{Backspace}{Esc}", "AC", DialogResult::kCancel},
      {"ABC", 16, "{Home}{Right}x{Tab}", "AxBC", DialogResult::kNextControl},
      {"ABCD", 16, "{Left}{Left}{Backspace}{Enter}", "ACD", DialogResult::kAccept},
      {"ABC", 16, "{Home}{Del}{Del}{Del}{Del}{Enter}", "", DialogResult::kAccept},
      {"ABC", 16, "{F1}{Up}{AltX}{Ins}{ShiftF2}x{Enter}", "x", DialogResult::kAccept},
      {"", 16, "{Backspace}{Del}{Left}{Right}{Enter}", "", DialogResult::kAccept},
      {"", 16, "жЁ~{{{Enter}"_cp866, "жЁ~{"_cp866, DialogResult::kAccept},
      // a full field ignores what is typed: capacity - 1 characters at most
      {"ABC", 4, "{Right}xyz{Enter}", "ABC", DialogResult::kAccept},
      {"ABC", 4, "wxyz{Enter}", "wxy", DialogResult::kAccept},
      {"ABC", 4, "{Home}w{Backspace}{Del}ww{Enter}", "wBC", DialogResult::kAccept},
      {"", 1, "ab{Enter}", "", DialogResult::kAccept},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.script));
    setText(c.text, c.capacity);
    backend.typeScript(c.script);
    EXPECT_EQ(runInputField(windows, field), c.result);
    EXPECT_EQ(bufferText(), c.expected);
    EXPECT_EQ(field.length, static_cast<int>(c.expected.size()));
    EXPECT_TRUE(sentinelsKept());
    // A run that ended too early would leave keys queued, and the next case would read them.
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_EQ(console.window(), stateBefore);
  }
}

TEST_F(InputFieldTest, PastedLineBreaksAndTabsDoNotLeaveTheField) {
  setText("ABC");
  // The pasted tab, line feed and carriage return neither end the run nor enter the text, while
  // the pasted a still replaces the selected ABC. Six pasted keys and the typed Enter make seven
  // waits.
  typePasted("a\tb\nc\r");
  backend.typeScript("{Enter}");
  EXPECT_EQ(runInputField(windows, field), DialogResult::kAccept);
  EXPECT_EQ(bufferText(), "abc");
  EXPECT_EQ(keyWaits(), 7u);  // every pasted key was read inside the field
}

TEST_F(InputFieldTest, LongTextsScrollWithMarksAtBothEnds) {
  // 39 text cells and a 79-character text.
  std::string text;
  // The characters run from '0' to 'z' and then start over, one byte each in UTF-8 too, so substr
  // positions are also cell positions. With the terminator, 79 of them fill the capacity of 80.
  for (int i = 0; i < 79; ++i) text += static_cast<char>('0' + i % 75);
  setText(text, 80);
  field.x2 = 42;
  backend.typeScript("{Home}{End}{Left}{Right}{Right}{Esc}");
  runInputField(windows, field);

  // At the end the cursor needs a cell of its own behind the last character, so 38 characters and
  // a blank fill the 39 cells, and the view starts at 79 - 38 = 41.
  const std::string tail = "◄" + text.substr(41) + "  ";  // End: the cursor past the text
  const std::string head = " " + text.substr(0, 39) + "►";
  struct Shown {
    std::string text;
    int cursorCell;
  } const shown[] = {{tail, 38}, {head, 0}, {tail, 38}, {tail, 37}, {tail, 38}, {tail, 38}};
  ASSERT_EQ(keyWaits(), std::size(shown));
  for (std::size_t key = 0; key < std::size(shown); ++key) {
    EXPECT_EQ(rowText(frameAtKey(key).screen, 8, 12, 41), shown[key].text) << key;
    EXPECT_EQ(frameAtKey(key).cursor.column, 13 + shown[key].cursorCell) << key;
  }
  EXPECT_EQ(rowAttrs(frameAtKey(0).screen, 8, 12, 41), "12x1 2Fx38 1Fx1 12x1");
  EXPECT_EQ(rowAttrs(frameAtKey(1).screen, 8, 12, 41), "12x1 1Fx39 12x1");
  EXPECT_EQ(field.scroll, 41);
  EXPECT_EQ(field.cursor, 38);

  // Right from the start moves the cursor to the last text cell, then scrolls.
  std::string rights = "{Home}";
  // The first 38 steps bring the cursor to cell 38, the last one; the other two scroll, so text
  // position 40 is scroll 2 plus cell 38.
  for (int i = 0; i < 40; ++i) rights += "{Right}";
  backend.typeScript(rights + "{Esc}");
  runInputField(windows, field);
  EXPECT_EQ(field.scroll, 2);
  EXPECT_EQ(field.cursor, 38);
  EXPECT_EQ(rowText(screen(), 8, 12, 41), "◄" + text.substr(2, 39) + "►");
}

TEST_F(InputFieldTest, DrawResetAndClearModes) {
  setText("0123456789AB");
  // Stale view values, which drawing discards: it shows the text from its first character,
  // unselected and with the label in its plain colours.
  field.scroll = 3;
  field.cursor = 5;
  field.active = field.selectedAll = true;
  drawInputField(windows, field);
  EXPECT_EQ(rowText(screen(), 7, 12, 10), "Название: ");
  EXPECT_EQ(rowAttrs(screen(), 7, 12, 9), "7Ex1 70x8");
  EXPECT_EQ(rowText(screen(), 8, 12, 10), " 01234567►");
  EXPECT_EQ(rowAttrs(screen(), 8, 12, 10), "12x1 1Fx8 12x1");
  EXPECT_EQ(field.length, 12);
  EXPECT_EQ(field.scroll, 0);
  EXPECT_EQ(field.cursor, 0);
  EXPECT_FALSE(field.active || field.selectedAll);
  EXPECT_EQ(console.window(), stateBefore);  // drawing does not move the cursor

  const ScreenCells drawn = screen();
  // Changes the buffer without telling the field, so reset has to count the length anew, 2 instead
  // of 12. Old characters remain behind the new terminator, which is why the check after clear
  // looks at the whole capacity and not only at the first byte.
  std::strcpy(storage.data(), "xy");
  field.scroll = field.cursor = 1;
  resetInputField(windows, field);
  EXPECT_EQ(field.length, 2);
  EXPECT_EQ(field.scroll + field.cursor, 0);
  clearInputField(windows, field);
  EXPECT_TRUE(std::all_of(field.buffer.begin(), field.buffer.end(), [](char c) { return c == 0; }));
  EXPECT_EQ(field.length, 0);
  EXPECT_TRUE(sentinelsKept());
  EXPECT_EQ(screen(), drawn);  // reset and clear draw nothing
}

TEST_F(InputFieldTest, ABufferWithoutTerminatorIsCutToItsCapacity) {
  setText("", 8);
  // All eight bytes are taken and a sentinel follows, so the field gives up its last byte for the
  // terminator and keeps seven characters.
  std::fill_n(storage.begin(), 8, 'A');
  drawInputField(windows, field);
  EXPECT_EQ(field.length, 7);
  EXPECT_EQ(storage[7], 0);
  EXPECT_TRUE(sentinelsKept());
}

// Any keys at all, in fields of every shape: the text stays inside its buffer and
// consistent with the view, and each run leaves the window state as it found it.
TEST_F(InputFieldTest, RandomKeysKeepTheBufferAndTheScreenSound) {
  // Among the shapes are a buffer with room for the terminator alone (capacity 1), a field of a
  // single column (4 to 4) and one whose x2 lies left of its x (6 to 3).
  struct Shape {
    int x, x2, capacity;
  } const shapes[] = {{0, 2, 1}, {1, 5, 2}, {2, 11, 5}, {2, 11, 16}, {0, 40, 80}, {4, 4, 6}, {6, 3, 9}};
  const Key named[] = {keys::kLeft, keys::kRight, keys::kHome, keys::kEnd,  keys::kDel,
                       keys::kUp,   keys::kF1,    keys::kIns,  keys::kAltX, keys::kCtrlDel};
  // The fixed seed gives the same keys in each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.capacity);
    field.x = shape.x;
    field.x2 = shape.x2;
    setText("", shape.capacity);
    // The previous shape's field and label are still on the screen and would fail the check of the
    // cells outside the new one.
    console.state().screen = background;
    for (int i = 0; i < 3000; ++i) {
      Key key;
      // One key in four is a named one, one in four a control character with a random scan code,
      // and half are characters from 0x20 to 0xFF.
      switch (random() % 4) {
        case 0: key = named[random() % std::size(named)]; break;
        case 1: key = Key{static_cast<uint8_t>(random() % 0x20), static_cast<uint8_t>(random())}; break;
        default: key = Key{static_cast<uint8_t>(0x20 + random() % 0xE0), 0}; break;
      }
      key.pasted = random() % 5 == 0;
      backend.pushKey(key);
    }
    // Not pasted, so the last run still finds a key that ends it instead of an empty queue.
    backend.pushKey(keys::kEsc);
    // The area covers the label as well as the field: for x 0 and x2 2 the nine label cells reach
    // column 18, while the field ends in column 12.
    const int left = 10 + std::min(shape.x, shape.x2);
    const int right =
        10 + std::max(shape.x2, shape.x + markedTextWidth(field.label) - 1);
    // Random keys can end a run at an early point, so the field is entered again until the queue
    // is empty, and the rules are checked after each run.
    while (backend.keysLeft() > 0) {
      runInputField(windows, field);
      ASSERT_TRUE(sentinelsKept());
      ASSERT_GE(field.length, 0);
      ASSERT_LE(field.length, std::max(0, shape.capacity - 1));
      ASSERT_EQ(std::strlen(storage.data()), static_cast<std::size_t>(field.length));
      ASSERT_GE(field.scroll, 0);
      ASSERT_GE(field.cursor, 0);
      // A field too narrow for a text cell has no last cell; the limit is then 0 and not a
      // negative number.
      ASSERT_LE(field.cursor, std::max(0, field.visibleCells() - 1));
      ASSERT_LE(field.scroll + field.cursor, field.length);
      ASSERT_EQ(console.window(), stateBefore);
      ASSERT_TRUE(stack.empty());
      for (int cell = 0; cell < field.visibleCells(); ++cell) {
        const int index = field.scroll + cell;
        // Converted to unsigned, because plain char may be signed and letters above 0x7F would
        // then compare as negative numbers.
        const uint8_t expected = index < field.length ? uint8_t(storage[index]) : ' ';
        ASSERT_EQ(cellCharacter(screen()[cellIndex(10 + field.x + 1 + cell, 8)]), expected);
      }
      expectBackgroundOutside(screen(), makeRect(left, 7, right, 8));
    }
  }
}

}  // namespace
}  // namespace tivelka
