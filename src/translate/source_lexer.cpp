#include "translate/source_lexer.h"

#include <algorithm>

#include "base/cp866.h"

namespace tivelka {

namespace {


bool isEndOfText(std::string_view source, std::size_t position) {
  return position >= source.size() || source[position] == kEndOfText;
}

// Skips blanks, line ends (CR and the byte after it, unexamined, unless that byte ends
// the text) and comments up to the next line end.
void skipSeparators(std::string_view source, LexerState& state, bool& atStatementStart) {
  std::size_t& at = state.readPosition;
  while (!isEndOfText(source, at)) {
    char c = source[at];
    if (c == ' ') {
      ++at;
    } else if (c == kCarriageReturn) {
      ++at;
      if (!isEndOfText(source, at)) ++at;
      ++state.lineEndsPassed;
      atStatementStart = true;
    } else if (c == ';') {
      while (!isEndOfText(source, at) && source[at] != kCarriageReturn) ++at;
    } else {
      return;
    }
  }
}

LexemeKind punctuationKind(char c) {
  switch (c) {
    case '(': return lexOpenParen;
    case ')': return lexCloseParen;
    case ':': return lexColon;
    case ',': return lexComma;
    default: return lexInvalid;
  }
}

// Collects a word: characters up to the next delimiter; the first kLexemeLength are
// kept, one more is still tested, the rest are skipped. Stops before an invalid byte.
void collectWord(std::string_view source, LexerState& state, Lexeme& lexeme) {
  std::size_t& at = state.readPosition;
  std::size_t count = 0;
  while (at < source.size()) {
    uint8_t c = static_cast<uint8_t>(source[at]);
    if (isWordDelimiter(c)) break;
    if (count <= kLexemeLength) {
      if (!isWordCharacter(c)) {
        lexeme.invalidCharacter = true;
        break;
      }
      if (count < kLexemeLength) lexeme.text[count] = static_cast<char>(upperCaseCp866(c));
    }
    ++count;
    ++at;
  }
  lexeme.length = std::min(count, kLexemeLength);
  lexeme.cut = count > kLexemeLength;
}

}  // namespace

bool isWordCharacter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-' || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
}

bool isWordDelimiter(uint8_t c) {
  switch (c) {
    case ' ': case ':': case kCarriageReturn: case kEndOfText:
    case ',': case '(': case ')': case ';':
      return true;
    default:
      return false;
  }
}

Lexeme nextLexeme(std::string_view source, LexerState& state) {
  Lexeme lexeme;
  lexeme.text.fill(' ');
  lexeme.atStatementStart = state.afterLabel;
  state.afterLabel = false;
  skipSeparators(source, state, lexeme.atStatementStart);

  std::size_t& at = state.readPosition;
  lexeme.position = at;
  if (isEndOfText(source, at)) {
    lexeme.kind = lexEnd;
    state.endReached = true;
    return lexeme;
  }
  uint8_t c = static_cast<uint8_t>(source[at]);
  if (isWordCharacter(c)) {
    collectWord(source, state, lexeme);
    return lexeme;
  }
  ++at;
  lexeme.kind = punctuationKind(static_cast<char>(c));
  if (lexeme.kind == lexInvalid) {
    lexeme.invalidCharacter = true;
  } else {
    lexeme.text[0] = static_cast<char>(c);
    lexeme.length = 1;
  }
  return lexeme;
}

}  // namespace tivelka
