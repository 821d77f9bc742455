/*
 * Decodes a file's bytes into one-byte-per-character text in one of two ways. `decodeSource` cuts
 * the input at the first 0x1A, settles the encoding and hands the rest to `decodeCp866` or
 * `decodeUtf8Text`. Both push their bytes through a `LineEndPairing` that lives for the whole
 * text, as a line end may span two bytes. UTF-8 decoding stops at the first character it cannot
 * take and returns the text so far with the error's place.
 */
#include "batch/source_decoding.h"

#include <algorithm>
#include <optional>

#include "editor/editor_port.h"
#include "base/cp866.h"
#include "base/source_text.h"

namespace tivelka {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The code page byte of a character of a source, control characters included.
std::optional<uint8_t> sourceByte(char32_t code) {
  if (code < 0x20 || code == 0x7F) return static_cast<uint8_t>(code);
  return cp866FromCodePoint(code);
}

// U+FFFD counts as malformed even when the input spells it out.
bool isWellFormed(Utf8Step step) { return step.length != 0 && step.code != 0xFFFD; }

// Whether a file without a byte order mark is meant as UTF-8.
bool looksLikeUtf8(std::string_view bytes) {
  bool multiByte = false;
  while (!bytes.empty()) {
    Utf8Step step = decodeUtf8(bytes);
    if (!isWellFormed(step) || !sourceByte(step.code)) return false;
    multiByte = multiByte || step.length > 1;
    bytes.remove_prefix(step.length);
  }
  // Pure ASCII answers false and so goes the code page 866 way, with `readAsUtf8` left false.
  return multiByte;
}

DecodedSource failure(DecodedSource decoded, SourceDecodingError error) {
  decoded.error = error;
  decoded.errorAt = sourcePosition(decoded.text, decoded.text.size());
  return decoded;
}

DecodedSource decodeCp866(std::string_view bytes) {
  DecodedSource decoded;
  decoded.text.reserve(bytes.size() + bytes.size() / 16);
  LineEndPairing pairing;
  for (char byte : bytes) pairing.append(decoded.text, byte);
  return decoded;
}

}  // namespace

std::string_view sourceDecodingMessage(SourceDecodingError error) {
  switch (error) {
    case SourceDecodingError::none: break;
    case SourceDecodingError::malformedUtf8: return "Неверная запись UTF-8."_cp866;
    case SourceDecodingError::outsideCodePage: return "Знак не из кодовой страницы 866."_cp866;
  }
  return {};
}

SourcePosition sourcePosition(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  SourcePosition at;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] != '\r') continue;
    ++at.line;
    lineStart = i + 1;
    // An offset on the LF itself stops here with column 1; stepping past it would put `lineStart`
    // beyond `offset` and give column 0.
    if (lineStart < offset && text[lineStart] == '\n') ++lineStart;
  }
  at.column = 1 + offset - lineStart;
  return at;
}

DecodedSource decodeUtf8Text(std::string_view utf8) {
  DecodedSource decoded;
  decoded.readAsUtf8 = true;
  decoded.text.reserve(utf8.size() + utf8.size() / 16);
  LineEndPairing pairing;
  while (!utf8.empty()) {
    Utf8Step step = decodeUtf8(utf8);
    if (!isWellFormed(step)) return failure(std::move(decoded), SourceDecodingError::malformedUtf8);
    std::optional<uint8_t> byte = sourceByte(step.code);
    if (!byte) return failure(std::move(decoded), SourceDecodingError::outsideCodePage);
    pairing.append(decoded.text, static_cast<char>(*byte));
    utf8.remove_prefix(step.length);
  }
  return decoded;
}

DecodedSource decodeSource(std::string_view fileBytes, SourceEncoding encoding) {
  // The cut can precede the choice of encoding because 0x1A never occurs inside a multi-byte UTF-8
  // sequence. Without a 0x1A, `find` gives npos and the whole input stays.
  fileBytes = fileBytes.substr(0, fileBytes.find(kEndOfText));
  bool marked = fileBytes.starts_with(kByteOrderMark);
  // A forced encoding skips detection; under forced code page 866 a byte order mark stays in the
  // text as three characters.
  bool utf8 = encoding == SourceEncoding::utf8 ||
              (encoding == SourceEncoding::detected && (marked || looksLikeUtf8(fileBytes)));
  if (!utf8) return decodeCp866(fileBytes);
  if (marked) fileBytes.remove_prefix(kByteOrderMark.size());
  return decodeUtf8Text(fileBytes);
}

}  // namespace tivelka
