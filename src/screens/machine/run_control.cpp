#include "screens/machine/run_control.h"

#include <bitset>
#include <optional>
#include <utility>

#include "base/named_keys.h"
#include "machine/decoded_run.h"
#include "screens/machine/step_history.h"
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
  ResultRole color;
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
  console.setTextAttr(RunResultColors[line.color]);
  console.putTextAt(0, row, line.text);
}

void setWindowTo(Console& console, ScreenRect rect) {
  console.setWindow(rect.left, rect.top, rect.right, rect.bottom);
}

// The registers that the fetch of the instruction at the instruction register
// found, for an instruction that has changed neither memory nor, yet, the
// accumulator.
FetchedRegisters fetchOfCurrentInstruction(const MachineState& state) {
  const uint16_t word = state.memory[state.instructionRegister];
  const auto operand = static_cast<uint8_t>(word);
  return {state.accumulator, state.memory[operand], state.instructionRegister,
          static_cast<uint8_t>((word >> 8) & 0xF), operand};
}

// The screen side of the machine during a run: every change goes to the run's
// drawer, which writes it at once or holds it back until it can be seen.
struct ScreenRunHooks : DecodedRunHooks {
  Windows windows;
  RunDrawer& drawing;
  const MachineState& machine;
  // The cells a run stops before (breakpoints, the cell run to); none when null. With
  // `passFirst` the first instruction runs even when its cell is one of them (a run
  // going on from where it stopped).
  const CellMarks* stops = nullptr;
  bool passFirst = false;
  // The step being recorded while stepping, for taking it back.
  StepRecord* recording = nullptr;
  // Set where the processor window already has the fetch of the instruction that ended
  // the run.
  bool endingFetchRecorded = false;

  // Whether the run stops before the instruction at the instruction register.
  bool stopBeforeFetch(const MachineState& state) const {
    return stops != nullptr && stops->test(state.instructionRegister);
  }
  void instructionFetched(const MachineState& state) { drawing.recordFetch(state); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    if (recording != nullptr) recording->board = drawing.board().before(operation);
    drawing.boardOutput(operation, accumulator);
  }
  void bell() { windows.console().consoleBell(); }
  std::optional<Key> readKey() {
    const Key key = windows.console().readKeyPress();
    if (recording != nullptr) recording->keyTaken = key;
    return key;
  }
  void memoryWritten(const MachineState&, uint8_t address) { drawing.cellStored(address); }
  void realOverflowed() {
    drawing.recordFetch(fetchOfCurrentInstruction(machine));
    endingFetchRecorded = true;
  }
  // IN waits for a key: it runs step by step, and nothing in the decoded loop waits
  // (which the browser build relies on).
  static constexpr bool kInputInLoop = false;
};

// Makes the memory editor's page the current window until `page` goes.
void enterPageWindow(std::optional<ScopedWindowState>& page, Windows windows) {
  page.emplace(windows);
  setWindowTo(windows.console(), kMemoryEditorInterior);
}

// The key check after every instruction: Esc interrupts a run that nothing else has
// ended; other keys are swallowed.
void checkKeys(Console& console, MachineState& machine) {
  if (!console.keyPressed()) return;
  // The enhanced read: a key that the standard read drops would leave it waiting.
  const Key key = console.readKeyPressEnhanced();
  if (key.character == kEscCharacter && machine.status == statusRunning)
    machine.status = statusInterrupted;
}

// One instruction step by step, its fetch shown, and the key check after it.
void runOneStep(Console& console, MachineState& machine, ScreenRunHooks& hooks) {
  fetchInstruction(machine, hooks);
  executeInstruction(machine, hooks);
  checkKeys(console, machine);
}

// The instructions between two key checks that look, in the decoded loop. Called
// through a pointer that no optimiser sees through, so that it is never inlined into
// the run that waits for keys: the browser build leaves it out of the code that it
// instruments for the waits (web/web.cmake names it), and nothing in it waits.
uint64_t runQuietStretch(MachineState& machine, DecodedProgram& program, ScreenRunHooks& hooks,
                         uint64_t stepLimit) {
  return runDecoded(machine, program, hooks, stepLimit);
}

// Fetches and executes until the status is no longer running, looking at the
// keyboard after every instruction. Where the window is written at every fetch, step
// by step; otherwise the instructions whose key checks look at nothing (the console
// reads its clock only every so many) run in the decoded loop, and the one before a
// check that looks runs step by step, so that every frame shows what the step-by-step
// run would show. Cell 255 always runs step by step, which keeps the run's last fetch
// (the end of memory) in the window, and so does IN, which waits for a key.
//
// The cells the hooks stop before are marked too: the decoded loop stops before them
// as before cell 255, at no cost to the instructions between, and the run ends there
// with the status still running.
void runUntilStopped(RunContext& context, ScreenRunHooks& hooks) {
  Console& console = context.windows.console();
  MachineState& machine = context.machine;
  if (hooks.passFirst && machine.status == statusRunning) {
    hooks.passFirst = false;
    runOneStep(console, machine, hooks);
  }
  if (hooks.drawing.atOnce()) {
    while (machine.status == statusRunning && !hooks.stopBeforeFetch(machine))
      runOneStep(console, machine, hooks);
    return;
  }
  std::array<bool, kMemoryCells> stepped{};
  if (hooks.stops != nullptr)
    for (int cell = 0; cell < kMemoryCells; ++cell) stepped[cell] = hooks.stops->test(cell);
  stepped[kMemoryCells - 1] = true;
  DecodedProgram program(machine.memory, &stepped);
  uint64_t (*volatile const quietStretch)(MachineState&, DecodedProgram&, ScreenRunHooks&,
                                          uint64_t) = runQuietStretch;
  while (machine.status == statusRunning) {
    if (const uint32_t quiet = console.quietKeyChecks(); quiet > 0) {
      const uint64_t ran = quietStretch(machine, program, hooks, quiet);
      console.countQuietKeyChecks(static_cast<uint32_t>(ran));
      if (machine.status != statusRunning) {
        if (!hooks.endingFetchRecorded) {
          // Only a real overflow, which the hooks saw, changed the accumulator of the
          // instruction that ended the run; an integer overflow has advanced.
          FetchedRegisters fetched{machine.accumulator, machine.addressRegister,
                                   machine.instructionRegister, machine.opcode, machine.operand};
          if (machine.status == statusOverflow) --fetched.instructionRegister;
          hooks.drawing.recordFetch(fetched);
        }
        break;
      }
      if (ran == quiet) continue;  // the next check looks
      // Otherwise the loop stopped before cell 255, an IN or a cell to stop before.
    }
    if (hooks.stopBeforeFetch(machine)) break;  // the status stays running
    runOneStep(console, machine, hooks);
    if (machine.opcode == instructionNamed("STA").opcode())
      program.cellStored(machine.operand, machine.memory[machine.operand]);
  }
}

// Where stepping in code view shows the current cell: the page that holds it, the
// editor's cursor moved to the same place on that page, and hidden again (the page
// window's own cursor, which each drawing of the processor window puts back).
void showPageOf(RunContext& context, uint8_t address, const CellMarks& marks) {
  MemoryEditor& editor = context.memoryEditor;
  const int page = address / kPageCells;
  if (editor.memoryPage == page) return;
  editor.cursorCell = kPageCells * page + editor.cursorCell % kPageCells;
  placeMemoryCursor(editor);
  drawMemoryContents(context.windows, editor, context.machine.memory, marks);
  context.windows.console().hideCursor();
}

// The marks a run stops before, as they are when it starts: those that its view
// shows, so that it stops only where the user sees a mark.
CellMarks marksOfView(RunContext& context, RunView view) {
  return view == codeView ? markedCells(context.breakpoints, context.editor)
                          : marksOfLines(context.editor);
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
                           context.memoryEditor, context.breakpoints)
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
        machine_(context.machine), view_(view), marks_(marksOfView(context, view)) {}

  void run(bool stepping, std::optional<uint8_t> target) {
    clearRunMessage(windows_);
    machine_.showMemoryWrites = view_ == codeView;
    std::optional<ScopedWindowState> page;
    if (view_ == codeView) {
      if (stepping) console_.cursorOff();
      enterPageWindow(page, windows_);
    }
    startRun(console_, machine_);
    CellMarks stops = marks_;
    if (target) stops.set(*target);
    bool passFirst = false;
    for (;;) {
      if (!stepping) {
        if (runAtFullSpeed(stops, passFirst)) return;
        stops = marks_;  // the cell run to is reached
      }
      if (step() == StepEnd::runEnded) return;
      stepping = false;
      passFirst = true;
    }
  }

 private:
  enum class StepEnd { runEnded, runOn };

  // True when the run has ended; false when it stopped before one of `stops`. What
  // was held back is drawn before this returns, so that stepping goes on from the
  // screen the run left.
  bool runAtFullSpeed(const CellMarks& stops, bool passFirst) {
    {
      RunDrawer drawing(windows_, context_.runRecord, context_.memoryEditor, machine_,
                        /*atOnce=*/false);
      ScreenRunHooks hooks{{}, windows_, drawing, machine_};
      if (stops.any()) hooks.stops = &stops;
      hooks.passFirst = passFirst;
      runUntilStopped(context_, hooks);
    }
    return showRunResult(windows_, machine_);
  }

  // Steps from where the run stands until it ends, Esc ends it or Ctrl-F9 runs on.
  // Stepping back goes no further than where this stepping began. Nothing is held
  // back while stepping: one instruction a key, each change on the screen at once.
  StepEnd step() {
    StepHistory history;
    RunDrawer drawing(windows_, context_.runRecord, context_.memoryEditor, machine_,
                      /*atOnce=*/true);
    ScreenRunHooks hooks{{}, windows_, drawing, machine_};
    for (;;) {
      fetchInstruction(machine_, hooks);
      const Key key = showStepAndReadKey();
      if (key.character == kEscCharacter) return StepEnd::runEnded;
      if (key.is(keys::kCtrlF9)) return StepEnd::runOn;
      if (key.is(keys::kShiftF8)) {
        stepBack(history, drawing);
        continue;
      }
      hooks.recording = &history.begin(machine_);
      hooks.recording->editorTopLine = context_.editor.reqTopLine();
      executeInstruction(machine_, hooks);
      hooks.recording = nullptr;
      if (showRunResult(windows_, machine_)) return StepEnd::runEnded;
    }
  }

  // The instruction about to execute highlighted until a key comes.
  Key showStepAndReadKey() {
    const uint8_t cell = machine_.instructionRegister;
    if (view_ == textView) {
      const std::optional<int32_t> topLine = std::exchange(topLineBack_, std::nullopt);
      if (const uint16_t offset = machine_.sourceOffset[cell]; offset != 0) {
        context_.editor.reqGoToOffset(offset);
        if (topLine) context_.editor.reqSetTopLine(*topLine);
        context_.editor.reqShowExecLine();
      } else {
        context_.editor.reqRedrawText();
        machine_.status = statusFinished;
      }
      return console_.readKeyPress();
    }
    showPageOf(context_, cell, marks_);
    drawMemoryEntry(console_, cell, machine_.memory[cell],
                    {RunStatusColors[runStatusAddress], RunStatusColors[runStatusAddress],
                     RunStatusColors[runStatusValue]});
    const Key key = console_.readKeyPress();
    drawMemoryEntry(console_, cell, machine_.memory[cell], memoryEntryColors(marks_, cell));
    return key;
  }

  void stepBack(StepHistory& history, RunDrawer& drawing) {
    machine_.status = statusRunning;  // a step onto a cell without source ended nothing yet
    StepRecord step;
    if (!history.takeBack(machine_, step)) {
      console_.consoleBell();
      return;
    }
    if (view_ == codeView)
      drawMemoryCell(console_, context_.memoryEditor, step.operandCell,
                     machine_.memory[step.operandCell]);
    else
      topLineBack_ = step.editorTopLine;  // the text shown as the step found it
    if (step.board.changed()) drawing.takeBackBoard(step.board);
  }

  RunContext& context_;
  Windows& windows_;
  Console& console_;
  MachineState& machine_;
  RunView view_;
  const CellMarks marks_;
  // After a step back in text view, the top line the text had when that step was taken.
  std::optional<int32_t> topLineBack_;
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
