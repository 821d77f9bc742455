/*
 * Keeps a stack of what executed steps are about to change and undoes them newest first.
 * StepHistory::begin saves the registers and the operand's cell before the step executes, and
 * boardBefore supplies the board lines the step will overwrite. takeBack restores the machine
 * alone and hands the record out, so that the caller can then put the screen right with
 * restoreBoard.
 */
#include "screens/machine/step_history.h"

#include "screens/machine/display_board.h"

namespace tivelka {
namespace {

constexpr ScreenRect kBoard = kDisplayBoardInterior;
constexpr int kBoardWidth = kBoard.right - kBoard.left + 1;

void readRow(const Console& console, int row, std::vector<CellWord>& into) {
  for (int column = kBoard.left; column <= kBoard.right; ++column)
    into.push_back(console.cellAt(column, row));
}

void writeRow(Console& console, int row, const CellWord* cells) {
  for (int i = 0; i < kBoardWidth; ++i)
    console.putCell(cellCharacter(cells[i]), cellAttr(cells[i]), kBoard.left + i, row);
}

// The registers between the machine and a record, either way.
template <class From, class To>
void copyRegisters(const From& from, To& to) {
  to.accumulator = from.accumulator;
  to.addressRegister = from.addressRegister;
  to.instructionRegister = from.instructionRegister;
  to.opcode = from.opcode;
  to.operand = from.operand;
  to.status = from.status;
}

}  // namespace

BoardBefore boardBefore(const Console& console, BoardOperation operation) {
  BoardBefore before;
  before.cleared = operation == boardClear;
  const int lastRow = before.cleared ? kBoard.bottom : kBoard.top;
  for (int row = kBoard.top; row <= lastRow; ++row) readRow(console, row, before.cells);
  return before;
}

// Needs a record whose changed() is true: with no cells the lines would still move down and
// writeRow would read from an empty vector.
void restoreBoard(Console& console, const BoardBefore& before) {
  if (before.cleared) {
    for (int row = kBoard.top; row <= kBoard.bottom; ++row)
      writeRow(console, row, before.cells.data() + (row - kBoard.top) * kBoardWidth);
    return;
  }
  // The output scrolled the board up by one: every line goes back down, the lost top
  // line comes back.
  for (int row = kBoard.bottom; row > kBoard.top; --row)
    for (int column = kBoard.left; column <= kBoard.right; ++column) {
      // Rows go from the bottom up so that a line is read before it is overwritten; from the top
      // down, the top line would be copied into all the rows.
      const CellWord above = console.cellAt(column, row - 1);
      console.putCell(cellCharacter(above), cellAttr(above), column, row);
    }
  writeRow(console, kBoard.top, before.cells.data());
}

StepRecord& StepHistory::begin(const MachineState& machine) {
  if (steps_.size() >= limit_) steps_.pop_front();
  StepRecord& step = steps_.emplace_back();
  copyRegisters(machine, step);
  step.operandCell = machine.operand;
  step.operandCellValue = machine.memory[machine.operand];
  return step;
}

bool StepHistory::takeBack(MachineState& machine, StepRecord& step) {
  if (steps_.empty()) return false;
  // The record is moved out first, because pop_back destroys it. Its board and keyTaken are left
  // for the caller.
  step = std::move(steps_.back());
  steps_.pop_back();
  copyRegisters(step, machine);
  machine.memory[step.operandCell] = step.operandCellValue;
  return true;
}

}  // namespace tivelka
