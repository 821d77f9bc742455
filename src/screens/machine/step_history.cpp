/*
 * Keeps a bounded stack of machine states, one for each step, so that stepping can go backwards.
 */
#include "screens/machine/step_history.h"

namespace tivelka {
namespace {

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

// Call after the fetch and before execution: the fetched operand picks the one cell saved, whether
// or not the instruction stores there. At the limit the oldest step is dropped.
StepRecord& StepHistory::begin(const MachineState& machine) {
  if (steps_.size() >= limit_) steps_.pop_front();
  StepRecord& step = steps_.emplace_back();
  copyRegisters(machine, step);
  step.operandCell = machine.operand;
  step.operandCellValue = machine.memory[machine.operand];
  return step;
}

// The board's lines stay in `step` for the caller to restore; on false both arguments are
// untouched.
bool StepHistory::takeBack(MachineState& machine, StepRecord& step) {
  if (steps_.empty()) return false;
  step = std::move(steps_.back());
  steps_.pop_back();
  copyRegisters(step, machine);
  machine.memory[step.operandCell] = step.operandCellValue;
  return true;
}

}  // namespace tivelka
