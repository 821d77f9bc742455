#pragma once
// The usage texts: the whole one ("tivelka --help") and each command's own
// ("tivelka asm --help" and so on), made of the same paragraphs.

#include <string>

namespace tivelka {

enum class UsageTopic { everything, assemble, run, disassemble, grade, check };

std::string usageText(UsageTopic topic);

// Prints the text on standard output; the exit status, 0 or (after saying why) 1.
int printUsage(UsageTopic topic);

}  // namespace tivelka
