/*
 * Checks that an information box carries its title and key prompt in its frame rows, and that F1,
 * a letter or Esc each end its wait. Every pass queues the key first, opens a ScopedWindow from
 * the box's look, writes a text and waits; leaving the scope closes the window. The picture is
 * then read from the frame recorded at that key wait, because the live screen is back to the
 * background by that time.
 */
#include "ui/information_box.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"
#include "ui/dialog_screen.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;

struct InformationBoxTest : test::DialogScreen {};

TEST_F(InformationBoxTest, TitleAndPromptOnTheFrameRowsAnyKeyCloses) {
  struct Case {
    // titleColumn and promptColumn count from the first cell inside the frame: left 14, one corner
    // cell and titleColumn 12 give screen column 27, and the second box gives 15 + 1 + 11 = 27 as
    // well.
    InformationBox box;
    int titleRow;
    const char* promptAt;  // the bottom frame row from the box's left column
    int promptRow;
  } const cases[] = {
      {{.rect = rectFromSize(14, 4, 40, 11),
        .frameAttr = 0x7F,
        .titleAttr = 0x7F,
        .bodyAttr = 0x70,
        .promptAttr = 0x7F,
        .titleColumn = 12,
        .prompt = " Нажмите любую клавишу "_cp866,
        .promptColumn = 7},
       4, "╚═══════ Нажмите любую клавишу ══════╝", 13},
      {{.rect = makeRect(15, 5, 53, 12),
        .frameAttr = 0x7F,
        .titleAttr = 0x7F,
        .bodyAttr = 0x70,
        .promptAttr = 0x7F,
        .titleColumn = 11,
        .prompt = " Нажмите любую клавишу."_cp866,
        .promptColumn = 6},
       5, "╚══════ Нажмите любую клавишу.══════╝", 11},
  };
  for (const char* key : {"{F1}", "x", "{Esc}"}) {
    for (const Case& c : cases) {
      paintPatternedBackground();
      backend.typeScript(key);
      const std::size_t wait = keyWaits();
      {
        const ScopedWindow window(windows, informationBoxLook(c.box));
        ASSERT_TRUE(window.opened());
        console.putText("report"_cp866);
        awaitInformationBoxKey(windows, c.box);
      }
      const ScreenCells& shown = frameAtKey(wait).screen;
      EXPECT_EQ(rowText(shown, c.titleRow, 27, 12), " Информация ");
      // The rectangle includes two shadow columns on the right, so the frame row is width - 2
      // cells long: 38 of 40 in the first case.
      EXPECT_EQ(rowAttrs(shown, c.titleRow, c.box.rect.left, c.box.rect.width() - 2), "7Fx" +
                std::to_string(c.box.rect.width() - 2));
      EXPECT_EQ(rowText(shown, c.box.rect.top + 1, c.box.rect.left + 1, 6), "report");
      EXPECT_EQ(rowText(shown, c.promptRow, c.box.rect.left, c.box.rect.width() - 2), c.promptAt);
      EXPECT_EQ(rowAttrs(shown, c.promptRow + 1, c.box.rect.left + 2, c.box.rect.width() - 2),
                "07x" + std::to_string(c.box.rect.width() - 2));  // the shadow inside
      EXPECT_FALSE(frameAtKey(wait).cursor.visible);
      EXPECT_EQ(screen(), background);
      EXPECT_EQ(console.window(), stateBefore);
      EXPECT_TRUE(stack.empty());
    }
  }
}

}  // namespace
}  // namespace tivelka
