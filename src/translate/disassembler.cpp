/*
 * Renders a memory image as source text, one line per cell from 1 up. disassembleMemory hands each
 * cell to disassembleCell, which forms both readings of the word and lets appendLine put one in
 * front and the other in the comment. All lines go onto one string, closed by the end-of-text
 * byte.
 */
#include "translate/disassembler.h"

#include <string_view>

#include "machine/instruction_table.h"
#include "base/cp866.h"
#include "translate/number_notation.h"
#include "base/source_text.h"

namespace tivelka {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string memoryOperand(unsigned operand) {
  return operand == 0 ? "(?\?\?)" : "(" + cellLabel(operand) + ")";
}

std::string jumpOperand(unsigned operand) { return operand == 0 ? "???" : cellLabel(operand); }

void appendLine(std::string& listing, std::string_view label, std::string_view main,
                std::string_view comment) {
  std::size_t start = listing.size();
  listing += label;
  listing += main;
  std::size_t width = listing.size() - start;
  // "LAB05: DW -5" has 12 characters and gets 8 blanks; text already at or past the column gets
  // none.
  if (width < kCommentColumn) listing.append(kCommentColumn - width, ' ');
  listing += "; ";
  listing += comment;
  listing += kLineEnd;
}

}  // namespace

std::string cellLabel(unsigned address) { return "LAB" + formatHexByte(address); }

std::string dataText(uint16_t word) { return "DW " + formatInteger(word); }

std::string instructionText(uint16_t word) {
  const InstructionInfo* instruction = decodeInstruction(word);
  if (!instruction) return "??? ";
  std::string text(instruction->mnemonic);
  text.resize(kLongestMnemonic, ' ');
  unsigned operand = word & 0xFF;
  switch (instruction->operand) {
    case OperandKind::memory: return text + memoryOperand(operand);
    case OperandKind::jump:
      // A label right after a four-letter mnemonic would read as one word.
      if (text.back() != ' ') text += ' ';
      return text + jumpOperand(operand);
    case OperandKind::unused:
    case OperandKind::fixed: break;
  }
  return text;
}

void disassembleCell(std::string& listing, unsigned address, uint16_t word, bool dataCell) {
  std::string label = cellLabel(address) + ": ";
  if (dataCell)
    appendLine(listing, label, dataText(word), instructionText(word));
  else
    appendLine(listing, label, instructionText(word), dataText(word));
}

std::string disassembleMemory(const MemoryCells& memory) {
  std::string listing;
  listing.reserve(kMemoryCells * 40);
  // An entry of 0 or past the last cell gets no ENT line: with 0 every cell is listed as an
  // instruction, with the other every cell as data.
  unsigned entry = memory[0];
  for (unsigned address = 1; address < memory.size(); ++address) {
    if (address == entry) appendLine(listing, "", "ENT ", "Точка входа в программу"_cp866);
    disassembleCell(listing, address, memory[address], address < entry);
  }
  listing += kEndOfText;
  return listing;
}

}  // namespace tivelka
