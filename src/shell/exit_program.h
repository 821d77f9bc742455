#pragma once
// Leaving the system: the exit question, the offers to save, the clean-up and the
// farewell screen that stays on the terminal.

#include "shell/shell.h"

namespace tivelka {

// The farewell's text and where the cursor stands after it.
inline constexpr int kFarewellColumn = 34, kFarewellRow = 1;
inline constexpr int kFarewellCursorRow = 19;

// Asks whether to leave and offers to save what is unsaved. True when the program
// is to end: the files are put away and the farewell screen is shown. False, with
// the screen as it was, when the user stays.
bool exitProgram(Shell& shell);

// The farewell screen, composed off screen and dissolved in; the cursor is shown at
// the start of row 19.
void showFarewellScreen(Console& console);

}  // namespace tivelka
