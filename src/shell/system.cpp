/*
 * Runs the full-screen system: the start-up screen, then the main screen and the About box, then
 * text and code mode in turn until one of them answers that the program ends. A start file is put
 * in place before the main screen is revealed.
 */
#include "shell/system.h"

#include "files/formats/memory_image.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shell/working_modes.h"
#include "ui/about_box.h"

namespace tivelka {
namespace {

// The file of the command line, in the editor or in memory, under its own name.
void takeStartFile(Shell& shell, const StartFile& file) {
  Application& app = shell.app;
  if (file.kind == StartFileKind::memoryImage) {
    // Memory is replaced only when the bytes convert to a whole image.
    if (std::optional<MemoryCells> image = memoryFromImageBytes(file.bytes))
      app.machine.memory = *image;
    app.codeFile = {file.dosName, makeDirectorySetting(dosPathText(file.directory)), file.record};
    return;
  }
  // A file that does not exist yet still gives its name to the text, which stays empty.
  if (file.exists) shell.textEditor.reqSetText(file.bytes + kEndOfText);
  shell.sourceFiles.nameText(file.hostPath, file.dosName, dosPathText(file.directory),
                             file.record);
  // Saved as it stands, but never translated in this run.
  shell.textEditor.reqSetChanged(kChangedSinceTranslated);
}

}  // namespace

int runSystem(Application& app, HardwareProbe& probe, const std::string& dataDirectory,
              const StartFile* startFile) {
  if (!showStartupScreen(app, probe, dataDirectory)) {
    app.console.present();
    return kExitStartupRefused;
  }
  Shell shell(app);
  // Must come before the start file is taken, or it would wipe the text just loaded.
  editorRequest(shell.textEditor, reqClear);
  if (startFile) takeStartFile(shell, *startFile);
  revealMainScreen(shell);
  showAboutBox(shell.windows);
  // Skips text mode once, for an image; after that the modes alternate as usual.
  bool codeModeFirst = startFile && startFile->kind == StartFileKind::memoryImage;
  for (;;) {
    app.codeModeActive = false;
    if (!codeModeFirst && runTextMode(shell) == ModeStep::endProgram) break;
    codeModeFirst = false;
    app.codeModeActive = true;
    if (runCodeMode(shell) == ModeStep::endProgram) break;
  }
  app.console.present();
  return kExitNormal;
}

}  // namespace tivelka
