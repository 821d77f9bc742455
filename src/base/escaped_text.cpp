#include "base/escaped_text.h"

#include <cstdint>
#include <utility>

#include "base/cp866.h"

namespace tivelka {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The controls that have a letter of their own.
constexpr std::pair<char, char> kControlLetters[] = {
    {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'},
    {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}, {'\x1B', 'e'},
};

// The letters that may follow a backslash in an escape.
constexpr std::string_view kEscapeLetters = "abefnrtuvx";

// The characters shown by their code point: the C1 controls, the Arabic letter mark,
// the left-to-right and right-to-left marks, the line and paragraph separators, the
// embeddings and overrides, and the isolates.
constexpr std::pair<char32_t, char32_t> kCodePointRanges[] = {
    {0x0080, 0x009F}, {0x061C, 0x061C}, {0x200E, 0x200F}, {0x2028, 0x202E}, {0x2066, 0x2069},
};

// The character at the start of a text, or one byte that begins none.
struct Character {
  char32_t code;
  std::size_t length;
  bool malformed;
};

Character characterAt(std::string_view text) {
  Utf8Step step = decodeUtf8(text);
  if (step.length == 0 || (step.code == 0xFFFD && step.length == 1))
    return {static_cast<unsigned char>(text[0]), 1, true};
  return {step.code, step.length, false};
}

bool shownByCodePoint(char32_t code) {
  for (auto [first, last] : kCodePointRanges)
    if (code >= first && code <= last) return true;
  return false;
}

bool isEscaped(const Character& c) {
  return c.malformed || c.code < 0x20 || c.code == 0x7F || shownByCodePoint(c.code);
}

// Whether a backslash before the start of `rest` must be doubled: there the shown
// text goes on with a backslash or an escape letter.
bool backslashNeedsDoubling(std::string_view rest) {
  if (rest.empty()) return false;
  if (rest[0] == '\\' || kEscapeLetters.find(rest[0]) != std::string_view::npos) return true;
  return isEscaped(characterAt(rest));
}

void put(EscapedPiece& piece, char c) { piece.text[piece.length++] = c; }

void putHex(EscapedPiece& piece, char letter, uint32_t value, int digits) {
  put(piece, '\\');
  put(piece, letter);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    put(piece, kHexDigits[value >> shift & 0xF]);
}

void putEscape(EscapedPiece& piece, const Character& c) {
  if (c.malformed) return putHex(piece, 'x', c.code, 2);
  if (c.code >= 0x80) return putHex(piece, 'u', c.code, 4);
  for (auto [control, letter] : kControlLetters) {
    if (c.code == static_cast<unsigned char>(control)) {
      put(piece, '\\');
      put(piece, letter);
      return;
    }
  }
  putHex(piece, 'x', c.code, 2);
}

}  // namespace

EscapedPiece escapedPieceAt(std::string_view text) {
  EscapedPiece piece;
  Character c = characterAt(text);
  piece.consumed = c.length;
  if (isEscaped(c)) {
    putEscape(piece, c);
  } else if (c.code == '\\') {
    put(piece, '\\');
    if (backslashNeedsDoubling(text.substr(1))) put(piece, '\\');
  } else {
    for (std::size_t i = 0; i < c.length; ++i) put(piece, text[i]);
  }
  return piece;
}

std::string escapedText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    EscapedPiece piece = escapedPieceAt(text);
    shown += piece.view();
    text.remove_prefix(piece.consumed);
  }
  return shown;
}

}  // namespace tivelka
