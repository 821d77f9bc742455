#pragma once
// The translation commands as the user meets them: compiling the editor's source into
// the machine's memory with the information box and its gauge, and decompiling the
// memory back into the editor.

#include "editor/breakpoints.h"
#include "editor/editor_port.h"
#include "machine/machine_state.h"
#include "screens/translate/memory_editor.h"
#include "ui/windows.h"

namespace tivelka {

// Translates the editor's text into `machine.memory` and `machine.sourceOffset`,
// clears the code editor's `codeUnsaved` and the marks on cells, showing the
// information box while it works. On success the text counts as translated, its
// lines' marks stand on the first cells of their lines (the marks of lines that
// produced none go, with a one-time message) and the box waits for a key; on an error
// the editor's cursor goes to it with a one-time message and the box closes at once.
// True on success.
bool compileSource(Windows& windows, EditorPort& editor, MachineState& machine,
                   MemoryEditor& codeEditor, Breakpoints& breakpoints);

// Replaces the editor's text with the listing of the memory image, after offering to
// save a changed text. False (nothing changed) when the user cancels.
bool decompileToEditor(EditorPort& editor, const MachineState& machine);

}  // namespace tivelka
