/*
 * Runs the about box on a screen of dots with its keys typed beforehand, since the call returns
 * only once a key closes the box. One test reads the frame shown at the first key, the other
 * checks that closing puts back the screen, window state and stack.
 */
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

struct AboutBoxTest : ::testing::Test, test::ScreenFixture {
  void SetUp() override { console.state().screen.fill(makeCell('.', 0x1E)); }
};

TEST_F(AboutBoxTest, NamesTheProductAndItsVersionWithAnOkButton) {
  backend.typeScript("{Enter}");
  showAboutBox(windows);
  const ScreenCells& shown = frameAtKey(0).screen;
  EXPECT_EQ(rowText(shown, 3, 13, 41), ".╔═══════════ О программе ═══════════╗...");
  EXPECT_EQ(rowAttrs(shown, 3, 13, 41), "1Ex1 7Fx37 1Ex3");
  EXPECT_EQ(rowText(shown, 5, 14, 37), "║          Ракс \"Тивелька\"          ║");
  EXPECT_EQ(rowText(shown, 6, 14, 37), "║            Версия 1.0             ║");
  EXPECT_EQ(rowAttrs(shown, 6, 13, 41), "1Ex1 7Fx1 70x35 7Fx1 07x2 1Ex1");
  EXPECT_EQ(rowText(shown, 13, 27, 14), "    Ok    ▄   ");
  EXPECT_EQ(rowText(shown, 14, 28, 12), "▀▀▀▀▀▀▀▀▀▀  ");
  EXPECT_EQ(rowText(shown, 16, 13, 41), std::string(41, '.'));
  // The shadow recolours 37 cells to 07 from column 16, two right of the box, and keeps their
  // dots.
  EXPECT_EQ(rowAttrs(shown, 16, 13, 41), "1Ex3 07x37 1Ex1");
}

TEST_F(AboutBoxTest, EnterEscAndTabCloseItAndOtherKeysDoNot) {
  const ScreenCells before = screen();
  const WindowState stateBefore = console.window();
  // In the last script the first four keys must be ignored; had one closed the box, keysLeft()
  // would not be 0.
  for (const char* script : {"{Enter}", "{Esc}", "{Tab}", "o{Down}{F1}x{Enter}"}) {
    backend.typeScript(script);
    showAboutBox(windows);
    EXPECT_EQ(backend.keysLeft(), 0u) << script;
    EXPECT_EQ(screen(), before) << script;
    EXPECT_EQ(console.window(), stateBefore) << script;
    EXPECT_TRUE(stack.empty());
  }
}

}  // namespace
}  // namespace tivelka
