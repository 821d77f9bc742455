#include "screens/machine/run_control.h"

#include <optional>

#include "screens/machine/display_board.h"
#include "machine/instruction_set.h"
#include "machine/run_messages.h"
#include "base/cp866.h"
#include "screens/translate/translation_commands.h"
#include "ui/information_box.h"

namespace tivelka {
namespace {

constexpr uint8_t kEscCharacter = 27;

// The information box: (15,5)-(53,12) with the shadow inside, interior (16,6)-(50,10).
const InformationBox& runResultBox() {
  static const InformationBox box{.rect = makeRect(15, 5, 53, 12),
                                  .frameAttr = RunResultColors[resultFrame],
                                  .titleAttr = RunResultColors[resultFrame],
                                  .bodyAttr = RunResultColors[resultBody],
                                  .promptAttr = RunResultColors[resultFrame],
                                  .titleColumn = 11,
                                  .prompt = " Нажмите любую клавишу."_cp866,
                                  .promptColumn = 6};
  return box;
}

struct ResultLine {
  std::string_view text;
  ResultRole colour;
};

// Interior rows 1 and 3 of the box; an empty text is no line.
struct ResultBody {
  ResultLine heading;
  ResultLine detail;
};

ResultBody resultLinesOf(RunStatus status) {
  constexpr std::string_view kRunError = "    Ошибка во время исполнения!"_cp866;
  switch (status) {
    case statusOverflow:
      return {{kRunError, resultErrorHeading},
              {"           Переполнение."_cp866, resultErrorDetail}};
    case statusDivideByZero:
      return {{kRunError, resultErrorHeading},
              {"          Деление на ноль."_cp866, resultErrorDetail}};
    case statusFinished:
      return {{"   Исполнение завершено успешно."_cp866, resultSuccess}, {}};
    case statusInterrupted:
      return {{"       Исполнение прервано!"_cp866, resultErrorHeading}, {}};
    case statusRunning: break;
  }
  return {};
}

void writeResultLine(Console& console, int row, const ResultLine& line) {
  if (line.text.empty()) return;
  console.setTextAttr(RunResultColors[line.colour]);
  console.putTextAt(0, row, line.text);
}

void setWindowTo(Console& console, ScreenRect rect) {
  console.setWindow(rect.left, rect.top, rect.right, rect.bottom);
}

// The screen side of the machine during a run.
struct ScreenRunHooks : MachineHooks {
  Windows windows;
  ProcessorWindowUpdates& processorWindow;
  const MemoryEditor& memoryEditor;

  void instructionFetched(const MachineState& state) { processorWindow.recordFetch(state); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    tivelka::boardOutput(windows, operation, accumulator);
  }
  void bell() { windows.console().consoleBell(); }
  std::optional<Key> readKey() { return windows.console().readKeyPress(); }
  void memoryWritten(const MachineState& state, uint8_t address) {
    drawMemoryCell(windows.console(), memoryEditor, address, state.memory[address]);
  }
};

// Makes the memory editor's page the current window until `page` goes.
void enterPageWindow(std::optional<ScopedWindowState>& page, Windows windows) {
  page.emplace(windows);
  setWindowTo(windows.console(), kMemoryEditorInterior);
}

// Fetches and executes until the status is no longer running, looking at the
// keyboard after every instruction. The loop runs on a private copy of the machine,
// so that its registers stay in the processor's.
void runUntilStopped(RunContext& context, ScreenRunHooks& hooks) {
  Console& console = context.windows.console();
  MachineState running;
  copyMachineState(context.machine, running);
  for (;;) {
    fetchInstruction(running, hooks);
    executeInstruction(running, hooks);
    if (console.keyPressed()) {
      // The enhanced read: a key that the standard read drops would leave it waiting.
      const Key key = console.readKeyPressEnhanced();
      // Esc interrupts a run that nothing else has ended; other keys are swallowed.
      if (key.character == kEscCharacter && running.status == statusRunning)
        running.status = statusInterrupted;
    }
    if (running.status != statusRunning) break;
  }
  copyMachineState(running, context.machine);
}

// Where stepping in code view shows the current cell: the page that holds it, the
// editor's cursor moved to the same place on that page.
void showPageOf(RunContext& context, uint8_t address) {
  MemoryEditor& editor = context.memoryEditor;
  const int page = address / kPageCells;
  if (editor.memoryPage == page) return;
  editor.cursorCell = kPageCells * page + editor.cursorCell % kPageCells;
  placeMemoryCursor(editor);
  drawMemoryContents(context.windows, editor, context.machine.memory);
  context.windows.console().cursorOff();
}

}  // namespace

void startRun(Console& console, MachineState& machine) {
  startRun(machine);
  console.hideCursor();
}

void clearRunMessage(Windows& windows) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  setWindowTo(console, kRunMessageArea);
  console.setTextAttr(ProcessorWindowColors[processorValues]);
  windows.clearWindow();
}

bool showRunResult(Windows& windows, const MachineState& machine) {
  if (machine.status == statusRunning) return false;
  Console& console = windows.console();
  {
    const ScopedWindowState saved(windows);
    setWindowTo(console, kRunMessageArea);
    console.winGotoXY(0, 0);
    console.setTextAttr(ProcessorWindowColors[processorMessage]);
    console.newLine();
    console.putText(runShortMessage(machine.status));
  }

  const InformationBox& box = runResultBox();
  const ScopedWindow window(windows, informationBoxLook(box));
  const ResultBody body = resultLinesOf(machine.status);
  writeResultLine(console, 1, body.heading);
  writeResultLine(console, 3, body.detail);
  awaitInformationBoxKey(windows, box);
  return true;
}

CompileCheck ensureCompiled(RunContext& context) {
  if ((context.editor.reqGetChanged() & kChangedSinceTranslated) == 0) return compileReady;
  switch (askWarning(context.windows, context.notTranslated)) {
    case WarningAnswer::kYes:
      return compileSource(context.windows, context.editor, context.machine,
                           context.memoryEditor.codeUnsaved)
                 ? compileReady
                 : compileFailed;
    case WarningAnswer::kNo: return compileSkipped;
    case WarningAnswer::kCancelAnswer: break;
  }
  return compileFailed;
}

void runProgram(RunContext& context, RunView view) {
  Windows& windows = context.windows;
  clearRunMessage(windows);
  context.machine.showMemoryWrites = view == codeView;
  std::optional<ScopedWindowState> page;
  if (view == codeView) enterPageWindow(page, windows);
  startRun(windows.console(), context.machine);
  {
    ProcessorWindowUpdates updates(windows, context.processorWindow);
    ScreenRunHooks hooks{{}, windows, updates, context.memoryEditor};
    runUntilStopped(context, hooks);
  }
  showRunResult(windows, context.machine);
}

void stepProgram(RunContext& context, RunView view) {
  Windows& windows = context.windows;
  Console& console = windows.console();
  MachineState& machine = context.machine;
  clearRunMessage(windows);
  machine.showMemoryWrites = view == codeView;
  std::optional<ScopedWindowState> page;
  if (view == codeView) {
    console.cursorOff();
    enterPageWindow(page, windows);
  }
  startRun(console, machine);
  // One instruction a key: the window is written at every fetch.
  ProcessorWindowUpdates updates(windows, context.processorWindow, /*everyFetch=*/true);
  ScreenRunHooks hooks{{}, windows, updates, context.memoryEditor};
  for (;;) {
    fetchInstruction(machine, hooks);
    const uint8_t cell = machine.instructionRegister;
    bool escape = false;
    if (view == textView) {
      if (const uint16_t offset = machine.sourceOffset[cell]; offset != 0) {
        context.editor.reqGoToOffset(offset);
        context.editor.reqShowExecLine();
      } else {
        context.editor.reqRedrawText();
        machine.status = statusFinished;
      }
      escape = console.readKeyPress().character == kEscCharacter;
    } else {
      showPageOf(context, cell);
      drawMemoryEntry(console, cell, machine.memory[cell],
                      {RunStatusColors[runStatusAddress], RunStatusColors[runStatusAddress],
                       RunStatusColors[runStatusValue]});
      escape = console.readKeyPress().character == kEscCharacter;
      drawMemoryEntry(console, cell, machine.memory[cell], memoryEntryColours());
    }
    if (escape) break;
    executeInstruction(machine, hooks);
    if (showRunResult(windows, machine)) break;
  }
}

}  // namespace tivelka
