/*
 * Converts text between UTF-8 and code page 866 one character at a time, and folds case in place.
 * Outward, each byte is looked up as a code point and encoded by appendUtf8; inward, decodeUtf8
 * yields a code point that is searched for in the code page. The inward result is appended, so
 * whatever the caller's string held stays in front.
 */
#include "base/cp866.h"

namespace tivelka {

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // The shift binds tighter than the OR. U+0410 gives D0h here and 90h on the next line.
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char byte : cp866) appendUtf8(out, cp866ToCodePoint(static_cast<uint8_t>(byte)));
  return out;
}

bool utf8ToCp866(std::string_view utf8, std::string& out, char replacement) {
  bool exact = true;
  while (!utf8.empty()) {
    Utf8Step step = decodeUtf8(utf8);
    // The whole incomplete tail becomes a single replacement, however many bytes it has.
    if (step.length == 0) {  // cut off at the end
      out += replacement;
      return false;
    }
    std::optional<uint8_t> byte;
    // Control characters pass through unchanged; cp866FromCodePoint has no answer for them, so
    // without this branch line ends would be replaced.
    if (step.code < 0x20 || step.code == 0x7F)
      byte = static_cast<uint8_t>(step.code);
    else if (step.code != 0xFFFD)
      byte = cp866FromCodePoint(step.code);
    if (byte) {
      out += static_cast<char>(*byte);
    } else {
      out += replacement;
      exact = false;
    }
    utf8.remove_prefix(step.length);
  }
  return exact;
}

void upperCaseCp866(std::string& text) {
  for (char& byte : text) byte = static_cast<char>(upperCaseCp866(static_cast<uint8_t>(byte)));
}

}  // namespace tivelka
