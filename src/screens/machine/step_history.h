#pragma once
// What stepping needs to take a step back: for each executed step the registers it
// found, the cell its operand names with the value it held, the board lines the step
// changed, the key IN took and the text editor's top line. Only steps taken one key
// at a time are recorded; a stretch run at full speed leaves nothing, so stepping
// back stops where it ended.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "base/key.h"
#include "machine/machine_state.h"
#include "screens/machine/display_board.h"

namespace tivelka {

inline constexpr size_t kStepHistoryLimit = 100000;

struct StepRecord {
  uint16_t accumulator = 0;
  uint16_t addressRegister = 0;
  uint8_t instructionRegister = 0;
  uint8_t opcode = 0;
  uint8_t operand = 0;
  RunStatus status = statusRunning;
  // The cell the operand names and its value before the step: the only cell a step
  // can write.
  uint8_t operandCell = 0;
  uint16_t operandCellValue = 0;
  BoardBefore board;  // the board's lines that the step changed, from its record
  std::optional<Key> keyTaken;  // IN asks again when it runs again
  int32_t editorTopLine = 0;    // in text view, the text editor's top line before the step
};

class StepHistory {
 public:
  explicit StepHistory(size_t limit = kStepHistoryLimit) : limit_(limit) {}

  // A new record for the step about to execute from `machine` (after its fetch); the
  // oldest goes when the history is full. The reference lasts until the next call.
  StepRecord& begin(const MachineState& machine);
  // Takes the last step back: registers and the written cell restored, the record
  // moved to `step` for the screen. False when no step is left.
  bool takeBack(MachineState& machine, StepRecord& step);
  void clear() { steps_.clear(); }
  size_t size() const { return steps_.size(); }

 private:
  size_t limit_;
  std::deque<StepRecord> steps_;
};

}  // namespace tivelka
