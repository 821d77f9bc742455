#pragma once
// What translating the disassembler's listing of a memory image gives back. The
// listing is source text for every image whose instruction cells all have a source
// form, and translates back to the image except where the listing cannot say more:
// bits 12-15 are not listed, DW -0 reads as 0, 1DIV, NOT and HLT drop their operand
// bits, and an entry address outside 1..255 lists no entry line. Header only, so that
// the unit tests and the fuzz targets share it.

#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine_state.h"
#include "translate/disassembler.h"

namespace tivelka::test {

// An operand-taking instruction with operand 0 and the undefined operations of the
// sign and shift and the input and output groups list as ???, which the assembler
// rejects as invalid characters.
inline bool hasSourceForm(uint16_t word) {
  return instructionText(word).find('?') == std::string::npos;
}

// Cells before the entry address (the whole of cell 0) are listed as data.
inline bool isDataCell(const MemoryCells& memory, unsigned address) {
  return address < memory[0];
}

inline uint16_t translatedBack(uint16_t word, bool dataCell) {
  word &= 0xFFF;
  if (dataCell) return word == 0x800 ? 0 : word;
  unsigned opcode = word >> 8;
  return (opcode == 0x6 || opcode == 0x9 || opcode == 0xF) ? word & 0xF00 : word;
}

// The image that translating the listing gives, or nothing when an instruction cell
// has no source form (then the translation fails at its first ???).
inline std::optional<MemoryCells> imageAfterRoundTrip(const MemoryCells& memory) {
  MemoryCells back{};
  back[0] = memory[0] >= 1 && memory[0] < kMemoryCells ? memory[0] : 0;
  for (unsigned address = 1; address < kMemoryCells; ++address) {
    bool dataCell = isDataCell(memory, address);
    if (!dataCell && !hasSourceForm(memory[address])) return std::nullopt;
    back[address] = translatedBack(memory[address], dataCell);
  }
  return back;
}

}  // namespace tivelka::test
