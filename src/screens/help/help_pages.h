#pragma once
// The five help pages: the instruction set, the keys of both editors, the machine's
// architecture and its arithmetic. One record holds them for the whole run, so that
// each page opens where the user left it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/instruction_table.h"
#include "ui/help_viewer.h"

namespace tivelka {

struct InstructionSpelling {
  std::string mnemonic;  // as the assembler knows it, in capitals
  OperandKind operand = OperandKind::fixed;  // fixed also for a word of no instruction
};

// The assembler's mnemonic of an instruction word and the operand it takes.
InstructionSpelling instructionSpelling(uint16_t word);

// The page texts (code page 866 lines with their markup, CR LF between them, 0x1A at
// the end).
std::string instructionSetHelpText();
std::string textEditorKeysHelpText();
std::string codeEditorKeysHelpText();
std::string architectureHelpText();
std::string arithmeticHelpText();

struct HelpPages {
  HelpPages();

  // Every page, in the order of the help menu.
  std::array<HelpPage*, 5> all() {
    return {&helpInstructionSet, &helpTextEditorKeys, &helpCodeEditorKeys, &helpArchitecture,
            &helpArithmetic};
  }

  HelpPage helpInstructionSet;
  HelpPage helpTextEditorKeys;
  HelpPage helpCodeEditorKeys;
  HelpPage helpArchitecture;
  HelpPage helpArithmetic;
};

}  // namespace tivelka
