#pragma once
// The two-pass assembler of the source language, as a pure translation: source text in,
// memory image, source-position table and the first error out. The first pass defines
// the labels and checks the syntax, the second resolves labels and numbers and writes
// the final words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine_state.h"

namespace tivelka {

inline constexpr int kEntryCell = 0;        // holds the entry address (ENT)
inline constexpr int kFirstCodeAddress = 1;  // cells 1..255 receive the program
inline constexpr int kMaxLabels = 255;
inline constexpr int kMaxReserve = 254;  // the largest DS count

enum AssemblerError : int {
  asmNone = 0,
  asmMnemonicNotRecognized = 1,
  asmLabelUndefined = 2,
  asmLabelRedefined = 3,
  asmNoOpenParen = 4,
  asmNoCloseParen = 5,
  asmNoLabel = 6,
  asmNotANumber = 7,
  asmNoNumber = 8,
  asmNumberTooLarge = 9,
  asmNegativeReserve = 10,
  asmReserveMnemonic = 12,
  asmMemoryOverflow = 13,
  asmTooManyLabels = 14,
  asmOneStatementPerLine = 15,
  asmInvalidCharacter = 16,
  asmNoComma = 17,
};

// The message of an error code (code page 866, with its leading blank); empty for 0
// and unknown codes.
std::string_view assemblerErrorMessage(int code);

struct AssemblyResult {
  // Every cell 0 where nothing was emitted; cell 0 holds the entry address.
  MemoryCells memory{};
  // Per cell, 1 + the text position of the lexeme last read when the cell was
  // emitted; 0 for cells nothing was emitted into. After a failed first pass these
  // are the first pass's cells, whose words are placeholders.
  std::array<uint16_t, kMemoryCells> sourceOffset{};
  // 1 + the text position of the ENT whose address cell 0 holds; 0 without one.
  uint16_t entrySourceOffset = 0;
  bool secondPassRan = false;  // the first pass found no error
  int error = asmNone;       // AssemblerError
  std::size_t errorPosition = 0;  // text position of the lexeme the error refers to
  int lineEndsPassed = 0;    // line ends read in both passes together

  bool succeeded() const { return error == asmNone; }
};

// Told at each statement start how many line ends the translation has passed, so a
// caller can draw its progress (a full translation passes every line end twice).
class AssemblyProgress {
 public:
  virtual ~AssemblyProgress() = default;
  virtual void statementStarted(int lineEndsPassed) const = 0;
};

// Translates a source text: code page 866 bytes with CR LF line ends, ended by the byte
// 0x1A or by the end of the view. Nothing outside the view is read.
AssemblyResult assembleSource(std::string_view sourceText,
                              const AssemblyProgress* progress = nullptr);

}  // namespace tivelka
