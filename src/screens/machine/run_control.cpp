#include "screens/machine/run_control.h"

#include <bitset>
#include <optional>

#include "screens/machine/display_board.h"
#include "screens/machine/step_history.h"
#include "base/named_keys.h"
#include "machine/instruction_set.h"
#include "machine/run_messages.h"
#include "base/cp866.h"
#include "screens/translate/translation_commands.h"
#include "ui/information_box.h"

namespace tivelka {
namespace {

constexpr uint8_t kEscCharacter = 27;

enum ProcessorRole : size_t { processorValues = 1, processorMessage = 2 };
enum ResultRole : size_t {
  resultFrame = 0,
  resultBody = 1,
  resultErrorHeading = 2,
  resultErrorDetail = 3,
  resultSuccess = 4,
};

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

using CellSet = std::bitset<kMemoryCells>;

// The screen side of the machine during a run.
struct ScreenRunHooks : MachineHooks {
  Windows windows;
  ProcessorWindowUpdates& processorWindow;
  const MemoryEditor& memoryEditor;
  // The cells a full-speed run stops before; none when null. With `passFirst` the
  // first instruction runs even when its cell is one of them (a run going on from
  // where it stopped).
  const CellSet* stops = nullptr;
  bool passFirst = false;
  // The step being recorded while stepping, for taking it back.
  StepRecord* recording = nullptr;

  bool stopBeforeFetch(const MachineState& state) {
    if (stops == nullptr) return false;
    if (passFirst) {
      passFirst = false;
      return false;
    }
    return stops->test(state.instructionRegister);
  }
  void instructionFetched(const MachineState& state) { processorWindow.recordFetch(state); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    if (recording) recording->board = boardBefore(windows.console(), operation);
    tivelka::boardOutput(windows, operation, accumulator);
  }
  void bell() { windows.console().consoleBell(); }
  std::optional<Key> readKey() {
    const Key key = windows.console().readKeyPress();
    if (recording) recording->keyTaken = key;
    return key;
  }
  void memoryWritten(const MachineState& state, uint8_t address) {
    drawMemoryCell(windows.console(), memoryEditor, address, state.memory[address]);
  }
};

// Makes the memory editor's page the current window for the time it lives.
class PageWindow {
 public:
  explicit PageWindow(Windows windows) : windows_(windows) {
    windows_.pushWindowState();
    setWindowTo(windows_.console(), kMemoryEditorInterior);
  }
  ~PageWindow() { windows_.popWindowState(); }
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

 private:
  Windows windows_;
};

// Fetches and executes until the status is no longer running, looking at the
// keyboard after every instruction. The loop runs on a private copy of the machine,
// so that its registers stay in the processor's.
void runUntilStopped(RunContext& context, ScreenRunHooks& hooks) {
  Console& console = context.windows.console();
  MachineState running;
  copyMachineState(context.machine, running);
  for (;;) {
    if (hooks.stopBeforeFetch(running)) break;  // a breakpoint: the status stays running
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
  windows.pushWindowState();
  setWindowTo(console, kRunMessageArea);
  console.setTextAttr(ProcessorWindowColors[processorValues]);
  windows.clearWindow();
  windows.popWindowState();
}

bool showRunResult(Windows& windows, const MachineState& machine) {
  if (machine.status == statusRunning) return false;
  Console& console = windows.console();
  windows.pushWindowState();
  setWindowTo(console, kRunMessageArea);
  console.winGotoXY(0, 0);
  console.setTextAttr(ProcessorWindowColors[processorMessage]);
  console.newLine();
  console.putText(runShortMessage(machine.status));
  windows.popWindowState();

  const InformationBox& box = runResultBox();
  openInformationBox(windows, box);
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
                           context.memoryEditor)
                 ? compileReady
                 : compileFailed;
    case WarningAnswer::kNo: return compileSkipped;
    case WarningAnswer::kCancelAnswer: break;
  }
  return compileFailed;
}

namespace {

// One run from its start to its end: stretches at full speed and steps one key at a
// time, in either order, on the same machine.
class RunSession {
 public:
  RunSession(RunContext& context, RunView view)
      : context_(context), windows_(context.windows), console_(windows_.console()),
        machine_(context.machine), view_(view) {}

  void run(bool stepping, std::optional<uint8_t> target) {
    clearRunMessage(windows_);
    machine_.showMemoryWrites = view_ == codeView;
    std::optional<PageWindow> page;
    if (view_ == codeView) {
      if (stepping) console_.cursorOff();
      page.emplace(windows_);
    }
    startRun(console_, machine_);
    CellSet stops = context_.memoryEditor.breakpoints;
    if (target) stops.set(*target);
    bool passFirst = false;
    for (;;) {
      if (!stepping) {
        if (runAtFullSpeed(stops, passFirst)) return;
        stops = context_.memoryEditor.breakpoints;  // the cursor's cell is reached
      }
      if (step() == StepEnd::runEnded) return;
      stepping = false;
      passFirst = true;
    }
  }

 private:
  enum class StepEnd { runEnded, runOn };

  // True when the run has ended; false when it stopped before a breakpoint.
  bool runAtFullSpeed(const CellSet& stops, bool passFirst) {
    {
      ProcessorWindowUpdates updates(windows_, context_.processorWindow);
      ScreenRunHooks hooks{{}, windows_, updates, context_.memoryEditor};
      if (stops.any()) hooks.stops = &stops;
      hooks.passFirst = passFirst;
      runUntilStopped(context_, hooks);
    }
    return showRunResult(windows_, machine_);
  }

  // Steps from where the run stands until it ends, Esc ends it or Ctrl-F9 runs on.
  // Stepping back goes no further than where this stepping began.
  StepEnd step() {
    StepHistory history;
    ProcessorWindowUpdates updates(windows_, context_.processorWindow, /*everyFetch=*/true);
    ScreenRunHooks hooks{{}, windows_, updates, context_.memoryEditor};
    for (;;) {
      fetchInstruction(machine_, hooks);
      const Key key = showStepAndReadKey();
      if (key.character == kEscCharacter) return StepEnd::runEnded;
      if (key.is(keys::kCtrlF9)) return StepEnd::runOn;
      if (key.is(keys::kShiftF8)) {
        stepBack(history);
        continue;
      }
      hooks.recording = &history.begin(machine_);
      executeInstruction(machine_, hooks);
      hooks.recording = nullptr;
      if (showRunResult(windows_, machine_)) return StepEnd::runEnded;
    }
  }

  // The instruction about to execute highlighted until a key comes.
  Key showStepAndReadKey() {
    const uint8_t cell = machine_.instructionRegister;
    if (view_ == textView) {
      if (const uint16_t offset = machine_.sourceOffset[cell]; offset != 0) {
        context_.editor.reqGoToOffset(offset);
        context_.editor.reqShowExecLine();
      } else {
        context_.editor.reqRedrawText();
        machine_.status = statusFinished;
      }
      return console_.readKeyPress();
    }
    showPageOf(context_, cell);
    drawMemoryEntry(console_, cell, machine_.memory[cell],
                    {RunStatusColors[0], RunStatusColors[0], RunStatusColors[1]});
    const Key key = console_.readKeyPress();
    drawMemoryEntry(console_, cell, machine_.memory[cell],
                    memoryEntryColours(context_.memoryEditor, cell));
    return key;
  }

  void stepBack(StepHistory& history) {
    machine_.status = statusRunning;  // a step onto a cell without source ended nothing yet
    StepRecord step;
    if (!history.takeBack(machine_, step)) {
      console_.consoleBell();
      return;
    }
    if (view_ == codeView)
      drawMemoryCell(console_, context_.memoryEditor, step.operandCell,
                     machine_.memory[step.operandCell]);
    if (step.board.changed()) restoreBoard(console_, step.board);
  }

  RunContext& context_;
  Windows& windows_;
  Console& console_;
  MachineState& machine_;
  RunView view_;
};

}  // namespace

void runProgram(RunContext& context, RunView view) {
  RunSession(context, view).run(/*stepping=*/false, std::nullopt);
}

void stepProgram(RunContext& context, RunView view) {
  RunSession(context, view).run(/*stepping=*/true, std::nullopt);
}

void runToCell(RunContext& context, RunView view, uint8_t cell) {
  RunSession(context, view).run(/*stepping=*/false, cell);
}

}  // namespace tivelka
