#pragma once
// The command line without a terminal: "tivelka asm", "run", "disasm", "--help" and
// "--version".

namespace tivelka {

// Runs the subcommand that argv names and returns the process exit status, or -1
// when argv names none (the full-screen system starts then).
int runBatchCommand(int argc, char** argv);

}  // namespace tivelka
