/*
 * Turns the changes a run has recorded into screen output, at each change or when the console
 * asks.
 */
#include "screens/machine/run_display.h"

namespace tivelka {

RunDrawer::RunDrawer(Windows windows, RunRecord& record, const MemoryEditor& memoryEditor,
                     const MachineState& machine, bool atOnce)
    : windows_(windows),
      console_(windows.console()),
      record_(record),
      memoryEditor_(memoryEditor),
      machine_(machine),
      atOnce_(atOnce || record.drawEveryChange) {
  console_.setDeferredDrawing(this);
}

RunDrawer::~RunDrawer() {
  // Comes before the slot is given up, so that nothing recorded is lost with the drawer.
  drawDeferred();
  console_.setDeferredDrawing(nullptr);
}

void RunDrawer::drawDeferred() {
  if (boardPending_) {
    boardPending_ = false;
    drawBoardLines(console_, record_.board);
  }
  for (int i = 0; i < storedCount_; ++i) {
    const uint8_t address = storedList_[i];
    // Lets a later store queue the cell again; after several stores only the last value is drawn,
    // since memory is read here.
    storedCells_[address] = false;
    drawMemoryCell(console_, memoryEditor_, address, machine_.memory[address]);
  }
  storedCount_ = 0;
  if (fetchPending_) {
    fetchPending_ = false;
    updateProcessorWindow(windows_, record_.fetched);
  }
}

}  // namespace tivelka
