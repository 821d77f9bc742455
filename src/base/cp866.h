#pragma once
// Code page 866: every text the system shows or stores is in it. Texts are written in
// the sources as UTF-8 literals with the _cp866 suffix, which converts them while
// compiling (a character outside the code page does not compile).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp866_table.h"

namespace tivelka {

// The code page byte typed as a character, if the character has one. Only the
// printable ranges 0x20-0x7E and 0x80-0xFF are reachable from typing.
constexpr std::optional<uint8_t> cp866FromCodePoint(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<uint8_t>(code);
  for (unsigned byte = 0x80; byte < 0x100; ++byte)
    if (kCp866CodePoints[byte] == code) return static_cast<uint8_t>(byte);
  return std::nullopt;
}

constexpr char32_t cp866ToCodePoint(uint8_t byte) { return kCp866CodePoints[byte]; }

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t code);

// CP866 bytes to UTF-8, each byte as the glyph it shows.
std::string cp866ToUtf8(std::string_view cp866);

// UTF-8 to CP866. Characters the code page lacks (and malformed sequences) become
// `replacement`; returns false when any did.
bool utf8ToCp866(std::string_view utf8, std::string& out, char replacement = '?');

// Decodes one UTF-8 sequence at the start of `text`: the code point and the bytes it
// took, or nullopt with `length` 0 when the text is an incomplete start of a
// sequence, or U+FFFD with length 1 for a malformed byte. Only the shortest form of
// a character is well-formed: overlong forms, surrogates and code points above
// U+10FFFF are malformed from the first byte that shows it.
struct Utf8Step {
  char32_t code;
  std::size_t length;
};
constexpr Utf8Step decodeUtf8(std::string_view text) {
  if (text.empty()) return {0, 0};
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return {0xFFFD, 1};
  // The range of the second byte, narrower than 80-BF after these leads.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {0, 0};
    unsigned char next = static_cast<unsigned char>(text[i]);
    if (i == 1 ? next < low || next > high : (next & 0xC0) != 0x80) return {0xFFFD, 1};
    code = code << 6 | (next & 0x3F);
  }
  return {code, length};
}

// A text literal converted to code page 866 while compiling.
template <std::size_t N>
struct Cp866Literal {
  std::array<char, N> bytes{};
  std::size_t size = 0;
  consteval Cp866Literal(const char (&utf8)[N]) {
    std::string_view rest(utf8, N - 1);
    while (!rest.empty()) {
      Utf8Step step = decodeUtf8(rest);
      if (step.length == 0 || step.code == 0xFFFD) throw "malformed UTF-8 in a text literal";
      std::optional<uint8_t> byte = step.code < 0x20 ? std::optional<uint8_t>(uint8_t(step.code))
                                                     : cp866FromCodePoint(step.code);
      if (!byte) throw "a character of a text literal is not in code page 866";
      bytes[size++] = static_cast<char>(*byte);
      rest.remove_prefix(step.length);
    }
  }
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

template <Cp866Literal Text>
constexpr std::string_view operator""_cp866() {
  return Text.view();
}

// In place, as the system folds names: a-z, а-п and р-я to upper case; every other
// byte (ё included) unchanged.
constexpr uint8_t upperCaseCp866(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return byte - 0x20;
  if (byte >= 0xA0 && byte <= 0xAF) return byte - 0x20;
  if (byte >= 0xE0 && byte <= 0xEF) return byte - 0x50;
  return byte;
}
void upperCaseCp866(std::string& text);

}  // namespace tivelka
