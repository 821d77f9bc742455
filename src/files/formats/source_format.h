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

}  // namespace tivelka
