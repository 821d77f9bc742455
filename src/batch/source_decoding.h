#pragma once
// The bytes of a source file as the text the assembler reads: code page 866, one
// byte per character, every line ended by CR LF.
//
// A file is read as UTF-8 when it starts with a byte order mark, or when it is
// well-formed UTF-8 with at least one multi-byte sequence and every character it
// decodes to has a byte in code page 866. Any other file is read as code page 866.
// Short words in code page 866 can be well-formed UTF-8 by chance ("уже" is E3 A6
// A5, U+39A5); the last condition keeps such files in code page 866.
//
// Every line end (CR LF, a lone LF or a lone CR) becomes CR LF, so that lines and
// columns of the result, counted as `sourcePosition` does, are those of the file's
// own characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace tivelka {

// 1-based line and column of a byte of a code page 866 text: the line is 1 + the
// CR bytes before it, the column 1 + the bytes between its line's start and it.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};
SourcePosition sourcePosition(std::string_view text, std::size_t offset);

enum class SourceEncoding { detected, cp866, utf8 };

enum class SourceDecodingError {
  none,
  malformedUtf8,    // "Неверная запись UTF-8."
  outsideCodePage,  // "Знак не из кодовой страницы 866."
};

// The message of an error, in code page 866.
std::string_view sourceDecodingMessage(SourceDecodingError error);

struct DecodedSource {
  std::string text;  // code page 866; on an error, the text up to the faulty character
  bool readAsUtf8 = false;
  SourceDecodingError error = SourceDecodingError::none;
  SourcePosition errorAt;  // in the file's own lines and characters, on an error
};

// A source file's bytes up to its first 0x1A (the end of the text), without that
// byte. `encoding` forces the reading or leaves it to the rule above; a byte order
// mark at the start is dropped whenever the file is read as UTF-8.
DecodedSource decodeSource(std::string_view fileBytes, SourceEncoding encoding);

// A UTF-8 text (without a byte order mark, and 0x1A as a character like any other)
// in code page 866, with the same line ends as `decodeSource`.
DecodedSource decodeUtf8Text(std::string_view utf8);

}  // namespace tivelka
