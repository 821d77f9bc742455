#pragma once
// The lexer of the source language. It reads a source text (code page 866 bytes, CR LF
// line ends, ended by the byte 0x1A or by the end of the view) one lexeme at a time,
// skipping blanks, line ends and comments, and tells whether a lexeme begins a
// statement. It never reads outside the text it is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "translate/number_notation.h"
#include "base/source_text.h"

namespace tivelka {

enum LexemeKind : uint8_t {
  lexWord,
  lexOpenParen,   // (
  lexCloseParen,  // )
  lexColon,       // :
  lexComma,       // ,
  lexEnd,         // the end of the text
  lexInvalid,     // a byte that can start no lexeme
};

struct Lexeme {
  std::array<char, kLexemeLength> text;  // blank-padded, folded to upper case
  std::size_t length = 0;
  LexemeKind kind = lexWord;
  std::size_t position = 0;       // text position of the first character
  bool atStatementStart = false;  // the lexeme begins a statement
  bool invalidCharacter = false;  // the lexeme holds a byte the language does not allow
  bool cut = false;               // a word longer than kLexemeLength, cut to it

  std::string_view view() const { return {text.data(), length}; }
};

struct LexerState {
  std::size_t readPosition = 0;
  int lineEndsPassed = 0;
  bool afterLabel = true;  // the next lexeme counts as a statement start
  bool endReached = false;
};

bool isWordCharacter(uint8_t c);
bool isWordDelimiter(uint8_t c);

// Reads the next lexeme from `source` at `state.readPosition` and advances past it.
Lexeme nextLexeme(std::string_view source, LexerState& state);

}  // namespace tivelka
