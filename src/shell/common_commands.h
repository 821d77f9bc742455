#pragma once
// What both working modes do alike: the commands that both menu bars offer with one
// action, and the hot keys that both editors hand back with one meaning.

#include <optional>

#include "ui/editor_exit_code.h"
#include "shell/shell.h"
#include "ui/command_codes.h"

namespace tivelka {

// The help page a help command opens; nullptr for any other command.
HelpPage* helpPageOf(HelpPages& pages, CommandCode command);

// Carries out a command that both modes treat alike; nothing for other commands.
std::optional<ModeStep> commonMenuCommand(Shell& shell, CommandCode command);
// The same for the hot keys.
std::optional<ModeStep> commonExitCode(Shell& shell, EditorExitCode code);

void showMemoryPopupOf(Shell& shell);

}  // namespace tivelka
