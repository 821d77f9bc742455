/*
 * Prepares a blank full screen, then either echoes keys as codes until an exit key or paints the
 * table of text attributes and waits for one key. Both diagnostics begin with startFullScreen,
 * which sets the mode, window, colour and cursor position that the later output relies on.
 */
#include "shell/terminal/terminal_diagnostics.h"

#include <cstdio>

#include "base/cp866.h"
#include "base/key.h"

namespace tivelka {
namespace {

void startFullScreen(Console& console) {
  console.setVideoMode(3);
  console.setWindow(0, 0, kScreenColumns - 1, kScreenRows - 1);
  console.window().scrollAtBottom = true;
  console.setTextAttr(0x07);
  console.targetCells().fill(makeCell(' ', 0x07));
  console.gotoXY(0, 0);
}

}  // namespace

std::string describeKey(uint8_t character, uint16_t scanCode, bool shift) {
  char line[32];
  std::snprintf(line, sizeof line, "char %02X scan %02X shift %d", character, scanCode & 0xFF,
                shift ? 1 : 0);
  return line;
}

void runKeyDiagnostic(Console& console) {
  startFullScreen(console);
  console.showCursor();
  console.putText("Нажимайте клавиши; Alt-X завершает."_cp866);
  console.newLine();
  for (;;) {
    uint8_t character = console.readKeyEnhanced();
    uint16_t scanCode = console.lastScanCode();
    console.putText(describeKey(character, scanCode, console.shiftPressed()));
    console.newLine();
    // Character 0 is required as well as the scan code, so a key that carries a character does not
    // end the loop.
    if (character == 0 && scanCode == scan::kAltX) break;
  }
  console.present();
}

void runColorDiagnostic(Console& console) {
  startFullScreen(console);
  console.hideCursor();
  for (int attr = 0; attr < 256; ++attr) {
    char label[8];
    std::snprintf(label, sizeof label, " %02X  ", attr);
    // Sixteen blocks of five cells fill 80 columns: attribute 1F goes to columns 75-79 of row 1.
    for (int i = 0; i < 5; ++i)
      console.putCell(static_cast<uint8_t>(label[i]), static_cast<TextAttr>(attr),
                      (attr % 16) * 5 + i, attr / 16);
  }
  console.gotoXY(0, 17);
  console.putText("Любая клавиша завершает."_cp866);
  console.waitKey();
}

}  // namespace tivelka
