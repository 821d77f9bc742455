/*
 * Opens a window over the screen, prints four lines of console, window-stack and terminal state,
 * and waits for one key; the window lasts until the end of the function.
 */
#include "shell/diagnostics_box.h"

#include <string>

namespace tivelka {
namespace {

constexpr int kBoxWidth = 40, kBoxHeight = 15;
constexpr TextAttr kFrameAttr = 0x70;
constexpr int kTextForeground = 4, kTextBackground = 7;
constexpr std::size_t kValueLimit = 24;  // what fits after a label in the box

// Printable ASCII only, cut to what fits.
std::string shownValue(const std::string& value) {
  std::string shown;
  // Bytes from 0x80 up give '?' whether char is signed or not: as negative values they fail the
  // first test, as positive ones the second.
  for (char byte : value.substr(0, kValueLimit))
    shown += byte >= 0x20 && byte < 0x7F ? byte : '?';
  return shown.empty() ? "-" : shown;
}

void line(Console& console, const std::string& text) {
  console.putText(text);
  console.newLine();
}

}  // namespace

void showDiagnosticsBox(Application& app) {
  Windows windows = app.windows();
  Console& console = app.console;
  // The background goes in the high four bits of bodyAttr: 7 * 16 + 4 = 0x74.
  const ScopedWindow window(
      windows, {.rect = centredRect(kBoxWidth, kBoxHeight),
                .frameAttr = kFrameAttr,
                .bodyAttr = static_cast<TextAttr>(kTextBackground * 16 + kTextForeground),
                .hideCursor = false});
  line(console, "VIDEO_MODE = " + std::to_string(console.getVideoMode()) + " ");
  // Read after this box's own window has been opened.
  line(console, " DEPTH = " + std::to_string(app.windowStack.usedBytes()) + " ");
  line(console, " TERM = " + shownValue(app.terminal.name) + " ");
  line(console, " SIZE = " + std::to_string(app.terminal.columns) + "x" +
                    std::to_string(app.terminal.rows) + " ");
  console.waitKey();
}

}  // namespace tivelka
