#pragma once
// The code-file commands of code-editor mode: a new (empty) memory image, opening
// one, and saving it under its own name or another.
//
// The current code file takes a name only from an image loaded or written whole, so
// a rejected file never becomes the file that F2 writes over; after one it is
// NONAME.ZKB again, as before any. A successful write leaves no unsaved cell edits
// behind. A write over the current file that someone else wrote since it was loaded
// or last written asks first. New and Open take the memory's own breakpoints away
// with the memory; the text, which the memory then no longer holds, counts as changed
// since its translation, so its marks wait for the next one.

#include "shell/shell.h"

namespace tivelka {

// Clears the memory, after offering to save unsaved cell edits, and shows the cleared
// page through the back buffer.
void newCode(Shell& shell);
// Offers to save unsaved cell edits, then loads an image chosen in the dialog; the
// caller redraws the code editor.
void openCodeFile(Shell& shell);
// True when the image was written.
bool saveCodeAs(Shell& shell);
// Writes the current code file, which must exist; when its directory is gone the
// dialog asks for another file.
bool saveCode(Shell& shell);

// The question before unsaved cell edits are given up. True to go on (saved, or the
// user chose not to save), false to stay where the user was.
bool offerToSaveCode(Shell& shell);

// The code editor drawn anew through the back buffer, over what the screen shows.
void redrawCodeEditor(Shell& shell);

}  // namespace tivelka
