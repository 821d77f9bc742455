#pragma once
// Running the program in memory on the user's behalf: a full run, stopped by Esc or
// by the program, and single stepping, each either in text view (the source stays on
// the screen and stepping highlights the line of each instruction) or in code view
// (the memory editor's page shows the program and every store redraws its cell).

#include "editor/breakpoints.h"
#include "editor/editor_port.h"
#include "machine/machine_state.h"
#include "screens/machine/run_display.h"
#include "screens/translate/memory_editor.h"
#include "ui/warning_box.h"
#include "ui/windows.h"

namespace tivelka {

enum RunView { textView, codeView };

enum CompileCheck {
  compileReady = 0,    // the memory holds the text's translation
  compileSkipped = 1,  // the user chose to run the memory as it is
  compileFailed = 2,   // the translation failed or the user cancelled
};

// Everything a run touches.
struct RunContext {
  Windows windows;
  MachineState& machine;
  RunRecord& runRecord;  // the processor window's last fetch and the board's lines
  MemoryEditor& memoryEditor;
  EditorPort& editor;
  WarningBox& notTranslated;  // " Программа не откомпилирована / компилируем?"
  Breakpoints& breakpoints;   // the marks a run stops at
};

// The entry point from cell 0, the status running, the cursor hidden.
void startRun(Console& console, MachineState& machine);
// Blanks the short message of the last run.
void clearRunMessage(Windows& windows);
// For a run that has ended: the short message and the information box until a key.
// False (nothing shown) while the status is still running.
bool showRunResult(Windows& windows, const MachineState& machine);

// Offers to translate a text changed since its last translation.
CompileCheck ensureCompiled(RunContext& context);

// Return when the run has ended and its result was acknowledged (or, when stepping,
// Esc ended it without a message). A full run stops before an instruction whose cell
// holds a breakpoint that its view shows as the run starts (the text view the marked
// lines, the code view their first cells and its own marks) and steps from there.
// While stepping, Ctrl-F9 runs on at full speed to the next breakpoint and Shift-F8
// takes the last step back, in text view with the text scrolled back as it was.
void runProgram(RunContext& context, RunView view);
void stepProgram(RunContext& context, RunView view);
// A run from the entry point as runProgram, stopping before cell `cell` (or a
// breakpoint met first) and stepping from there.
void runToCell(RunContext& context, RunView view, uint8_t cell);

}  // namespace tivelka
