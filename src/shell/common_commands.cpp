/*
 * Carries out the commands and hot keys that mean the same in both modes and answers what the mode
 * loop does next. An empty answer hands the code back to the calling mode as one it must treat
 * itself. Hot keys that double a menu item share its code, so the two cannot drift apart.
 */
#include "shell/common_commands.h"

#include "screens/files/settings_commands.h"
#include "shell/diagnostics_box.h"
#include "shell/exit_program.h"
#include "ui/about_box.h"
#include "screens/files/directories_window.h"

namespace tivelka {
namespace {

// A declined exit answers stay, so the calling loop goes on reading keys in the same mode.
ModeStep leaveIfChosen(Shell& shell) {
  return exitProgram(shell) ? ModeStep::endProgram : ModeStep::stay;
}

}  // namespace

HelpPage* helpPageOf(HelpPages& pages, CommandCode command) {
  switch (command) {
    case cmdHelpInstructionSet: return &pages.helpInstructionSet;
    case cmdHelpTextEditor: return &pages.helpTextEditorKeys;
    case cmdHelpCodeEditor: return &pages.helpCodeEditorKeys;
    case cmdHelpArchitecture: return &pages.helpArchitecture;
    case cmdHelpArithmetic: return &pages.helpArithmetic;
    default: return nullptr;
  }
}

void showMemoryPopupOf(Shell& shell) { shell.codeEditor.showPopup(); }

std::optional<ModeStep> commonMenuCommand(Shell& shell, CommandCode command) {
  Application& app = shell.app;
  // Help pages are looked up first; without this they would fall to the default below and count as
  // not handled.
  if (HelpPage* page = helpPageOf(app.helpPages, command)) {
    showHelpPage(shell.windows, *page);
    return ModeStep::stay;
  }
  switch (command) {
    // No command counts as handled: the answer is stay, not the empty optional.
    case cmdNone: break;
    case cmdExit: return leaveIfChosen(shell);
    case cmdDirectories: runDirectoriesWindow(shell.windows, app.directories); break;
    case cmdSaveState:
      saveSettings(*app.fileSystem, app.fileServices, app.directories, shell.windows);
      break;
    case cmdLoadState:
      loadSettings(*app.fileSystem, app.fileServices, app.directories, shell.windows);
      break;
    case cmdAbout: showAboutBox(shell.windows); break;
    case cmdViewCode: showMemoryPopupOf(shell); break;
    default: return std::nullopt;
  }
  return ModeStep::stay;
}

std::optional<ModeStep> commonExitCode(Shell& shell, EditorExitCode code) {
  switch (code) {
    case exitQuit: return leaveIfChosen(shell);
    // The hot key goes through the menu command, so both open the same page.
    case exitHelp: return commonMenuCommand(shell, cmdHelpInstructionSet);
    case exitDiagnostics: showDiagnosticsBox(shell.app); break;
    case exitSwitchMode: return ModeStep::switchMode;
    case exitViewCode: showMemoryPopupOf(shell); break;
    case exitNothing: break;
    default: return std::nullopt;
  }
  return ModeStep::stay;
}

}  // namespace tivelka
