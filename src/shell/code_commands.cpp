#include "shell/code_commands.h"

#include <optional>
#include <string>

#include "files/dos_error_box.h"
#include "files/file_dialog.h"

namespace tivelka {
namespace {

struct ChosenCodeFile {
  std::string hostPath;
  CodeFileName name;
};

std::optional<ChosenCodeFile> chooseCodeFile(Shell& shell, FileDialogMode mode) {
  Application& app = shell.app;
  ChosenCodeFile chosen;
  chosen.name.name.clear();
  const FileDialogSpec spec =
      codeFileDialog(mode, app.directories, chosen.name.name, chosen.name.directory);
  std::optional<std::string> hostPath =
      runFileDialog(shell.windows, *app.fileSystem, app.fileServices, spec);
  if (!hostPath) return std::nullopt;
  chosen.hostPath = *hostPath;
  return chosen;
}

bool writeMemoryTo(Shell& shell, const std::string& hostPath) {
  Application& app = shell.app;
  if (!writeCodeFile(*app.fileSystem, app.fileServices, hostPath, app.machine.memory,
                     shell.windows))
    return false;
  app.memoryEditor.codeUnsaved = false;
  return true;
}

void clearMemory(Shell& shell) {
  shell.memoryRequest(memClear);
  redrawCodeEditor(shell);
}

}  // namespace

void redrawCodeEditor(Shell& shell) {
  Console& console = shell.app.console;
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  shell.memoryRequest(memDraw);
  console.drawToScreen();
  console.dissolveToScreen();
}

bool offerToSaveCode(Shell& shell) {
  Application& app = shell.app;
  if (!app.memoryEditor.codeUnsaved) return true;
  switch (askWarning(shell.windows, app.warningBoxes.codeUnsaved)) {
    case WarningAnswer::kYes: return saveCodeAs(shell);
    case WarningAnswer::kNo: return true;
    case WarningAnswer::kCancelAnswer: break;
  }
  return false;
}

void newCode(Shell& shell) {
  if (offerToSaveCode(shell)) clearMemory(shell);
}

void openCodeFile(Shell& shell) {
  if (!offerToSaveCode(shell)) return;
  std::optional<ChosenCodeFile> chosen = chooseCodeFile(shell, FileDialogMode::open);
  if (!chosen) return;
  Application& app = shell.app;
  shell.memoryRequest(memClear);
  if (loadCodeFile(*app.fileSystem, app.fileServices, chosen->hostPath, app.machine.memory,
                   shell.windows))
    app.codeFile = chosen->name;
  // A rejected file leaves the memory all zero, which is in no file but is no edit.
  app.memoryEditor.codeUnsaved = false;
}

bool saveCodeAs(Shell& shell) {
  std::optional<ChosenCodeFile> chosen = chooseCodeFile(shell, FileDialogMode::save);
  if (!chosen || !writeMemoryTo(shell, chosen->hostPath)) return false;
  shell.app.codeFile = chosen->name;
  return true;
}

bool saveCode(Shell& shell) {
  Application& app = shell.app;
  const CodeFileLookup found = findCodeFile(*app.fileSystem, app.fileServices, app.codeFile);
  if (found.directoryError != 0) return saveCodeAs(shell);
  if (found.fileError != 0) {
    showDosError(shell.windows, found.fileError);
    return false;
  }
  return writeMemoryTo(shell, found.hostPath);
}

}  // namespace tivelka
