#pragma once
// The command line without a terminal: "tivelka asm", "run", "disasm", "--help" and
// "--version".

namespace tivelka {

// Runs the subcommand that argv names and returns the process exit status, or -1
// when argv names none or a program of the terminal on its own ("--keys"): the
// caller starts that then. Words after a command that takes none are an error.
int runBatchCommand(int argc, char** argv);

}  // namespace tivelka
