/*
 * Both edits are built from the text operations of the source editor and bring the line length and
 * line count up to date afterwards.
 */
#include "editor/line_edits.h"

#include "editor/block_commands.h"
#include "editor/cursor_moves.h"

namespace tivelka {

void splitLine(SourceEditor& ed, bool shiftHeld) {
  const bool insertMode = ed.INS_MODE;
  // Overwrite mode would put the CR over the character at the cursor, so both bytes are typed in
  // insert mode.
  ed.INS_MODE = true;
  typeChar(ed, kCarriageReturn);
  ed.CUR_OFF += 1;
  typeChar(ed, kLineFeed);
  ed.INS_MODE = insertMode;
  ed.CUR_OFF -= 1;
  measureLine(ed);
  ed.MAX_STR += 1;
  selectBeforeMove(ed, shiftHeld);
  cursorDown(ed);
  selectAfterMove(ed, shiftHeld);
  cursorHome(ed);
}

void deleteLine(SourceEditor& ed) {
  trimLine(ed);
  clearLineText(ed);
  ed.CHANGED = kChangedAll;
  if (ed.TEXT_BUF[ed.CUR_OFF] == kCarriageReturn) {
    removeBytes(ed, ed.CUR_OFF, ed.TEXT_BUF[ed.CUR_OFF + 1] == kEndOfText ? 1 : 2, true);
  }
  measureLine(ed);
  recountText(ed);
}

}  // namespace tivelka
