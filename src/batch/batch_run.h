#pragma once
// "tivelka run": a whole run of a memory image or a source file on a fresh machine,
// with the board's lines (and the trace, when asked for) on standard output.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/batch_output.h"
#include "batch/batch_run_request.h"
#include "batch/batch_trace.h"
#include "machine/machine_hooks.h"
#include "machine/machine_state.h"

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

// The end messages of a run that the machine's status does not give (UTF-8): input
// that ran out, and a step limit reached, named as the command gives it.
inline constexpr std::string_view kNoInputMessage = "Нет ввода для IN.";
std::string stepLimitMessage(std::string_view limit);

// `words` are the words after "run".
int runRunCommand(std::span<char* const> words);

}  // namespace tivelka
