/*
 * Checks that the diagnostics box draws its four lines over the screen, waits for one key and then
 * restores the screen and the window state.
 */
#include "shell/diagnostics_box.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

struct DiagnosticsBoxTest : ::testing::Test, test::ScreenFixture {};

TEST_F(DiagnosticsBoxTest, ShowsModeStackDepthAndTerminalUntilAKeyThenRestores) {
  console.state().screen.fill(makeCell('.', 0x1E));
  const ScreenCells before = screen();
  const WindowState stateBefore = console.window();
  // The escape character in the terminal name must be drawn as a question mark, while the bracket
  // after it is kept.
  app.terminal = {"xterm-256color\x1b]", 132, 43};
  backend.typeScript("q");
  showDiagnosticsBox(app);
  const ScreenCells& shown = frameAtKey(0).screen;
  EXPECT_EQ(rowText(shown, 5, 19, 42), ".╔════════════════════════════════════╗...");
  EXPECT_EQ(rowText(shown, 6, 20, 40), "║VIDEO_MODE = 3                      ║..");
  EXPECT_EQ(rowText(shown, 7, 20, 40), "║ DEPTH = 1242                       ║..");
  EXPECT_EQ(rowText(shown, 8, 20, 40), "║ TERM = xterm-256color?]            ║..");
  EXPECT_EQ(rowText(shown, 9, 20, 40), "║ SIZE = 132x43                      ║..");
  EXPECT_EQ(rowAttrs(shown, 7, 19, 42), "1Ex1 70x1 74x36 70x1 07x2 1Ex1");
  // Row 19 is the shadow under the box, shifted two columns: the box spans 20 to 57, the shadow 22
  // to 59.
  EXPECT_EQ(rowAttrs(shown, 19, 19, 42), "1Ex3 07x38 1Ex1");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(console.window(), stateBefore);
  EXPECT_TRUE(stack.empty());
}

}  // namespace
}  // namespace tivelka
