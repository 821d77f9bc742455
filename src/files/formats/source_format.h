#pragma once
// The bytes of a source file as the editor takes them in. A file the editor wrote is
// its text with CR LF line breaks and one final 0x1A; any file is taken up to its
// first 0x1A (a file without one simply ends), and a lone CR or a lone LF becomes a
// CR LF, so that every line break in the editor is a pair.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tivelka {

// The text of the file's bytes without its terminator, or nothing when it is longer
// than `capacity` bytes once its line breaks are pairs.
std::optional<std::string> sourceTextOfFile(std::string_view fileBytes, std::size_t capacity);

// The bytes of a file as the editor opens them, for a text of at most `capacity`
// bytes: nothing when the file is longer than `capacity` + 1 bytes (a full text and
// its 0x1A), whatever a 0x1A in it would cut off, or when its text is longer than
// `capacity` once its line breaks are pairs; else that text. Whatever opens a source
// file, or takes one to be opened later, judges it by this.
std::optional<std::string> sourceTextAsOpened(std::string_view fileBytes, std::size_t capacity);

}  // namespace tivelka
