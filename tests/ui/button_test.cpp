#include "ui/button.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"
#include "ui/dialog_screen.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

// The button at (4,2) of the window (10,5)-(69,15): screen (14,7), ten cells, its ▄
// in column 24 and its ▀ from column 15 to 24 of row 8, on a bright background.
struct ButtonTest : test::DialogScreen {
  void SetUp() override {
    console.setWindow(10, 5, 69, 15);
    paintBlankBackground(0x9E);
  }
  const Button button{.x = 4, .y = 2, .text = "  ~О~тмена  "_cp866};
};

constexpr const char* kPlainFace = "20x2 2Ex1 20x7 90x1";
constexpr const char* kFocusedFace = "1Fx2 1Bx1 1Fx7 90x1";

TEST_F(ButtonTest, DrawnWithAShadowInBlackOnTheBackgroundBesideIt) {
  drawButton(windows, button);
  EXPECT_EQ(rowText(screen(), 7, 13, 13), "   Отмена  ▄ ");
  EXPECT_EQ(rowAttrs(screen(), 7, 14, 11), kPlainFace);
  EXPECT_EQ(rowText(screen(), 8, 14, 12), " ▀▀▀▀▀▀▀▀▀▀ ");
  EXPECT_EQ(rowAttrs(screen(), 8, 15, 10), "90x10");
  expectBackgroundOutside(screen(), makeRect(14, 7, 24, 8));
  EXPECT_EQ(console.window(), stateBefore);
}

struct ButtonCase {
  std::string_view script;  // code page 866
  std::string_view pasted;  // typed before the script
  DialogResult result;
};

TEST_F(ButtonTest, FocusedUntilTabEscOrEnter) {
  const ButtonCase cases[] = {
      {"{Enter}", "", DialogResult::kAccept},
      {"{Esc}", "", DialogResult::kCancel},
      {"{Tab}", "", DialogResult::kNextControl},
      // hot letters, other keys and pasted keys are ignored
      {"о{F1}{Right}{AltX}{Enter}"_cp866, "", DialogResult::kAccept},
      {"{Esc}", "\r\t", DialogResult::kCancel},
  };
  drawButton(windows, button);
  const ScreenCells drawn = screen();
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(std::string(c.script));
    const std::size_t waitsBefore = keyWaits();
    typePasted(c.pasted);
    backend.typeScript(c.script);
    const std::size_t keys = backend.keysLeft();
    EXPECT_EQ(runButton(windows, button), c.result);
    ASSERT_EQ(keyWaits() - waitsBefore, keys);
    for (std::size_t key = waitsBefore; key < keyWaits(); ++key) {
      EXPECT_EQ(rowAttrs(frameAtKey(key).screen, 7, 14, 11), kFocusedFace);
      expectBackgroundOutside(frameAtKey(key).screen, makeRect(14, 7, 24, 8));
    }
    EXPECT_EQ(screen(), drawn);  // without the focus again
    EXPECT_EQ(console.window(), stateBefore);
  }
}

}  // namespace
}  // namespace tivelka
