/*
 * Ends a session in stages: the questions come first, and one refusal is enough to stay. The
 * clean-up and the farewell screen begin only after the last question has been passed, so a user
 * who stays keeps working file services.
 */
#include "shell/exit_program.h"

#include "screens/editor/clip_file.h"
#include "files/dos/file_services.h"
#include "base/cp866.h"
#include "shell/code_commands.h"

namespace tivelka {

bool exitProgram(Shell& shell) {
  Application& app = shell.app;
  if (askWarning(shell.windows, app.warningBoxes.leaveProgram) != WarningAnswer::kYes)
    return false;
  if (editorRequest(shell.textEditor, reqOfferSave) == offerCancelled) return false;
  if (!offerToSaveCode(shell)) return false;
  removeClipFileAtExit(*app.fileSystem, app.sourceFiles.clipFile);
  shutdownFileServices(app.fileServices);
  showFarewellScreen(app.console);
  return true;
}

void showFarewellScreen(Console& console) {
  constexpr int kGrey = 7, kWhite = 15, kBlack = 0;
  console.drawToBackBuffer();
  console.setColours(kGrey, kBlack);
  console.setWindow(0, 0, kScreenColumns - 1, kScreenRows - 1);
  console.targetCells().fill(makeCell(' ', console.textAttr()));
  console.gotoXY(kFarewellColumn, kFarewellRow);
  console.setColours(kWhite, kBlack);
  console.putText("До встречи."_cp866);
  // One row short of the goal, because the newLine below moves down one: from row 18 to the start
  // of row 19.
  console.gotoXY(0, kFarewellCursorRow - 1);
  console.newLine();
  console.drawToScreen();
  console.dissolveToScreen();
  console.showCursor();
}

}  // namespace tivelka
