#pragma once
// The usage texts: the whole one ("tivelka --help") and each command's own
// ("tivelka asm --help" and so on), made of the same paragraphs. The class server's
// commands (src/class) print theirs from here too.

#include <string>

namespace tivelka {

enum class UsageTopic { everything, assemble, run, disassemble, grade, check, classServer };

std::string usageText(UsageTopic topic);

// Prints the text on standard output; the exit status, 0 or (after saying why) 1.
int printUsage(UsageTopic topic);

}  // namespace tivelka
