/*
 * Paints an editor window from the fields of a SourceEditor, which hold the interior's place and
 * size, the scroll position, the cursor and the block's bounds. Title, change mark, status and
 * scroll bars lie on the frame around that interior, so drawEditorWindow() draws the frame first.
 * Text goes row by row through drawRow(), each call handing the next one its starting offset. The
 * functions that change the console's output window save the caller's window state and restore it
 * on leaving.
 */
#include "screens/editor/editor_display.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "editor/line_breakpoints.h"
#include "ui/color_sets.h"

namespace tivelka {

namespace {

constexpr uint8_t kChangeMark = 0x0F;
constexpr uint8_t kFrameLine = 0xCD;
constexpr uint8_t kTab = 0x09;
constexpr int kStatusColumn = 5;  // from the interior's left edge, on the bottom frame
// These wipe what a longer status left behind: going from " 100:80 " to " 1:1 " leaves three old
// characters to cover.
constexpr int kStatusWipe = 7;    // frame characters after the status
constexpr int kHScrollLeft = 18;  // from the interior's left edge
constexpr int kHScrollRange = 1024;

TextAttr slot(const SourceEditor& ed, EditorColorSlot which) { return ed.COLORS[which]; }

void putRun(Console& console, std::string_view text, TextAttr attr, int column, int row) {
  for (size_t i = 0; i < text.size(); ++i)
    console.putCell(static_cast<uint8_t>(text[i]), attr, column + int(i), row);
}

std::string_view nameUpToZero(const std::string& name) {
  // Without a zero byte, find() gives npos and substr() keeps the whole name.
  return std::string_view(name).substr(0, name.find('\0'));
}

// The window's interior as the current output window.
void enterInterior(Console& console, const SourceEditor& ed) {
  console.setWindow(ed.WIN_X, ed.WIN_Y, ed.WIN_X + ed.WIN_W - 1, ed.WIN_Y + ed.WIN_H - 1);
}

enum BreakpointRole : size_t { breakpointLine = 0 };

// One text row from position `p` on; answers where the next row starts. The block
// colour wins over a breakpoint's.
int32_t drawRow(Console& console, const SourceEditor& ed, int32_t p, int row, bool marked) {
  const TextAttr textAttr = marked ? BreakpointColors[breakpointLine] : slot(ed, slotText);
  auto attrAt = [&](int32_t position) {
    // The block's end is exclusive, so equal bounds colour nothing.
    return position >= ed.MARK_BEG && position < ed.MARK_END ? slot(ed, slotBlock) : textAttr;
  };
  const int screenRow = ed.WIN_Y + row;
  int32_t lineColumn = 0;
  int written = 0;
  for (;;) {
    const uint8_t byte = ed.byteAt(p);
    if (byte == uint8_t(kCarriageReturn) || byte == uint8_t(kEndOfText)) break;
    // Columns left of HOR_OFF are passed over: with HOR_OFF 3 and WIN_W 10, columns 3 to 12 are
    // shown. The loop runs on after the row is full, because p must reach the line's end to find
    // the next row.
    if (lineColumn >= ed.HOR_OFF && written < ed.WIN_W) {
      console.putCell(byte == kTab ? uint8_t(kBlank) : byte, attrAt(p), ed.WIN_X + written,
                      screenRow);
      ++written;
    }
    ++lineColumn;
    ++p;
  }
  // The rest of the row takes the colour of the line's end. With a carriage return at 20, a block
  // ending at 21 colours the blanks too, one ending at 20 does not.
  const TextAttr fill = attrAt(p);
  for (int cell = written; cell < ed.WIN_W; ++cell)
    console.putCell(uint8_t(kBlank), fill, ed.WIN_X + cell, screenRow);
  if (ed.byteAt(p) == uint8_t(kEndOfText)) return p;  // later rows end at once
  // A line ends in two bytes, so a carriage return at 40 puts the next row at 42, or at 41 if the
  // end mark stands there.
  return ed.byteAt(p + 1) == uint8_t(kEndOfText) ? p + 1 : p + 2;
}

}  // namespace

void drawText(Console& console, const SourceEditor& ed) {
  const std::vector<int32_t> marked = markedLines(ed);
  // UP_STR_OFF must be the start of line UP_STR, or the breakpoint colours would fall on the wrong
  // rows.
  int32_t p = ed.UP_STR_OFF;
  for (int row = 0; row < ed.WIN_H; ++row) {
    const int32_t line = ed.UP_STR + row;
    // The binary search needs markedLines() in ascending order. The MAX_STR test keeps the empty
    // rows below the text from being coloured as breakpoints.
    const bool isMarked = line < ed.MAX_STR && std::binary_search(marked.begin(), marked.end(), line);
    p = drawRow(console, ed, p, row, isMarked);
  }
}

void drawTitle(Console& console, const SourceEditor& ed) {
  std::string_view name = nameUpToZero(ed.FILE_NAME);
  name = name.substr(0, size_t(std::max(0, ed.WIN_W - 2)));  // blank, name, blank inside the frame
  const int n = int(name.size());
  // Centres the name with its two blanks. With WIN_X 2 and WIN_W 78, an 8-character name starts at
  // 37 and its blanks stand at 36 and 45; the longest name, 76 characters, fills 2 to 79 exactly.
  const int column = ed.WIN_X + ed.WIN_W / 2 - n / 2 - 1;
  const int row = ed.WIN_Y - 1;
  const TextAttr attr = slot(ed, slotTitle);
  console.putCell(uint8_t(kBlank), attr, column, row);
  putRun(console, name, attr, column + 1, row);
  console.putCell(uint8_t(kBlank), attr, column + 1 + n, row);
}

void drawChangeMark(Console& console, const SourceEditor& ed) {
  // An unchanged text gets the frame's own character back, which erases an earlier mark.
  console.putCell((ed.CHANGED & kChangedSinceSaved) ? kChangeMark : kFrameLine, slot(ed, slotFrame),
                  ed.WIN_X + 2, ed.WIN_Y + ed.WIN_H);
}

void drawScrollBars(Windows& windows, const SourceEditor& ed) {
  const ColorSet colors = ColorSet(std::span<const TextAttr>(ed.COLORS)).from(slotScrollThumb);
  windows.drawVScrollBar(colors, ed.CUR_STR, ed.MAX_STR - 1, ed.WIN_X + ed.WIN_W, ed.WIN_Y,
                         ed.WIN_Y + ed.WIN_H - 1);
  windows.drawHScrollBar(colors, ed.column(), kHScrollRange, ed.WIN_X + kHScrollLeft,
                         ed.WIN_Y + ed.WIN_H, ed.WIN_X + ed.WIN_W - 3);
}

void drawStatus(Windows& windows, const SourceEditor& ed) {
  Console& console = windows.console();
  std::string status = " " + std::to_string(ed.CUR_STR) + ":" + std::to_string(ed.column()) + " ";
  status.append(kStatusWipe, char(kFrameLine));
  putRun(console, status, slot(ed, slotFrame), ed.WIN_X + kStatusColumn, ed.WIN_Y + ed.WIN_H);
  // Must follow the status: " 1234:56 " and its wipe reach from column 5 to 20 of the interior,
  // over the start of the horizontal bar at 18, which is then drawn again.
  drawScrollBars(windows, ed);
  console.gotoXY(ed.WIN_X + ed.CURS_X, ed.WIN_Y + ed.CURS_Y);
}

void drawEditorWindow(Windows& windows, const SourceEditor& ed) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  // One cell wider on each side than the interior, to take in the frame: an interior of columns 2
  // to 79 gives a window from 1 to 80.
  console.setWindow(ed.WIN_X - 1, ed.WIN_Y - 1, ed.WIN_X + ed.WIN_W, ed.WIN_Y + ed.WIN_H);
  windows.drawFrame(kFrameDouble, slot(ed, slotFrame));
  drawTitle(console, ed);
  drawChangeMark(console, ed);
  drawStatus(windows, ed);
  drawText(console, ed);
}

void showPendingMessage(Console& console, SourceEditor& ed) {
  if (!ed.hasMessage) return;
  const int row = ed.WIN_Y + (ed.CURS_Y == 0 ? ed.WIN_H - 1 : 0);
  const std::string_view message = nameUpToZero(ed.MESSAGE);
  const TextAttr attr = slot(ed, slotMessage);
  // Runs over the full width, so a short message is padded with blanks over the text beneath and a
  // long one is cut.
  for (int cell = 0; cell < ed.WIN_W; ++cell)
    console.putCell(size_t(cell) < message.size() ? uint8_t(message[cell]) : uint8_t(kBlank), attr,
                    ed.WIN_X + cell, row);
  // The key only dismisses the message; its value is dropped and never reaches the editor as
  // input.
  console.readKeyPressEnhanced();
  drawText(console, ed);
  ed.hasMessage = false;
  ed.MESSAGE.clear();
}

namespace {

// The text and status drawn in the interior, the cursor's row optionally in the
// execution colour; the caller's window state is kept.
void drawTextAndStatus(Windows& windows, const SourceEditor& ed, bool markCursorRow) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  enterInterior(console, ed);
  drawText(console, ed);
  drawStatus(windows, ed);
  // Recolours cells already drawn, so it has to come after drawText(), which would put the
  // ordinary colours back.
  if (markCursorRow)
    console.paintAttr(ed.WIN_X, ed.WIN_Y + ed.CURS_Y, ed.WIN_W, slot(ed, slotExecLine));
}

}  // namespace

void showExecLine(Windows& windows, const SourceEditor& ed) { drawTextAndStatus(windows, ed, true); }

void redrawTextOnly(Windows& windows, const SourceEditor& ed) { drawTextAndStatus(windows, ed, false); }

}  // namespace tivelka
