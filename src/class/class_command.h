#pragma once
// "tivelka class serve|add-teacher|backup|submit": the class server's commands, each
// answering --help with the usage of them all.

#include <span>

namespace tivelka {

// The words after "class"; the process exit status.
int runClassCommand(std::span<char* const> words);

}  // namespace tivelka
