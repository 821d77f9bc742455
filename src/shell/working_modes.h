#pragma once
// The two working modes. Each draws its bar and status line, reveals its editor with
// the dissolve, and then runs the editor's key loop, acting on each hot key and menu
// command, until the user switches modes or leaves the program.

#include "shell/shell.h"

namespace tivelka {

// The main screen composed off screen and dissolved in: the text-mode bar and status
// line, the text editor, the processor-state window and the display board.
void revealMainScreen(Shell& shell);

// Each answers switchMode or endProgram.
ModeStep runTextMode(Shell& shell);
ModeStep runCodeMode(Shell& shell);

// The menu bar of the mode, and what the chosen command does.
ModeStep textMenuCommand(Shell& shell);
ModeStep codeMenuCommand(Shell& shell);

// The actions of each mode's hot keys.
ModeStep textExitCode(Shell& shell, EditorExitCode code);
ModeStep codeExitCode(Shell& shell, EditorExitCode code);

}  // namespace tivelka
