#include "translate/disassembler.h"

#include <string_view>

#include "platform/cp866.h"
#include "translate/number_notation.h"
#include "translate/source_text.h"

namespace tivelka {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string memoryOperand(unsigned operand) {
  return operand == 0 ? "(?\?\?)" : "(" + cellLabel(operand) + ")";
}

std::string jumpOperand(unsigned operand) { return operand == 0 ? "???" : cellLabel(operand); }

std::string_view shiftGroupText(unsigned operand) {
  switch (operand) {
    case 0x00: return "NEG ";
    case 0x01: return "ABS ";
    case 0x10: return "SAR ";
    case 0x11: return "SAL ";
    default: return "??? ";
  }
}

std::string_view inputOutputGroupText(unsigned operand) {
  switch (operand) {
    case 0x00: return "IPRT";
    case 0x01: return "RPRT";
    case 0x02: return "HPRT";
    case 0x03: return "CLT ";
    case 0x04: return "BELL";
    case 0x05: return "IN  ";
    case 0x10: return "BPRT";
    case 0xFF: return "ROLL";
    default: return "??? ";
  }
}

void appendLine(std::string& listing, std::string_view label, std::string_view main,
                std::string_view comment) {
  std::size_t start = listing.size();
  listing += label;
  listing += main;
  std::size_t width = listing.size() - start;
  if (width < kCommentColumn) listing.append(kCommentColumn - width, ' ');
  listing += "; ";
  listing += comment;
  listing += kLineEnd;
}

}  // namespace

std::string cellLabel(unsigned address) { return "LAB" + formatHexByte(address); }

std::string dataText(uint16_t word) { return "DW " + formatInteger(word); }

std::string instructionText(uint16_t word) {
  unsigned operand = word & 0xFF;
  switch ((word >> 8) & 0xF) {
    case 0x0: return "LDA " + memoryOperand(operand);
    case 0x1: return "STA " + memoryOperand(operand);
    case 0x2: return "RADD" + memoryOperand(operand);
    case 0x3: return std::string(shiftGroupText(operand));
    case 0x4: return "JMP " + jumpOperand(operand);
    case 0x5: return "RMUL" + memoryOperand(operand);
    case 0x6: return "1DIV";
    case 0x7: return "OR  " + memoryOperand(operand);
    case 0x8: return "AND " + memoryOperand(operand);
    case 0x9: return "NOT ";
    case 0xA: return "ADD " + memoryOperand(operand);
    case 0xB: return "MULT" + memoryOperand(operand);
    case 0xC: return std::string(inputOutputGroupText(operand));
    case 0xD: return "JPNP " + jumpOperand(operand);
    case 0xE: return "JZ  " + jumpOperand(operand);
    default: return "HLT ";
  }
}

void disassembleCell(std::string& listing, unsigned address, uint16_t word, bool dataCell) {
  std::string label = cellLabel(address) + ": ";
  if (dataCell)
    appendLine(listing, label, dataText(word), instructionText(word));
  else
    appendLine(listing, label, instructionText(word), dataText(word));
}

std::string disassembleMemory(const std::array<uint16_t, 256>& memory) {
  std::string listing;
  listing.reserve(256 * 40);
  unsigned entry = memory[0];
  for (unsigned address = 1; address < memory.size(); ++address) {
    if (address == entry) appendLine(listing, "", "ENT ", "Точка входа в программу"_cp866);
    disassembleCell(listing, address, memory[address], address < entry);
  }
  listing += kEndOfText;
  return listing;
}

}  // namespace tivelka
