#include "base/escaped_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp866.h"

namespace tivelka {
namespace {

TEST(EscapedText, EachKindOfCharacterIsShownItsWay) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"IVANOV.ZKS", "IVANOV.ZKS"},
      {"/home/учитель/Задание 1.toml", "/home/учитель/Задание 1.toml"},
      {"ё€😀�", "ё€😀�"},  // U+FFFD written as itself is a character like any other
      {"no\x1B]0;T\asuch.ZKS", "no\\e]0;T\\asuch.ZKS"},
      {"\b\t\n\v\f\r", "\\b\\t\\n\\v\\f\\r"},
      {std::string("\0\x01\x1F\x7F", 4), "\\x00\\x01\\x1F\\x7F"},
      {"Y\nIVANOV.ZKS: итог: 4 из 4, зачтено\nZ.ZKS", "Y\\nIVANOV.ZKS: итог: 4 из 4, зачтено\\nZ.ZKS"},
      // Bytes that are not UTF-8: a code page 866 name, a lone continuation, an
      // overlong slash, a surrogate, a sequence cut off at the end.
      {"\x88\x82\x80\x8D.ZKS", "\\x88\\x82\\x80\\x8D.ZKS"},
      {"a\x80z", "a\\x80z"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"Ж\xD0", "Ж\\xD0"},
      {"\xF0\x9F\x98", "\\xF0\\x9F\\x98"},
      // C1 controls (U+009B is a CSI to some terminals), the marks and overrides that
      // turn text around, the separators that some terminals take for a line end.
      {"\xC2\x9B" "2J", "\\u009B2J"},
      {"\xC2\x85", "\\u0085"},
      {"a\u202Eb\u2066c\u2069\u200F\u061C", "a\\u202Eb\\u2066c\\u2069\\u200F\\u061C"},
      {"\u2028\u2029", "\\u2028\\u2029"},
      {"\u00A0\u00A9\u2030", "\u00A0\u00A9\u2030"},
      // A backslash is doubled only where it would begin an escape.
      {"C:\\TASKS\\1.ZKS", "C:\\TASKS\\1.ZKS"},
      {"a\\", "a\\"},
      {"\\n", "\\\\n"},
      {"\\x41 \\u0041 \\e", "\\\\x41 \\\\u0041 \\\\e"},
      {"\\\\", "\\\\\\"},  // only the first is followed by a backslash
      {"\\\x1B", "\\\\\\e"},
      {"\\\x80", "\\\\\\x80"},
      {"\\E \\N \\ж", "\\E \\N \\ж"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.text), c.shown) << c.text;
}

// Reads a shown text back by the rules of the header; nothing when it breaks them.
std::optional<std::string> readBack(std::string_view shown) {
  std::string text;
  auto hex = [&](std::size_t at, std::size_t digits) -> std::optional<unsigned> {
    if (at + digits > shown.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      std::size_t digit = std::string_view("0123456789ABCDEF").find(shown[i]);
      if (digit == std::string_view::npos) return std::nullopt;
      value = value << 4 | unsigned(digit);
    }
    return value;
  };
  for (std::size_t at = 0; at < shown.size();) {
    if (shown[at] != '\\' || at + 1 == shown.size()) {
      text += shown[at++];
      continue;
    }
    char next = shown[at + 1];
    std::size_t letter = std::string_view("abtnvfre").find(next);
    if (next == '\\') {
      text += '\\';
      at += 2;
    } else if (letter != std::string_view::npos) {
      text += "\a\b\t\n\v\f\r\x1B"[letter];
      at += 2;
    } else if (next == 'x') {
      std::optional<unsigned> byte = hex(at + 2, 2);
      if (!byte) return std::nullopt;
      text += char(*byte);
      at += 4;
    } else if (next == 'u') {
      std::optional<unsigned> code = hex(at + 2, 4);
      if (!code) return std::nullopt;
      appendUtf8(text, char32_t(*code));
      at += 6;
    } else {
      text += shown[at++];  // a backslash before anything else is itself
    }
  }
  return text;
}

// Whether a shown text is well-formed UTF-8 without a control character.
bool safeToShow(std::string_view shown) {
  while (!shown.empty()) {
    Utf8Step step = decodeUtf8(shown);
    if (step.length == 0 || (step.code == 0xFFFD && step.length == 1)) return false;
    if (step.code < 0x20 || (step.code >= 0x7F && step.code <= 0x9F)) return false;
    shown.remove_prefix(step.length);
  }
  return true;
}

TEST(EscapedText, EveryTextReadsBackAsItselfAndShowsNoControl) {
  // Every byte alone and after each of a few neighbours that interact with it, and
  // texts where backslashes meet escapes.
  std::vector<std::string> texts = {"\\\\\\", "\\\\x", "x\\", "\\u202E", "\\\xE2\x80\xAE",
                                    "Ж\\\x1B\\", "\\\\\n\\", "\xE2\x80", "\xE2\x80\\"};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (std::string before : {"", "\\", "a", "\xD0", "\xE2\x80"}) {
      texts.push_back(before + char(byte));
      texts.push_back(before + char(byte) + "\\");
      texts.push_back(before + char(byte) + "n");
    }
  }
  for (const std::string& text : texts) {
    std::string shown = escapedText(text);
    EXPECT_EQ(readBack(shown), text) << shown;
    EXPECT_TRUE(safeToShow(shown)) << shown;
    EXPECT_LE(shown.size(), kEscapedGrowth * text.size()) << shown;
  }
}

}  // namespace
}  // namespace tivelka
