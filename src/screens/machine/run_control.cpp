#include "screens/machine/run_control.h"

#include <optional>

#include "machine/decoded_run.h"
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

// What a run shows besides the processor window, held back while the run goes fast:
// the board's lines and, in code view, the cells stored into.
class HeldBackRunDrawing final : public DeferredDrawing {
 public:
  HeldBackRunDrawing(Console& console, const MemoryEditor& memoryEditor, const MachineState& machine)
      : console_(console), memoryEditor_(memoryEditor), machine_(machine), board_(console) {}

  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    board_.output(operation, accumulator);
    console_.deferredDrawingChanged();
  }
  void cellStored(uint8_t address) {
    if (storedCells_[address]) return;
    storedCells_[address] = true;
    storedList_[storedCount_++] = address;
    console_.deferredDrawingChanged();
  }
  void drawDeferred() override {
    if (board_.pending()) board_.draw(console_);
    for (int i = 0; i < storedCount_; ++i) {
      const uint8_t address = storedList_[i];
      storedCells_[address] = false;
      drawMemoryCell(console_, memoryEditor_, address, machine_.memory[address]);
    }
    storedCount_ = 0;
  }

 private:
  Console& console_;
  const MemoryEditor& memoryEditor_;
  const MachineState& machine_;
  BoardLines board_;
  std::array<bool, kMemoryCells> storedCells_{};
  std::array<uint8_t, kMemoryCells> storedList_{};
  int storedCount_ = 0;
};

// The registers that the fetch of the instruction at the instruction register
// found, for an instruction that has changed neither memory nor, yet, the
// accumulator.
FetchedRegisters fetchOfCurrentInstruction(const MachineState& state) {
  const uint16_t word = state.memory[state.instructionRegister];
  const auto operand = static_cast<uint8_t>(word);
  return {state.accumulator, state.memory[operand], state.instructionRegister,
          static_cast<uint8_t>((word >> 8) & 0xF), operand};
}

// The screen side of the machine during a run: everything written at once when the
// processor window is (each fetch), otherwise held back until it can be seen.
struct ScreenRunHooks : DecodedRunHooks {
  Windows windows;
  ProcessorWindowUpdates& processorWindow;
  HeldBackRunDrawing* heldBack;  // null: everything written at once
  const MemoryEditor& memoryEditor;
  const MachineState& machine;
  // Set where the processor window already has the fetch of the instruction that ended
  // the run.
  bool endingFetchRecorded = false;

  void instructionFetched(const MachineState& state) { processorWindow.recordFetch(state); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    if (heldBack != nullptr)
      heldBack->boardOutput(operation, accumulator);
    else
      tivelka::boardOutput(windows, operation, accumulator);
  }
  void bell() { windows.console().consoleBell(); }
  std::optional<Key> readKey() { return windows.console().readKeyPress(); }
  void memoryWritten(const MachineState& state, uint8_t address) {
    if (heldBack != nullptr)
      heldBack->cellStored(address);
    else
      drawMemoryCell(windows.console(), memoryEditor, address, state.memory[address]);
  }
  void realOverflowed() {
    processorWindow.recordFetch(fetchOfCurrentInstruction(machine));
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
void runUntilStopped(RunContext& context, ScreenRunHooks& hooks) {
  Console& console = context.windows.console();
  MachineState& machine = context.machine;
  if (hooks.heldBack == nullptr) {
    while (machine.status == statusRunning) runOneStep(console, machine, hooks);
    return;
  }
  std::array<bool, kMemoryCells> stepped{};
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
          hooks.processorWindow.recordFetch(fetched);
        }
        break;
      }
      if (ran == quiet) continue;  // the next check looks
      // Otherwise the loop stopped before cell 255 or an IN.
    }
    runOneStep(console, machine, hooks);
    if (machine.opcode == instructionNamed("STA").opcode())
      program.cellStored(machine.operand, machine.memory[machine.operand]);
  }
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
    HeldBackRunDrawing heldBack(windows.console(), context.memoryEditor, context.machine);
    const bool literal = context.processorWindow.drawEveryFetch;
    ProcessorWindowUpdates updates(windows, context.processorWindow, false,
                                   literal ? nullptr : &heldBack);
    ScreenRunHooks hooks{{}, windows, updates, literal ? nullptr : &heldBack,
                         context.memoryEditor, context.machine};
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
  ScreenRunHooks hooks{{}, windows, updates, nullptr, context.memoryEditor, machine};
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
