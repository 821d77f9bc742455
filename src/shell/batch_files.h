#pragma once
// The files of the batch commands. Source texts are read in code page 866 (as the
// text editor stores them) or in UTF-8 and translated into a memory image, with
// errors reported as "FILE:LINE:COLUMN: MESSAGE"; memory images are read and
// written whole. Every operation that fails prints one line on standard error.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor_port.h"
#include "files/memory_image.h"

namespace tivelka {

// A source is at most this long, as the text editor accepts it.
inline constexpr std::size_t kSourceByteLimit = 20000;

// 1-based line and column of a byte of a code page 866 text: the line is 1 + the
// CR bytes before it, the column 1 + the bytes between its line's start and it.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};
SourcePosition sourcePosition(std::string_view text, std::size_t offset);

// A UTF-8 text in code page 866, one byte per character: a byte order mark at the
// start is dropped and a line feed without a carriage return before it becomes
// CR LF, so that lines and columns of the result are those of the UTF-8 text. On a
// malformed sequence or a character the code page lacks, `badCharacter` tells
// where it would have gone in `text`.
struct Utf8SourceConversion {
  std::string text;
  std::optional<std::size_t> badCharacter;
};
Utf8SourceConversion convertUtf8Source(std::string_view utf8);

// The text of a source file as the assembler reads it (code page 866 with a final
// 0x1A), or nothing after printing why not.
std::optional<std::string> loadSourceFile(const std::string& path, bool utf8);

// The memory image of a source file, or nothing after printing the error.
std::optional<MemoryCells> translateSourceFile(const std::string& path, bool utf8);

// The memory of an image file of exactly 512 bytes, or nothing after printing why not.
std::optional<MemoryCells> loadImageFile(const std::string& path);

// The output name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Writes the output file, or standard output for "-"; false after printing why not.
// A regular file is replaced whole, a device, FIFO or pipe written straight into
// (never created or replaced), and a regular file that cannot be replaced (its
// directory takes no new file, or it has further hard links) is written in place. An
// output that would replace the command's own input is refused.
bool writeOutputFile(const std::string& path, std::string_view bytes, const std::string& input);

}  // namespace tivelka
