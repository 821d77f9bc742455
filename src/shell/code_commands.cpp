#include "shell/code_commands.h"

#include <optional>
#include <string>

#include "editor/editor_port.h"
#include "screens/files/dos_error_box.h"
#include "screens/files/file_dialog.h"
#include "files/host/file_identity.h"

namespace tivelka {
namespace {

// The path for the host file calls, with the name that becomes app.codeFile once the load or save
// has succeeded.
struct ChosenCodeFile {
  std::string hostPath;
  CodeFileName name;
};

std::optional<ChosenCodeFile> chooseCodeFile(Shell& shell, FileDialogMode mode) {
  Application& app = shell.app;
  ChosenCodeFile chosen;
  // A fresh CodeFileName stands for NONAME.ZKB, so its name is emptied before the dialog is set up
  // with it.
  chosen.name.name.clear();
  const FileDialogSpec spec =
      codeFileDialog(mode, app.directories, chosen.name.name, chosen.name.directory);
  std::optional<std::string> hostPath =
      runFileDialog(shell.windows, *app.fileSystem, app.fileServices, spec);
  if (!hostPath) return std::nullopt;
  chosen.hostPath = *hostPath;
  return chosen;
}

// Compares resolved host paths, not typed names. An empty path from the lookup means that no
// current file was found, so nothing matches it.
bool isCurrentCodeFile(Shell& shell, const std::string& hostPath) {
  Application& app = shell.app;
  const CodeFileLookup current = findCodeFile(*app.fileSystem, app.fileServices, app.codeFile);
  return !current.hostPath.empty() && current.hostPath == hostPath;
}

// Over the current code file written by someone else since it was loaded or last
// written, the memory goes only when the user says so; a refusal is a failed save.
bool writeMemoryTo(Shell& shell, const std::string& hostPath, bool overCurrentFile) {
  Application& app = shell.app;
  if (overCurrentFile && changedSince(*app.fileSystem, hostPath, app.codeFile.record) &&
      askWarning(shell.windows, app.warningBoxes.fileChanged) != WarningAnswer::kYes)
    return false;
  if (!writeCodeFile(*app.fileSystem, app.fileServices, hostPath, app.machine.memory,
                     shell.windows))
    return false;
  // Reached only after a successful write; a refusal or a failed write keeps the flag, so the
  // edits are still offered for saving later.
  app.memoryEditor.codeUnsaved = false;
  return true;
}

void rememberCodeFile(Shell& shell, const CodeFileName& name, const std::string& hostPath) {
  Application& app = shell.app;
  // This assignment replaces the old file record too, so the new record has to be taken after it.
  app.codeFile = name;
  app.codeFile.record = recordFile(*app.fileSystem, hostPath);
}

// The memory all zero, its own breakpoints gone with it. It holds no translation of
// the text any more, so the text counts as changed since its last one (whether it is
// saved stays as it was): its marks stay, to be judged at the next translation, and
// until then no run stops at them.
void clearMemory(Shell& shell) {
  memoryEditorRequest(shell.codeEditor, memClear);
  EditorPort& text = shell.textEditor;
  text.reqSetChanged(text.reqGetChanged() | kChangedSinceTranslated);
}

}  // namespace

void redrawCodeEditor(Shell& shell) {
  Console& console = shell.app.console;
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  memoryEditorRequest(shell.codeEditor, memDraw);
  console.drawToScreen();
  console.dissolveToScreen();
}

bool offerToSaveCode(Shell& shell) {
  Application& app = shell.app;
  if (!app.memoryEditor.codeUnsaved) return true;
  switch (askWarning(shell.windows, app.warningBoxes.codeUnsaved)) {
    // Yes lets the caller go on only if the save succeeds: a cancelled dialog or a failed write
    // stops it just as Cancel does.
    case WarningAnswer::kYes: return saveCodeAs(shell);
    case WarningAnswer::kNo: return true;
    case WarningAnswer::kCancelAnswer: break;
  }
  return false;
}

void newCode(Shell& shell) {
  if (!offerToSaveCode(shell)) return;
  clearMemory(shell);
  redrawCodeEditor(shell);
}

void openCodeFile(Shell& shell) {
  if (!offerToSaveCode(shell)) return;
  std::optional<ChosenCodeFile> chosen = chooseCodeFile(shell, FileDialogMode::open);
  if (!chosen) return;
  Application& app = shell.app;
  clearMemory(shell);
  FileRecord record;
  const bool loaded = loadCodeFile(*app.fileSystem, app.fileServices, chosen->hostPath,
                                   app.machine.memory, shell.windows, &record);
  // A rejected file leaves the memory all zero, which is in no file but is no edit,
  // and no file that F2 would write it over.
  app.codeFile = loaded ? chosen->name : CodeFileName{};
  if (loaded) app.codeFile.record = record;
  app.memoryEditor.codeUnsaved = false;
}

bool saveCodeAs(Shell& shell) {
  std::optional<ChosenCodeFile> chosen = chooseCodeFile(shell, FileDialogMode::save);
  // The comparison is made before rememberCodeFile changes the current file, so it still refers to
  // the old one. For another file the changed-file question is not asked here.
  if (!chosen ||
      !writeMemoryTo(shell, chosen->hostPath, isCurrentCodeFile(shell, chosen->hostPath)))
    return false;
  rememberCodeFile(shell, chosen->name, chosen->hostPath);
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
  if (!writeMemoryTo(shell, found.hostPath, true)) return false;
  // The name and directory stay, so only the record is renewed; without this the next save would
  // take this very write for someone else's change.
  app.codeFile.record = recordFile(*app.fileSystem, found.hostPath);
  return true;
}

}  // namespace tivelka
