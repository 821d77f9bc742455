#pragma once
// "tivelka run": a whole run of a memory image or a source file on a fresh machine,
// with the board's lines (and the trace, when asked for) on standard output.

#include <span>

#include "machine/machine_state.h"
#include "shell/batch_output.h"
#include "shell/batch_run_request.h"
#include "shell/batch_trace.h"

namespace tivelka {

// Exit statuses of a run.
enum RunExitStatus : int {
  runExitFinished = 0,
  runExitFileError = 1,
  runExitOverflow = 2,
  runExitDivideByZero = 3,
  runExitInterrupted = 4,
  runExitNoInput = 5,
  runExitBreakpoint = 6,  // stopped before a cell named by --break
};

// How a run ended, beyond the machine's status.
enum class RunEnd { machineStatus, noInput, breakpoint };

// The run of the memory in `machine` from its entry point, as "tivelka run" makes it
// (`sourceLines` only for the trace); the board's lines go to `output`.
RunEnd runBatchProgram(MachineState& machine, BufferedOutput& output, const RunRequest& request,
                       const CellSourceLines& sourceLines);

// `words` are the words after "run".
int runRunCommand(std::span<char* const> words);

}  // namespace tivelka
