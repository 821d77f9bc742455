/*
 * Carries out "tivelka run": loads an image or translates a source, runs the machine with the
 * board's output and the keys connected to the batch streams, and reports how the run ended. The
 * hooks are the link between the two sides: the machine calls them for output, for keys and to ask
 * whether to stop. An untraced run uses the decoded program, a traced one goes step by step, and
 * runEnd judges both in the same way. The dump and the output's flush come before the closing
 * messages, and the exit status is chosen last.
 */
#include "batch/batch_run.h"

#include <algorithm>
#include <optional>
#include <string>

#include "machine/decoded_run.h"
#include "machine/instruction_set.h"
#include "machine/run_messages.h"
#include "base/cp866.h"
#include "batch/batch_files.h"
#include "batch/board_lines.h"
#include "batch/batch_input.h"
#include "batch/batch_listing.h"
#include "batch/batch_output.h"
#include "batch/batch_run_request.h"
#include "batch/batch_trace.h"
#include "batch/batch_usage.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// The board's lines go to standard output, IN reads the batch input; the run ends
// once the output has failed.
struct BatchRunHooks : DecodedRunHooks {
  BufferedOutput& output;
  BatchInput& input;

  BatchRunHooks(BufferedOutput& out, BatchInput& in) : output(out), input(in) {}

  // A failure shows only at a flush, so the run can go on until the buffer of 262144 bytes fills
  // before it stops here.
  bool endLoopNow() const { return output.failed(); }
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    if (operation == boardInteger) {  // the commonest line, formatted without a string
      char text[kIntegerTextLength];
      // The characters are copied into the output's buffer, so the local array may go out of use
      // right afterwards. An operation for which batchBoardLine gives nothing prints no line.
      output.line(std::string_view(text, formatIntegerInto(accumulator, text)));
    } else if (std::optional<std::string> line = batchBoardLine(operation, accumulator)) {
      output.line(*line);
    }
  }
  std::optional<Key> readKey() { return input.nextKey(); }
};

// A traced run goes step by step: it stops before a breakpoint, and before every cell
// once a write has failed.
struct TracingRunHooks : BatchRunHooks {
  TraceWriter& trace;
  std::array<bool, kMemoryCells> stopBefore;

  TracingRunHooks(BufferedOutput& out, BatchInput& in, const std::array<bool, kMemoryCells>& stops,
                  TraceWriter& writer)
      : BatchRunHooks(out, in), trace(writer), stopBefore(stops) {}

  bool stopBeforeFetch(const MachineState& state) {
    return stopBefore[state.instructionRegister] || output.failed();
  }
  void instructionFetched(const MachineState& state) { trace.instructionFetched(state); }
};

// The memory to run and, for a source, the line of each cell.
struct LoadedProgram {
  MemoryCells memory{};
  CellSourceLines sourceLines;
};

std::optional<LoadedProgram> loadProgram(const RunRequest& request) {
  LoadedProgram program;
  // An image has no source, so its cell lines stay empty, in a traced run too.
  if (request.image) {
    std::optional<MemoryCells> memory = loadImageFile(request.path);
    if (!memory) return std::nullopt;
    program.memory = *memory;
    return program;
  }
  std::optional<TranslatedSource> translated = translateSourceFile(request.path, request.encoding);
  if (!translated) return std::nullopt;
  program.memory = translated->assembly.memory;
  // Only TraceWriter uses these lines, so a plain run does not spend time on finding them.
  if (request.trace) {
    for (int cell = 0; cell < kMemoryCells; ++cell) {
      std::string line = sourceLineOf(translated->text, translated->assembly.sourceOffset[cell]);
      // For a line of nothing but blanks the search gives npos, and min cuts that down to the
      // size, so the whole line is erased.
      line.erase(0, std::min(line.find_first_not_of(" \t"), line.size()));  // the indentation
      program.sourceLines[cell] = std::move(line);
    }
  }
  return program;
}

void printDump(BufferedOutput& output, const MachineState& state) {
  output.line("A=" + formatHexWord(state.accumulator) + " AR=" + formatHexWord(state.addressRegister) +
              " IR=" + formatHexByte(state.instructionRegister));
  // Each row is labelled with its first cell: the row "20:" holds cells 20 to 2F. The inner loop
  // has no bound of its own and relies on kMemoryCells being a multiple of 16.
  for (int row = 0; row < kMemoryCells; row += 16) {
    std::string line = formatHexByte(row) + ":";
    for (int cell = row; cell < row + 16; ++cell) line += " " + formatHexWord(state.memory[cell]);
    output.line(line);
  }
}

int exitStatusOf(RunStatus status) {
  switch (status) {
    case statusFinished: return runExitFinished;
    case statusOverflow: return runExitOverflow;
    case statusDivideByZero: return runExitDivideByZero;
    default: return runExitInterrupted;
  }
}

void printStatusLine(std::string_view cp866Text) {
  printErrorLine(cp866ToUtf8(withoutLeadingBlanks(cp866Text)));
}

// How the run ended, once it has.
RunEnd runEnd(MachineState& machine, const BatchRunHooks& hooks, const RunRequest& request) {
  // Asked first, because a run that stopped for want of a key may leave the machine in the running
  // state, and would then pass for a breakpoint or a spent step limit.
  if (hooks.input.ranOut()) return RunEnd::noInput;
  // A breakpoint counts also where the step limit ran out right before it.
  if (machine.status == statusRunning && request.breakpoints[machine.instructionRegister])
    return RunEnd::breakpoint;
  // A machine still running at this point was stopped from outside, by the step limit or a failed
  // output. The new status gives it a message and an exit status.
  if (machine.status == statusRunning) machine.status = statusInterrupted;
  return RunEnd::machineStatus;
}

}  // namespace

RunEnd runBatchProgram(MachineState& machine, BufferedOutput& output, const RunRequest& request,
                       const CellSourceLines& sourceLines) {
  // Standard input gets the output as well, so that it can be flushed before the run waits for a
  // key.
  BatchInput input = request.inputText ? BatchInput::fromText(*request.inputText)
                                       : BatchInput::fromStandardInput(output);
  startRun(machine);
  if (!request.trace) {
    BatchRunHooks hooks(output, input);
    // Built from the memory as it stands now, so changes to the starting cells must be made before
    // this function is called, as runRunCommand does. The breakpoints go in here, since the plain
    // hooks do not test for them.
    DecodedProgram program(machine.memory, &request.breakpoints);
    runDecoded(machine, program, hooks, request.stepLimit);
    return runEnd(machine, hooks, request);
  }
  TraceWriter trace(output, sourceLines);
  // The hooks keep references to the output, the input and the trace, which must therefore be
  // declared before them and outlive the run.
  TracingRunHooks hooks(output, input, request.breakpoints, trace);
  runSteps(machine, hooks, request.stepLimit);
  return runEnd(machine, hooks, request);
}

std::string stepLimitMessage(std::string_view limit) {
  return "Достигнут предел числа команд (" + std::string(limit) + ").";
}

int runRunCommand(std::span<char* const> words) {
  ParsedArguments arguments = runArguments(words);
  if (arguments.help) return printUsage(UsageTopic::run);
  std::optional<RunRequest> request = understoodRunRequest(arguments);
  if (!request) return runExitFileError;
  std::optional<LoadedProgram> program = loadProgram(*request);
  if (!program) return runExitFileError;

  MachineState machine;
  machine.memory = program->memory;
  // Done after loading, so these words replace those of the program; when an address is listed
  // twice, the later word stays.
  for (auto [address, word] : request->cellsToSet) machine.memory[address] = word;
  BufferedOutput output(stdout);
  RunEnd end = runBatchProgram(machine, output, *request, program->sourceLines);

  // A breakpoint always shows the dump; --dump shows it however else the run ended.
  if (end == RunEnd::breakpoint || request->dump) printDump(output, machine);
  // A failed output has stopped the run, which then has nothing more to say.
  if (!finishOutput(output)) return runExitFileError;
  // The output was flushed above, so on a terminal these messages on standard error come after
  // everything the board printed.
  switch (end) {
    case RunEnd::noInput: printErrorLine(kNoInputMessage); return runExitNoInput;
    case RunEnd::breakpoint:
      printErrorLine("Остановка в ячейке " + formatHexByte(machine.instructionRegister) + ".");
      return runExitBreakpoint;
    case RunEnd::machineStatus: break;
  }
  // A run stopped by a failed output has already returned, so the limit is what is left to name: a
  // limit of 1000 shows as "--max-steps=1000". The machine's own short message follows on the next
  // line.
  if (machine.status == statusInterrupted)
    printErrorLine(stepLimitMessage("--max-steps=" + std::to_string(request->stepLimit)));
  printStatusLine(runShortMessage(machine.status));
  return exitStatusOf(machine.status);
}

}  // namespace tivelka
