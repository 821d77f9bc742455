#pragma once
// "tivelka run": a whole run of a memory image or a source file on a fresh machine,
// with the board's lines (and the trace, when asked for) on standard output.

#include <span>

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

// `words` are the words after "run".
int runRunCommand(std::span<char* const> words);

}  // namespace tivelka
