/*
 * Checks that the error box shows the text for a code, waits for one key and gives the screen
 * back, and that it does nothing when it cannot save what it would cover. The key must be queued
 * before showDosError, as the call returns only after reading it.
 */
#include "screens/files/dos_error_box.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"
#include "support/screen_text.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

struct DosErrorBoxTest : ::testing::Test, test::ScreenFixture {};

TEST_F(DosErrorBoxTest, ShowsTheMessageInWhiteOnRedUntilAKeyThenRestores) {
  console.state().screen.fill(makeCell('.', 0x1E));
  const ScreenCells before = screen();
  const WindowState stateBefore = console.window();
  struct Case {
    DosErrorCode code;
    const char* message;
  };
  const Case cases[] = {{kErrorDiskFull, "      Не достаточно места на диске.     "},
                        {102, "          Устройство не готово.         "},
                        {32, "             Ошибка доступа.            "}};
  for (const Case& c : cases) {
    backend.typeScript("{Esc}");
    showDosError(windows, c.code);
    const ScreenCells& shown = frameAtKey(keyWaits() - 1).screen;
    EXPECT_EQ(rowText(shown, 9, 10, 46), ".╔════════════════════════════════════════╗...");
    EXPECT_EQ(rowText(shown, 10, 11, 42), "║" + std::string(40, ' ') + "║");
    EXPECT_EQ(rowText(shown, 11, 12, 40), c.message);
    EXPECT_EQ(rowAttrs(shown, 11, 10, 46), "1Ex1 40x1 4Fx40 40x1 07x2 1Ex1");
    // The shadow starts two columns right of the box's left edge in column 11, so cells 10 to 12
    // stay background and 13 to 54 are dark.
    EXPECT_EQ(rowAttrs(shown, 14, 10, 46), "1Ex3 07x42 1Ex1");
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(console.window(), stateBefore);
  }
}

// With no room on the window stack to save the screen under it, the box draws nothing
// that could not be taken back.
TEST_F(DosErrorBoxTest, WithoutRoomOnTheWindowStackNothingIsDrawnAndNoKeyRead) {
  ASSERT_TRUE(windows.openWindow(makeRect(0, 0, 79, 24)));
  ASSERT_TRUE(windows.openWindow(makeRect(0, 0, 79, 24)));
  // Two full screens and ten more rows leave too little of the stack for the box.
  ASSERT_TRUE(windows.openWindow(makeRect(0, 0, 79, 9)));
  console.state().screen.fill(makeCell('.', 0x1E));
  const ScreenCells covered = screen();
  const int used = stack.usedBytes();
  backend.typeScript("{Esc}");
  showDosError(windows, kErrorDiskFull);
  // The queued Esc is still there, so the call did not wait for a key.
  EXPECT_EQ(backend.keysLeft(), 1u);
  EXPECT_EQ(screen(), covered);
  EXPECT_EQ(stack.usedBytes(), used);
  for (int open = 0; open < 3; ++open) windows.closeWindow();
  EXPECT_TRUE(stack.empty());
}

}  // namespace
}  // namespace tivelka
