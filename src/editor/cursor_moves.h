#pragma once
// Moving the source editor's cursor and view. Every move keeps CUR_OFF by the column
// rule: the position of the character at the cursor column, or the line's break when
// the column lies right of the line's end. A move that scrolls asks for the text to
// be drawn again (PendingDraw).

#include <cstdint>

#include "editor/source_editor.h"

namespace tivelka {

void cursorRight(SourceEditor& ed);
void cursorLeft(SourceEditor& ed);
void cursorUp(SourceEditor& ed);
void cursorDown(SourceEditor& ed);
void cursorHome(SourceEditor& ed);
void cursorEnd(SourceEditor& ed);
void pageUp(SourceEditor& ed);
void pageDown(SourceEditor& ed);
void lineDown(SourceEditor& ed);
void lineUp(SourceEditor& ed);
void viewDown(SourceEditor& ed);
void viewUp(SourceEditor& ed);

// Puts the cursor on a text position (limited to the text; the LF of a line break
// counts as its CR) and scrolls the view only when that line is hidden, centring it.
// Nothing is drawn.
void goToOffset(SourceEditor& ed, int64_t position);

// CUR_OFF from the cursor column and the line.
void applyColumnRule(SourceEditor& ed);

}  // namespace tivelka
