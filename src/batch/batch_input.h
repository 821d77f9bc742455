#pragma once
// The keys that IN reads in a batch run: the characters of a UTF-8 text, given on
// the command line or read from standard input as the run needs them, in code page
// 866. A line end (LF, CR or CR LF) is Enter, 13; a character of standard input
// that the code page lacks reads as "?" (a fixed text is checked beforehand).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/key.h"

namespace tivelka {

class BufferedOutput;

class BatchInput {
 public:
  // The characters of a fixed text.
  static BatchInput fromText(std::string utf8);
  // Standard input, read when needed; `output` is handed on first, so that a user at
  // a terminal sees what the run printed before it waits.
  static BatchInput fromStandardInput(BufferedOutput& output);

  // The next character, or nothing when the input has run out.
  std::optional<uint8_t> next();
  // The next character as the key IN reads; nothing, and ranOut() from then on, when
  // the input has run out.
  std::optional<Key> nextKey();
  bool ranOut() const { return ranOut_; }

 private:
  BatchInput(std::string text, BufferedOutput* output) : text_(std::move(text)), output_(output) {}
  // Reads more of standard input; false at its end.
  bool readMore();
  std::optional<char32_t> nextCodePoint();

  std::string text_;
  std::size_t at_ = 0;
  BufferedOutput* output_;  // null for a fixed text
  bool skipLineFeed_ = false;
  bool ranOut_ = false;
};

}  // namespace tivelka
