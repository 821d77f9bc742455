/*
 * Moves the cursor and the view over the text, keeping line numbers, byte offsets and window
 * coordinates in agreement. The line steps walk the buffer from one line start to its neighbour,
 * measure the new line and reapply the column rule; the view steps do the same walk for the top
 * line. The cursor and page commands combine the two and adjust CURS_Y, while `goToOffset` works
 * everything out afresh from a position.
 */
#include "editor/cursor_moves.h"

#include <algorithm>

namespace tivelka {

namespace {

// The start of the line that ends with the break just before `lineStart`: the
// position after the nearest LF before that break's CR, or the text's start.
int32_t previousLineStart(const SourceEditor& ed, int32_t lineStart) {
  // The two bytes before `lineStart` are the CR and LF of the break itself, so the search begins
  // at the third.
  for (int32_t p = lineStart - 3; p >= ed.TEXT_ADR; --p)
    if (ed.TEXT_BUF[p] == kLineFeed) return p + 1;
  return ed.TEXT_ADR;
}

// The start of the line after the one starting at `lineStart`.
int32_t nextLineStart(const SourceEditor& ed, int32_t lineStart) {
  // The 0x1A that ends the text is what stops this scan; there is no other bound.
  int32_t p = lineStart;
  while (ed.TEXT_BUF[p] != kCarriageReturn && ed.TEXT_BUF[p] != kEndOfText) ++p;
  if (ed.TEXT_BUF[p] == kEndOfText) return p;
  // A CR directly before the 0x1A has no LF to skip.
  return ed.TEXT_BUF[p + 1] == kEndOfText ? p + 1 : p + 2;
}

}  // namespace

void applyColumnRule(SourceEditor& ed) {
  // The column itself is not cut: at column 9 of a 4-character line CUR_OFF is the line's end, and
  // a longer line further on gets column 9 back.
  ed.CUR_OFF = ed.CUR_STR_OFF + std::min(ed.column(), ed.CUR_STR_LENGTH);
}

void cursorRight(SourceEditor& ed) {
  if (ed.column() >= kMaxColumn) return;
  // Right of the line's end only the column grows.
  if (ed.CUR_OFF < ed.lineEnd()) ed.CUR_OFF += 1;
  if (ed.CURS_X == ed.WIN_W - 1) {
    ed.HOR_OFF += 1;
    ed.draw.text = true;
  } else {
    ed.CURS_X += 1;
  }
}

void cursorLeft(SourceEditor& ed) {
  if (ed.CURS_X == 0) {
    if (ed.HOR_OFF == 0) return;
    ed.HOR_OFF -= 1;
    applyColumnRule(ed);
    ed.draw.text = true;
    return;
  }
  ed.CURS_X -= 1;
  applyColumnRule(ed);
}

void cursorUp(SourceEditor& ed) {
  if (ed.CUR_STR == 0) return;
  if (ed.CURS_Y == 0) {
    viewUp(ed);
    ed.draw.text = true;
  } else {
    ed.CURS_Y -= 1;
  }
  lineUp(ed);
}

void cursorDown(SourceEditor& ed) {
  if (ed.CUR_STR >= ed.MAX_STR - 1) return;
  if (ed.CURS_Y == ed.WIN_H - 1) {
    viewDown(ed);
    ed.draw.text = true;
  } else {
    ed.CURS_Y += 1;
  }
  lineDown(ed);
}

void lineDown(SourceEditor& ed) {
  ed.CUR_STR += 1;
  ed.CUR_STR_OFF = nextLineStart(ed, ed.CUR_STR_OFF);
  measureLine(ed);
  applyColumnRule(ed);
}

void lineUp(SourceEditor& ed) {
  if (ed.CUR_STR == 0) return;
  ed.CUR_STR -= 1;
  ed.CUR_STR_OFF = previousLineStart(ed, ed.CUR_STR_OFF);
  measureLine(ed);
  applyColumnRule(ed);
}

void viewDown(SourceEditor& ed) {
  // The view stops with the last line in the bottom row; a text shorter than the window never
  // scrolls.
  if (ed.UP_STR >= ed.MAX_STR - ed.WIN_H) return;
  ed.UP_STR += 1;
  ed.UP_STR_OFF = nextLineStart(ed, ed.UP_STR_OFF);
}

void viewUp(SourceEditor& ed) {
  if (ed.UP_STR <= 0) return;
  ed.UP_STR -= 1;
  ed.UP_STR_OFF = ed.UP_STR == 0 ? ed.TEXT_ADR : previousLineStart(ed, ed.UP_STR_OFF);
}

void cursorHome(SourceEditor& ed) {
  ed.CUR_OFF = ed.CUR_STR_OFF;
  ed.HOR_OFF = 0;
  ed.CURS_X = 0;
}

void cursorEnd(SourceEditor& ed) {
  ed.CUR_OFF = ed.lineEnd();
  if (ed.CUR_STR_LENGTH < ed.WIN_W) {
    ed.CURS_X = ed.CUR_STR_LENGTH;
    ed.HOR_OFF = 0;
  } else {
    ed.CURS_X = ed.WIN_W - 1;
    // With WIN_W 78 and length 100, CURS_X is 77 and HOR_OFF 23, which add up to column 100.
    ed.HOR_OFF = ed.CUR_STR_LENGTH - (ed.WIN_W - 1);
  }
}

// The view and the cursor go up together; once the view is at the top the cursor
// goes on inside the window.
void pageUp(SourceEditor& ed) {
  for (int32_t i = 0; i < ed.WIN_H; ++i) {
    // Tested before `viewUp`, so each step either scrolls or moves the cursor's row, not both.
    if (ed.UP_STR == 0) ed.CURS_Y -= 1;
    viewUp(ed);
    lineUp(ed);
  }
  ed.CURS_Y = std::max(ed.CURS_Y, 0);
}

void pageDown(SourceEditor& ed) {
  for (int32_t i = 0; i < ed.WIN_H; ++i) {
    // Leaving at the last line keeps CURS_Y from running on, so no limit is needed afterwards.
    if (ed.CUR_STR >= ed.MAX_STR - 1) break;
    if (ed.UP_STR >= ed.MAX_STR - ed.WIN_H) ed.CURS_Y += 1;
    lineDown(ed);
    viewDown(ed);
  }
}

void goToOffset(SourceEditor& ed, int64_t position) {
  // Limited as 64 bits, before the narrowing, so that a huge position cannot wrap.
  int32_t p = int32_t(std::clamp<int64_t>(position, ed.TEXT_ADR, ed.TEXT_ADR + ed.SIZE - 1));
  if (ed.onLineFeed(p)) p -= 1;
  ed.CUR_STR = lineOfOffset(ed, p);
  ed.CUR_OFF = p;
  ed.CUR_STR_OFF = offsetOfLine(ed, ed.CUR_STR);
  measureLine(ed);
  if (ed.CUR_STR < ed.UP_STR || ed.CUR_STR > ed.UP_STR + ed.WIN_H - 1) {
    ed.UP_STR = std::max(0, std::min(ed.CUR_STR - ed.WIN_H / 2, ed.MAX_STR - ed.WIN_H));
    ed.UP_STR_OFF = offsetOfLine(ed, ed.UP_STR);
  }
  ed.CURS_Y = ed.CUR_STR - ed.UP_STR;
  const int32_t c = ed.CUR_OFF - ed.CUR_STR_OFF;
  ed.HOR_OFF = std::max(0, c - (ed.WIN_W - 1));
  ed.CURS_X = c - ed.HOR_OFF;
}

}  // namespace tivelka
