#pragma once
// The block [MARK_BEG, MARK_END) and the clipboard: marking with Shift and the
// movement keys, keeping the block on its text across edits, and the four block
// commands. None of them draws apart from asking for the text (PendingDraw).

#include "editor/clip_store.h"
#include "editor/source_editor.h"

namespace tivelka {

// Around a cursor movement: with Shift held, the block end at the cursor follows the
// cursor, or a new block starts at the cursor's old place.
void selectBeforeMove(SourceEditor& ed, bool shiftHeld);
void selectAfterMove(SourceEditor& ed, bool shiftHeld);

// Around an edit at the cursor: the block moves or stretches by the change of the
// text's size (removals away from the cursor move the marks themselves), then is held
// inside the text.
void blockBeforeEdit(SourceEditor& ed);
void blockAfterEdit(SourceEditor& ed);

// Copies the block to the clipboard; false when the store failed (reported, and the
// clipboard is then empty). An empty block leaves the clipboard as it was.
bool copyBlock(SourceEditor& ed, ClipStore& store, ErrorReport& report);
// Removes the block's bytes; the cursor goes to where it began.
void deleteBlock(SourceEditor& ed);
// Copies, and deletes only when the copy succeeded; later pastes select their text.
void cutBlock(SourceEditor& ed, ClipStore& store, ErrorReport& report);
// Inserts the clipboard at the cursor. A paste that would take the text beyond its
// capacity is refused whole with the "too long" error.
void pasteClip(SourceEditor& ed, ClipStore& store, ErrorReport& report);

}  // namespace tivelka
