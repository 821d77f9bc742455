#pragma once
// The disassembler: turns the memory image back into source text, one line per cell
// 1..255. Every cell gets a label, every operand names a label, cells before the
// entry address are listed as data and the others as instructions, and each line
// carries the other reading of its word as a comment.

#include <array>
#include <cstdint>
#include <string>

#include "machine/machine_state.h"

namespace tivelka {

inline constexpr std::size_t kCommentColumn = 20;

// "LAB" and the address as two hexadecimal digits: LAB05, LABAB.
std::string cellLabel(unsigned address);
// "DW " and the integer reading of the word: DW -5.
std::string dataText(uint16_t word);
// The instruction reading of the word; keywords are four characters wide, an operand
// of 0 reads ??? and an undefined operation "??? ".
std::string instructionText(uint16_t word);

// Appends the line of one cell (label, main text, comment, CR LF) to a listing.
void disassembleCell(std::string& listing, unsigned address, uint16_t word, bool dataCell);

// The full listing of a memory image as a source text: code page 866, CR LF lines,
// ended by 0x1A. An entry line stands before the cell that cell 0 names.
std::string disassembleMemory(const MemoryCells& memory);

}  // namespace tivelka
