/*
 * Runs the text mode and the code mode as loops that turn an editor's exit code into an action.
 * Each mode draws its screen and gives control to its editor; the exit code that comes back is
 * offered to commonExitCode first and reaches the mode's own switch only if not taken there. The
 * menu exit leads on to the mode's menu function, which asks commonMenuCommand first in the same
 * way. The answer travels back as a ModeStep: stay continues the loop, another value ends the
 * mode.
 */
#include "shell/working_modes.h"

#include "screens/machine/display_board.h"
#include "screens/machine/processor_window.h"
#include "shell/code_commands.h"
#include "shell/common_commands.h"
#include "screens/translate/translation_commands.h"
#include "editor/line_breakpoints.h"
#include "translate/line_cells.h"
#include "ui/menus.h"

namespace tivelka {
namespace {

void drawBarAndStatus(Shell& shell, MenuBar& bar, MenuBar& status) {
  drawMenuBar(shell.app.console, bar);
  drawMenuBar(shell.app.console, status);
}

// The bar's activation; answers the command chosen, cmdNone when it was left.
CommandCode chooseCommand(Shell& shell, MenuBar& bar) {
  SystemMenus& menus = shell.app.menus;
  shell.app.console.cursorOff();
  // runMenuBar leaves its choice only in this field, so it is cleared first; otherwise leaving the
  // bar without a choice would repeat the previous command.
  menus.state.lastMenuCommand = cmdNone;
  runMenuBar(shell.windows, menus.state, bar);
  return menus.state.lastMenuCommand;
}

// Serves both modes' menus: even from code mode it is the text editor's source that gets
// translated into the machine's memory.
void compile(Shell& shell) {
  Application& app = shell.app;
  compileSource(shell.windows, shell.textEditor, app.machine, app.memoryEditor, app.breakpoints);
}

// The text view's run and step: the text must be translated first, but a run may
// also take the memory as it is.
void runInTextView(Shell& shell) {
  RunContext context = shell.runContext();
  if (ensureCompiled(context) != compileFailed) runProgram(context, textView);
}
void stepInTextView(Shell& shell) {
  RunContext context = shell.runContext();
  // Stricter than the run above: an outcome that is neither failed nor ready lets a run go on but
  // not a step.
  if (ensureCompiled(context) == compileReady) stepProgram(context, textView);
}
// The first cell of the cursor's line: the text's own from its translation while they
// stand for it, else the memory's source positions read against the text as it is
// (the memory run as it is, untranslated).
std::optional<uint8_t> firstCellOfCursorLine(Shell& shell, RunContext& context) {
  const LineCells cells =
      lineCellsStand(shell.app.sourceEditor)
          ? context.breakpoints.lines.cells
          : firstCellOfEveryLine(context.editor.reqTextAddress(), context.machine.sourceOffset);
  return cellOfLine(cells, context.editor.reqCursorLine());
}

// Runs to the first instruction of the cursor's line; a line that produced none
// says so and runs nothing.
void runToCursorInTextView(Shell& shell) {
  RunContext context = shell.runContext();
  if (ensureCompiled(context) == compileFailed) return;
  // Looked up only after ensureCompiled, since a translation can change which cells the line owns.
  const std::optional<uint8_t> cell = firstCellOfCursorLine(shell, context);
  if (cell)
    runToCell(context, textView, *cell);
  else
    context.editor.reqSetMessage(kLineWithoutCommand);
}
// Needs no translation, unlike the text view: the cursor already stands on a cell, and memory is
// run as it is.
void runToCursorInCodeView(Shell& shell) {
  RunContext context = shell.runContext();
  runToCell(context, codeView, static_cast<uint8_t>(shell.app.memoryEditor.cursorCell));
}
// Takes the operation as a pointer, so run and step share the building of a fresh context. Neither
// checks the source text first.
void inCodeView(Shell& shell, void (*operation)(RunContext&, RunView)) {
  RunContext context = shell.runContext();
  operation(context, codeView);
}

// Each call of step handles one exit of the editor; the first answer other than stay becomes the
// mode's result.
template <typename Step>
ModeStep modeLoop(Step step) {
  for (;;) {
    const ModeStep next = step();
    if (next != ModeStep::stay) return next;
  }
}

}  // namespace

// Drawing is aimed at the back buffer until the whole picture is complete, and is turned back to
// the screen before the dissolve. Drawing straight to the screen would show the parts appearing
// one by one.
void revealMainScreen(Shell& shell) {
  Application& app = shell.app;
  Console& console = app.console;
  console.drawToBackBuffer();
  console.targetCells().fill(makeCell(' ', 0x07));
  drawMenuBar(console, app.menus.textBar);
  console.window().scrollAtBottom = false;
  drawMenuBar(console, app.menus.textStatus);
  editorRequest(shell.textEditor, reqDraw);
  drawProcessorWindow(shell.windows);
  drawDisplayBoard(shell.windows);
  console.drawToScreen();
  console.dissolveToScreen();
}

ModeStep textExitCode(Shell& shell, EditorExitCode code) {
  // It is the presence of an answer that marks the code as handled, not its value: a common action
  // that answers stay also returns here and skips the switch.
  if (std::optional<ModeStep> common = commonExitCode(shell, code)) return *common;
  switch (code) {
    case exitDebug: stepInTextView(shell); break;
    case exitRun: runInTextView(shell); break;
    case exitRunToCursor: runToCursorInTextView(shell); break;
    case exitMenu: return textMenuCommand(shell);
    default: break;  // F2, Shift-F2 and F3 are the text editor's own
  }
  return ModeStep::stay;
}

ModeStep codeExitCode(Shell& shell, EditorExitCode code) {
  if (std::optional<ModeStep> common = commonExitCode(shell, code)) return *common;
  switch (code) {
    case exitSave: saveCode(shell); break;
    // The redraw follows whatever openCodeFile did, as its outcome is not examined here.
    case exitOpen:
      openCodeFile(shell);
      redrawCodeEditor(shell);
      break;
    case exitSaveAs: saveCodeAs(shell); break;
    case exitDebug: inCodeView(shell, stepProgram); break;
    case exitRun: inCodeView(shell, runProgram); break;
    case exitRunToCursor: runToCursorInCodeView(shell); break;
    case exitMenu: return codeMenuCommand(shell);
    default: break;
  }
  return ModeStep::stay;
}

ModeStep textMenuCommand(Shell& shell) {
  Application& app = shell.app;
  TextEditor& editor = shell.textEditor;
  // Must precede the opening of the bar, so that the edit items match the present block and
  // clipboard: a block length or clip size of 0 counts as nothing to work on.
  enableEditItems(app.menus, editorRequest(editor, reqBlockLength) != 0,
                  editorRequest(editor, reqClipSize) != 0);
  const CommandCode command = chooseCommand(shell, app.menus.textBar);
  if (std::optional<ModeStep> common = commonMenuCommand(shell, command)) return *common;
  switch (command) {
    case cmdNewFile: editorRequest(editor, reqNew); break;
    case cmdOpenFile: editorRequest(editor, reqOpen); break;
    case cmdSave: editorRequest(editor, reqSave); break;
    case cmdSaveAs: editorRequest(editor, reqSaveAs); break;
    case cmdCut: editorRequest(editor, reqCut); break;
    case cmdCopy: editorRequest(editor, reqCopy); break;
    case cmdPaste: editorRequest(editor, reqPaste); break;
    case cmdDeleteBlock: editorRequest(editor, reqDeleteBlock); break;
    case cmdCompile: compile(shell); break;
    case cmdRun: runInTextView(shell); break;
    case cmdDebug: stepInTextView(shell); break;
    case cmdCodeEditor: return ModeStep::switchMode;
    case cmdDecompile:
      // The text is now another one, under its new name: the whole window shows it.
      if (decompileToEditor(editor, app.machine)) editor.reqDraw();
      break;
    default: break;
  }
  return ModeStep::stay;
}

ModeStep codeMenuCommand(Shell& shell) {
  Application& app = shell.app;
  const CommandCode command = chooseCommand(shell, app.menus.codeBar);
  if (std::optional<ModeStep> common = commonMenuCommand(shell, command)) return *common;
  switch (command) {
    case cmdNewFile: newCode(shell); break;
    case cmdOpenFile:
      openCodeFile(shell);
      redrawCodeEditor(shell);
      break;
    case cmdSave: saveCode(shell); break;
    case cmdSaveAs: saveCodeAs(shell); break;
    // The translation writes the memory that this editor displays, so the window is redrawn
    // afterwards, with the cursor turned off first.
    case cmdCompile:
      compile(shell);
      app.console.cursorOff();
      redrawCodeEditor(shell);
      break;
    case cmdRun: inCodeView(shell, runProgram); break;
    case cmdDebug: inCodeView(shell, stepProgram); break;
    case cmdTextEditor: return ModeStep::switchMode;
    case cmdDecompile:
      // The listing lands in the text editor, so success leaves code mode to show it; on failure
      // the user stays here.
      if (decompileToEditor(shell.textEditor, app.machine)) return ModeStep::switchMode;
      break;
    default: break;
  }
  return ModeStep::stay;
}

// The bars are drawn on the visible screen first and then copied with the rest into the back
// buffer, where the editor is added. The dissolve therefore starts from a picture that differs
// only in the editor's part. Without the copy, the back buffer's old contents would come in around
// the editor.
ModeStep runTextMode(Shell& shell) {
  Application& app = shell.app;
  Console& console = app.console;
  drawBarAndStatus(shell, app.menus.textBar, app.menus.textStatus);
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  console.window().scrollAtBottom = false;
  editorRequest(shell.textEditor, reqDraw);
  console.drawToScreen();
  console.hideCursor();
  console.dissolveToScreen();
  // Each round enters the editor afresh through reqEdit and gets its exit code as a plain number,
  // hence the cast.
  return modeLoop([&shell] {
    return textExitCode(shell, EditorExitCode(editorRequest(shell.textEditor, reqEdit)));
  });
}

// Follows the order of runTextMode with the code editor's bars and requests. The copy to the back
// buffer must come after the bars are drawn, or the dissolve would bring back what stood there
// before.
ModeStep runCodeMode(Shell& shell) {
  Application& app = shell.app;
  Console& console = app.console;
  drawBarAndStatus(shell, app.menus.codeBar, app.menus.codeStatus);
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  memoryEditorRequest(shell.codeEditor, memDraw);
  console.drawToScreen();
  console.cursorOff();
  console.dissolveToScreen();
  return modeLoop(
      [&shell] { return codeExitCode(shell, memoryEditorRequest(shell.codeEditor, memEdit)); });
}

}  // namespace tivelka
