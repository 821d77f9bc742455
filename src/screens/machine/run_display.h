#pragma once
// What runs show besides the editors: the processor-state window and the display
// board. Their record lasts from one run to the next; while a run goes, one drawer
// writes both into the screen, with the cells that stores change in code view.
//
// A full run fetches and prints far more often than a terminal shows frames, so the
// drawer records each change and writes the cells only when something can see them:
// the console asks it before it shows, dissolves, copies or saves the screen. Every
// frame shown is then the frame that writing each change at once would have shown.
// While stepping, every change is written at once.

#include <array>
#include <cstdint>

#include "machine/machine_state.h"
#include "platform/console.h"
#include "screens/machine/display_board.h"
#include "screens/machine/processor_window.h"
#include "screens/translate/memory_editor.h"
#include "ui/windows.h"

namespace tivelka {

// The run's record, the application's for the whole session.
struct RunRecord {
  // The registers as the last fetch found them.
  FetchedRegisters fetched;
  // The lines the board shows.
  DisplayBoard board;
  // Every change written at once, in a full run too: the frames that held-back
  // drawing must show.
  bool drawEveryChange = false;
};

// The one drawer of a run, the console's deferred drawing for the time it lives.
class RunDrawer final : public DeferredDrawing {
 public:
  // `atOnce` (or the record's drawEveryChange) writes every change as it comes.
  RunDrawer(Windows windows, RunRecord& record, const MemoryEditor& memoryEditor,
            const MachineState& machine, bool atOnce);
  // Writes what still waits and leaves the console's slot.
  ~RunDrawer();
  RunDrawer(const RunDrawer&) = delete;
  RunDrawer& operator=(const RunDrawer&) = delete;

  bool atOnce() const { return atOnce_; }
  const DisplayBoard& board() const { return record_.board; }

  void recordFetch(const MachineState& state) {
    recordFetch(FetchedRegisters{state.accumulator, state.addressRegister,
                                 state.instructionRegister, state.opcode, state.operand});
  }
  void recordFetch(const FetchedRegisters& registers) {
    record_.fetched = registers;
    fetchPending_ = true;
    changed();
  }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    record_.board.output(operation, accumulator);
    boardPending_ = true;
    changed();
  }
  void takeBackBoard(const BoardBefore& before) {
    record_.board.takeBack(before);
    boardPending_ = true;
    changed();
  }
  // The code editor's cell at `address` shows its value anew.
  void cellStored(uint8_t address) {
    if (storedCells_[address]) return;
    storedCells_[address] = true;
    storedList_[storedCount_++] = address;
    changed();
  }
  void drawDeferred() override;

 private:
  void changed() {
    console_.deferredDrawingChanged();
    if (atOnce_) drawDeferred();
  }

  Windows windows_;
  Console& console_;
  RunRecord& record_;
  const MemoryEditor& memoryEditor_;
  const MachineState& machine_;
  const bool atOnce_;
  bool fetchPending_ = false;
  bool boardPending_ = false;
  std::array<bool, kMemoryCells> storedCells_{};
  std::array<uint8_t, kMemoryCells> storedList_{};
  int storedCount_ = 0;
};

}  // namespace tivelka
