/*
 * Shows a help page in a window, scrolls it by keys and puts the screen back afterwards. The
 * scroll position lives in the page as two values, the offset of the first line shown and its
 * index, which the scroll functions move together. Drawing starts from the offset, while the
 * limits and the scroll bar use the index.
 */
#include "ui/help_viewer.h"

#include <algorithm>

#include "base/key.h"
#include "ui/screen_rect.h"

namespace tivelka {

namespace {

// Where the page's lines end: at its end byte, or at the end of the string for a text
// that lacks one.
std::size_t textEnd(const HelpPage& page) {
  const std::size_t end = page.text.find(kHelpTextEnd);
  return end == std::string::npos ? page.text.size() : end;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The rectangle the window takes: the interior with its frame and shadow.
ScreenRect helpWindowRect(const HelpPage& page) {
  ScreenRect rect = rectFromSize(page.left, page.top, page.width, page.height);
  if (page.framed) rect = growRect(rect);
  // The shadow needs two more columns on the right and one more row below.
  if (page.shadowed) rect = makeRect(rect.left, rect.top, rect.right + 2, rect.bottom + 1);
  return rect;
}

void drawHelpTitle(Console& console, const HelpPage& page) {
  // Centres the title over the interior on the row above it: a width of 64 and a title of 10 start
  // it 27 cells in.
  const int column = page.left + (page.width - static_cast<int>(page.title.size())) / 2;
  for (std::size_t i = 0; i < page.title.size(); ++i)
    console.putCell(static_cast<uint8_t>(page.title[i]), page.colors[helpSlotTitle],
                    column + static_cast<int>(i), page.top - 1);
}

// Shadow, frame, scroll bar, title and text, into the window just opened.
void drawHelpWindow(Windows windows, const HelpPage& page) {
  if (page.shadowed) windows.drawShadow(page.colors[helpSlotShadow]);
  if (page.framed) {
    windows.drawFrame(page.frameStyle, page.colors[helpSlotFrame]);
    if (page.scrollBar) drawHelpScrollBar(windows, page);
  }
  if (!page.title.empty()) drawHelpTitle(windows.console(), page);
  drawHelpText(windows.console(), page);
}

void scrollDownBy(HelpPage& page, int lines) {
  for (int i = 0; i < lines; ++i) helpScrollDown(page);
}

void scrollUpBy(HelpPage& page, int lines) {
  for (int i = 0; i < lines; ++i) helpScrollUp(page);
}

void runHelpKeys(Windows windows, HelpPage& page) {
  Console& console = windows.console();
  for (;;) {
    const Key key = console.readKeyPress();
    if (key.character == 27) return;
    // Character 0 marks a key known only by its scan code, such as an arrow.
    if (key.character == 0) {
      switch (key.scanCode) {
        case scan::kUp: scrollUpBy(page, 1); break;
        case scan::kDown: scrollDownBy(page, 1); break;
        // A page is scrolled as single lines, so each step meets the end test and a short last
        // page stops at the limit.
        case scan::kPgDn: scrollDownBy(page, page.height); break;
        case scan::kPgUp: scrollUpBy(page, page.height); break;
        default: break;
      }
      drawHelpText(console, page);
    }
    if (page.scrollBar) drawHelpScrollBar(windows, page);
  }
}

}  // namespace

int helpMaxTop(const HelpPage& page) {
  const auto lineEnds = std::count(page.text.begin(), page.text.begin() + textEnd(page), '\r');
  return std::max(0, static_cast<int>(lineEnds) - page.height + 1);
}

void helpScrollDown(HelpPage& page) {
  if (page.topIndex >= helpMaxTop(page)) return;
  const std::size_t end = textEnd(page);
  const std::size_t lineEnd = page.text.find('\r', page.topLine);
  // Also covers a failed search, since npos is larger than any end.
  if (lineEnd >= end) return;
  page.topLine = lineEnd + 1;
  if (page.topLine < end && page.text[page.topLine] == '\n') ++page.topLine;
  ++page.topIndex;
}

void helpScrollUp(HelpPage& page) {
  if (page.topIndex <= 0) return;
  --page.topIndex;
  // The line before starts after the line feed that ends the line before it; the CR LF
  // just before `topLine` ends the line before itself.
  const std::size_t previousEnd = std::min(page.topLine, page.text.size());
  // Steps back over the CR LF before topLine. In "ab", "cd", "ef" joined by CR LF, topLine 8 gives
  // searchEnd 6; the line feed found at 3 makes the new topLine 4. The zero case is kept out of
  // rfind because 0 - 1 would wrap and search the whole text.
  const std::size_t searchEnd = previousEnd >= 2 ? previousEnd - 2 : 0;
  const std::size_t lineFeed =
      searchEnd == 0 ? std::string::npos : page.text.rfind('\n', searchEnd - 1);
  // Index 0 forces offset 0, so the two halves of the scroll position agree at the top.
  page.topLine = page.topIndex == 0 || lineFeed == std::string::npos ? 0 : lineFeed + 1;
}

void drawHelpText(Console& console, const HelpPage& page) {
  const std::size_t end = textEnd(page);
  std::size_t position = std::min(page.topLine, end);
  // The colour is set once, not per row, so markup left open runs on into the rows below. Markup
  // above topLine is not read, so a line's colours should not depend on an earlier line.
  TextAttr attr = page.colors[helpSlotText];
  for (int row = 0; row < page.height; ++row) {
    int cells = 0;
    while (position < end) {
      const char c = page.text[position];
      if (c == '\r') {
        ++position;
        if (position < end && page.text[position] == '\n') ++position;
        break;
      }
      if (c == kHelpMarkup && position + 1 < end && isDigit(page.text[position + 1])) {
        // Digit 1 reads slot 6. With the ten default help colours, digits 5 to 9 fall past the end
        // and give the plain attribute.
        attr = page.colors[helpSlotText + (page.text[position + 1] - '0')];
        position += 2;
        continue;
      }
      // Characters beyond the width are not drawn but still consumed, so the next row starts at
      // the next line.
      if (cells < page.width)
        console.putCell(static_cast<uint8_t>(c), attr, page.left + cells, page.top + row);
      ++cells;
      ++position;
    }
    // Blanks wipe what the row showed before scrolling, and fill the rows after the end of the
    // text.
    for (; cells < page.width; ++cells) console.putCell(' ', attr, page.left + cells, page.top + row);
  }
}

void drawHelpScrollBar(Windows windows, const HelpPage& page) {
  windows.drawVScrollBar(page.colors.from(helpSlotScrollBar), page.topIndex, helpMaxTop(page),
                         page.left + page.width, page.top, page.top + page.height - 1);
}

void showHelpPage(Windows windows, HelpPage& page) {
  Console& console = windows.console();
  const ScopedDrawTarget callerTarget(console);
  // The window is composed on a copy of the screen in the back buffer, so the dissolve brings it
  // in complete. Key handling then draws straight to the screen.
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  ScopedWindow window(windows, helpWindowRect(page));
  if (!window.opened()) return;
  console.hideCursor();
  drawHelpWindow(windows, page);
  console.dissolveToScreen();
  console.drawToScreen();
  runHelpKeys(windows, page);
  console.showCursor();
  // Scrolling changed only the screen, so the back buffer is refreshed before the window is taken
  // off it.
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  // Closed by hand rather than at scope end, because the dissolve must find the window already
  // gone from the back buffer.
  window.close();
  console.dissolveToScreen();
}

}  // namespace tivelka
