#pragma once
// The machine's instructions by name: per mnemonic its instruction word and the kind of
// operand it takes. The processor's decoder, the assembler, the disassembler and the
// help page all read this one table; nothing else spells an operation code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tivelka {

// What the operand field (bits 7-0) of an instruction means.
enum class OperandKind : uint8_t {
  memory,  // the cell the instruction reads or writes, written "LDA (label)"
  jump,    // the cell to continue at, written "JMP label"
  unused,  // no operand; the field is not read, and the assembler writes 00 (1DIV)
  fixed,   // no operand; the field selects the operation within its group (NEG, IPRT)
};

// Whether the operand field holds a cell address, which a program names by a label:
// in parentheses for a memory operand, bare for a jump.
constexpr bool operandIsAddress(OperandKind kind) {
  return kind == OperandKind::memory || kind == OperandKind::jump;
}

struct InstructionInfo {
  std::string_view mnemonic;
  uint16_t word;  // with operand field 00 where the operand is an address or unused
  OperandKind operand;

  constexpr uint8_t opcode() const { return static_cast<uint8_t>(word >> 8); }
  constexpr uint8_t operandField() const { return static_cast<uint8_t>(word); }
  // Whether a (12-bit) instruction word reads as this instruction.
  constexpr bool decodes(uint16_t instruction) const {
    return operand == OperandKind::fixed ? instruction == word
                                         : instruction >> 8 == opcode();
  }
};

// In the order of their words.
inline constexpr std::array<InstructionInfo, 26> kInstructions = {{
    {"LDA", 0x000, OperandKind::memory},  {"STA", 0x100, OperandKind::memory},
    {"RADD", 0x200, OperandKind::memory}, {"NEG", 0x300, OperandKind::fixed},
    {"ABS", 0x301, OperandKind::fixed},   {"SAR", 0x310, OperandKind::fixed},
    {"SAL", 0x311, OperandKind::fixed},   {"JMP", 0x400, OperandKind::jump},
    {"RMUL", 0x500, OperandKind::memory}, {"1DIV", 0x600, OperandKind::unused},
    {"OR", 0x700, OperandKind::memory},   {"AND", 0x800, OperandKind::memory},
    {"NOT", 0x900, OperandKind::unused},  {"ADD", 0xA00, OperandKind::memory},
    {"MULT", 0xB00, OperandKind::memory}, {"IPRT", 0xC00, OperandKind::fixed},
    {"RPRT", 0xC01, OperandKind::fixed},  {"HPRT", 0xC02, OperandKind::fixed},
    {"CLT", 0xC03, OperandKind::fixed},   {"BELL", 0xC04, OperandKind::fixed},
    {"IN", 0xC05, OperandKind::fixed},    {"BPRT", 0xC10, OperandKind::fixed},
    {"ROLL", 0xCFF, OperandKind::fixed},  {"JPNP", 0xD00, OperandKind::jump},
    {"JZ", 0xE00, OperandKind::jump},     {"HLT", 0xF00, OperandKind::unused},
}};

inline constexpr std::size_t kLongestMnemonic = 4;

// The row of a mnemonic (in upper case) in kInstructions; kInstructions.size() for
// any other text.
constexpr std::size_t instructionPosition(std::string_view mnemonic) {
  std::size_t at = 0;
  while (at < kInstructions.size() && kInstructions[at].mnemonic != mnemonic) ++at;
  return at;
}

// The instruction of a mnemonic (in upper case); null for any other text.
constexpr const InstructionInfo* findInstruction(std::string_view mnemonic) {
  std::size_t at = instructionPosition(mnemonic);
  return at < kInstructions.size() ? &kInstructions[at] : nullptr;
}

// The instruction a word reads as (bits 12-15 are not read); null for the operands of
// the sign and shift and the input and output groups that name no operation.
constexpr const InstructionInfo* decodeInstruction(uint16_t word) {
  for (const InstructionInfo& info : kInstructions)
    if (info.decodes(word & 0xFFF)) return &info;
  return nullptr;
}

// The row of a mnemonic that must be in the table, for constant expressions: an
// unknown name does not compile.
consteval const InstructionInfo& instructionNamed(std::string_view mnemonic) {
  return kInstructions.at(instructionPosition(mnemonic));
}

}  // namespace tivelka
