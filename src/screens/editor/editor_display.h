#pragma once
// Drawing the source editor's window from its record: the frame with the file name,
// the change mark, the line and column status with the two scroll bars, the text rows
// with the block in its own colour, the one-time message row and the highlighted
// execution line. Text rows are written cell by cell into the console's draw target.

#include "editor/source_editor.h"
#include "ui/windows.h"

namespace tivelka {

// The frame, title, change mark, status and text; the caller's window state is kept.
void drawEditorWindow(Windows& windows, const SourceEditor& ed);
void drawTitle(Console& console, const SourceEditor& ed);
void drawChangeMark(Console& console, const SourceEditor& ed);
// The status, the scroll bars, and the text cursor placed on the cursor's cell.
void drawStatus(Windows& windows, const SourceEditor& ed);
void drawScrollBars(Windows& windows, const SourceEditor& ed);
// Every text row of the window.
void drawText(Console& console, const SourceEditor& ed);
// Shows MESSAGE (if any) on the first text row, or the last one when the cursor is on
// the first, waits for a key, then shows the text again and forgets the message.
void showPendingMessage(Console& console, SourceEditor& ed);
// The text and status, with the cursor's row in the execution colour.
void showExecLine(Windows& windows, const SourceEditor& ed);
// The text and status alone.
void redrawTextOnly(Windows& windows, const SourceEditor& ed);

}  // namespace tivelka
