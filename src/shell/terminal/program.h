#pragma once

namespace tivelka {

// The program entry: the batch subcommands without a terminal, otherwise the
// full-screen system. Returns the process exit status.
int programMain(int argc, char** argv);

}  // namespace tivelka
