#include "machine/instruction_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace tivelka {
namespace {

// Every word reads as at most one instruction, each row's own word reads as that row,
// and the mnemonics are distinct keywords that the assembler can find.
TEST(InstructionTable, RowsAreDistinctAndEachWordDecodesToOneRow) {
  std::set<std::string_view> mnemonics;
  for (const InstructionInfo& row : kInstructions) {
    EXPECT_TRUE(mnemonics.insert(row.mnemonic).second) << row.mnemonic;
    EXPECT_GE(row.mnemonic.size(), 2u);
    EXPECT_LE(row.mnemonic.size(), kLongestMnemonic);
    EXPECT_EQ(findInstruction(row.mnemonic), &row);
    EXPECT_EQ(decodeInstruction(row.word), &row) << row.mnemonic;
    EXPECT_EQ(decodeInstruction(row.word | 0xF000), &row) << row.mnemonic;
    if (row.operand != OperandKind::fixed) {
      EXPECT_EQ(row.operandField(), 0) << row.mnemonic;
    }
  }
  std::set<int> opcodes;
  for (uint16_t word = 0; word <= 0xFFF; ++word) {
    int readings = 0;
    for (const InstructionInfo& row : kInstructions) readings += row.decodes(word);
    EXPECT_LE(readings, 1) << std::hex << word;
    if (readings) opcodes.insert(word >> 8);
  }
  EXPECT_EQ(opcodes.size(), 16u);
  EXPECT_EQ(findInstruction("lda"), nullptr);
}

}  // namespace
}  // namespace tivelka
