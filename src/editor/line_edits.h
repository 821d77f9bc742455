#pragma once
// The edits that split and remove whole lines.

#include "editor/source_editor.h"

namespace tivelka {

// Enter: splits the line at the cursor (padding it to the cursor column first) and
// puts the cursor at the start of the new line. With Shift held the move down
// extends the block.
void splitLine(SourceEditor& ed, bool shiftHeld);
// Ctrl-Y: removes the cursor's line with its line break; the last line is only
// emptied. The block marks follow the removed bytes.
void deleteLine(SourceEditor& ed);

}  // namespace tivelka
