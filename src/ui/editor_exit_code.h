#pragma once
// How the editors' key loops hand control back to the shell: the hot key pressed.

namespace tivelka {

enum EditorExitCode : int {
  exitQuit = 0,         // Alt-X
  exitHelp = 1,         // F1
  exitSave = 2,         // F2 (the code editor's)
  exitOpen = 3,         // F3 (the code editor's)
  exitDiagnostics = 4,  // F4
  exitSwitchMode = 5,   // F5
  exitViewCode = 6,     // F6
  exitNothing = 7,      // F7
  exitDebug = 8,        // F8
  exitRun = 9,          // F9
  exitMenu = 10,        // F10
  exitSaveAs = 11,      // Shift-F2 (the code editor's)
  exitRunToCursor = 12, // Ctrl-F9
};

}  // namespace tivelka
