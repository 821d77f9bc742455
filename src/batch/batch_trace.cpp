/*
 * Writes each trace line from three pieces: a head kept per cell, the registers, and a tail built
 * once in the constructor. Only the registers are formatted for every instruction; a head is made
 * again when the word in its cell has changed.
 */
#include "batch/batch_trace.h"

#include "translate/disassembler.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

std::string headOf(unsigned address, uint16_t word) {
  std::string text = instructionText(word);
  // Text of blanks alone gives npos, and npos + 1 is 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return "# " + formatHexByte(address) + ": " + formatHexWord(word) + "  " + text + "  A=";
}

// Three hexadecimal digits of the low 12 bits, as formatHexWord writes them.
void putHexWord(char* at, uint16_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  at[0] = kDigits[(word >> 8) & 0xF];
  at[1] = kDigits[(word >> 4) & 0xF];
  at[2] = kDigits[word & 0xF];
}

}  // namespace

TraceWriter::TraceWriter(BufferedOutput& output, const CellSourceLines& sourceLines)
    : output_(output) {
  for (int cell = 0; cell < kMemoryCells; ++cell)
    tails_[cell] = sourceLines[cell].empty() ? "\n" : "  ; " + sourceLines[cell] + "\n";
}

void TraceWriter::instructionFetched(const MachineState& state) {
  uint8_t at = state.instructionRegister;
  uint16_t word = state.memory[at];
  CellHead& head = heads_[at];
  // The initial 0x10000 equals no 16-bit word, so a cell's first visit builds its head. A program
  // that rewrites its own cells gets a new one.
  if (head.word != word) {
    head.word = word;
    head.text = headOf(at, word);
  }
  char registers[] = "AAA AR=RRR";
  putHexWord(registers, state.accumulator);
  putHexWord(registers + 7, state.addressRegister);
  output_.write(head.text);
  output_.write(std::string_view(registers, sizeof registers - 1));
  output_.write(tails_[at]);
}

}  // namespace tivelka
