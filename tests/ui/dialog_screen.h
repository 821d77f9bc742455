#pragma once
// A screen for the dialog tests: a background to draw on, the window state before
// the dialog, and checks that the dialog left both exactly as they were.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/key.h"
#include "base/named_keys.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka::test {

// A glyph (UTF-8) `count` times.
inline std::string repeated(std::string_view glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

struct DialogScreen : ::testing::Test, ScreenFixture {
  // Blanks in one attribute, so that pictures of the screen read plainly.
  void paintBlankBackground(TextAttr attr = 0x1E) {
    console.state().screen.fill(makeCell(' ', attr));
    keepBackground();
  }
  // Every cell differs from its neighbours, so that a wrong restore shows.
  void paintPatternedBackground() {
    for (int cell = 0; cell < kScreenCells; ++cell)
      console.state().screen[cell] = makeCell(static_cast<uint8_t>('!' + cell % 91),
                                              static_cast<TextAttr>(cell * 7 / 3));
    keepBackground();
  }
  // The window state the dialog is entered with: a visible block cursor.
  void keepBackground() {
    console.gotoXY(3, 4);
    console.setCursorShape(0, 7);
    console.setTextAttr(0x5A);
    background = screen();
    stateBefore = console.window();
  }

  // Pasted text: each byte as a bracketed paste types it.
  void typePasted(std::string_view cp866) {
    for (char byte : cp866) {
      Key key = keys::typed(static_cast<uint8_t>(byte == '\n' ? '\r' : byte));
      key.pasted = true;
      backend.pushKey(key);
    }
  }

  // The screen, the window state and the stack are as before, and every key of the
  // script was read, each once.
  void expectRestoredAfterAllKeys(std::size_t keysTyped) {
    EXPECT_EQ(screenText(screen()), screenText(background));
    EXPECT_EQ(screen(), background);
    EXPECT_EQ(console.window(), stateBefore);
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_EQ(keyWaits(), keysTyped);
  }

  // Rows `top` to `bottom` of a shown frame outside columns `left`-`right` are those
  // of the background, and so is every other row.
  void expectBackgroundOutside(const ScreenCells& shown, ScreenRect area) {
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column) {
        const bool inside = row >= area.top && row <= area.bottom && column >= area.left &&
                            column <= area.right;
        if (!inside && shown[cellIndex(column, row)] != background[cellIndex(column, row)]) {
          ADD_FAILURE() << "cell (" << column << "," << row << ") changed";
          return;
        }
      }
  }

  ScreenCells background{};
  WindowState stateBefore;
};

}  // namespace tivelka::test
