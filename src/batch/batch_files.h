#pragma once
// The files of the batch commands. Source texts are read in code page 866 (as the
// text editor stores them) or in UTF-8 (see shell/source_decoding.h) and translated
// into a memory image, with errors reported as "FILE:LINE:COLUMN: MESSAGE"; memory
// images are read and written whole. Every operation that fails prints one line on standard error.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor_port.h"
#include "files/formats/memory_image.h"
#include "batch/source_decoding.h"
#include "translate/assembler.h"

namespace tivelka {

// A source is at most this long, as the text editor accepts it: in code page 866
// with CR LF line ends, before its final 0x1A.
inline constexpr std::size_t kSourceByteLimit = 20000;

// Why a file could not be used, one line in UTF-8: "FILE: MESSAGE", or
// "FILE:LINE:COLUMN: MESSAGE" for a place in a source text. The commands print it on
// standard error (the first form after "tivelka: "); the grader gives it as a reason.
struct FileProblem {
  std::string text;
  bool atPosition = false;
  bool tooLong = false;  // the file is longer than its kind of file may be
};
void printFileProblem(const FileProblem& problem);

// The bytes of a regular file of at most `byteLimit` bytes, or nothing after
// recording why not (a longer file is "Файл очень длинный.").
std::optional<std::string> readInputFile(const std::string& path, std::size_t byteLimit,
                                         FileProblem& problem);

// Whether a file named on the command line is a memory image (".ZKB" in any case)
// rather than a source text.
bool isImageFileName(std::string_view path);

// The text of a source file as the assembler reads it (code page 866 with a final
// 0x1A), or nothing after printing (or, in the first form, recording) why not.
std::optional<std::string> readSourceFile(const std::string& path, SourceEncoding encoding,
                                          FileProblem& problem);
std::optional<std::string> loadSourceFile(const std::string& path, SourceEncoding encoding);

// A source text and its translation, which may have failed.
struct TranslatedSource {
  std::string text;  // as the assembler read it: code page 866 with a final 0x1A
  AssemblyResult assembly;
};

// The translation of a source file, successful or not, or nothing after printing why
// the file could not be read. A failed translation's error is not printed yet.
std::optional<TranslatedSource> readAndTranslateSource(const std::string& path,
                                                       SourceEncoding encoding);
// A text as the assembler reads it and its translation.
TranslatedSource translatedText(std::string text);
// "FILE:LINE:COLUMN: MESSAGE" of a failed translation.
FileProblem translationProblem(const std::string& path, const TranslatedSource& translated);
void printTranslationError(const std::string& path, const TranslatedSource& translated);

// The successful translation of a source file, or nothing after printing the error.
std::optional<TranslatedSource> translateSourceFile(const std::string& path,
                                                    SourceEncoding encoding);

// The memory of an image file of exactly 512 bytes, or nothing after printing (or
// recording) why not.
std::optional<MemoryCells> readImageFile(const std::string& path, FileProblem& problem);
std::optional<MemoryCells> loadImageFile(const std::string& path);

// A program file as "run" reads it: an image, or a source text read as its contents
// say and translated.
struct ProgramFile {
  MemoryCells memory{};
  std::string sourceText;  // code page 866 with a final 0x1A; empty for an image
};
// The program, or nothing after recording why the file cannot be used.
std::optional<ProgramFile> readProgramFile(const std::string& path, FileProblem& problem);
// The same for a file's bytes (a hand-in that came some other way), `name` deciding
// between an image and a source text as a file's name does, and naming it in the
// problem.
std::optional<ProgramFile> programOfBytes(const std::string& name, std::string_view bytes,
                                          FileProblem& problem);

// The output name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Writes the output file, or standard output for "-"; false after printing why not.
// A regular file is replaced whole, a device, FIFO or pipe written straight into
// (never created or replaced), and a regular file that cannot be replaced (its
// directory takes no new file, or it has further hard links) is written in place. An
// output that would replace the command's own input is refused.
bool writeOutputFile(const std::string& path, std::string_view bytes, const std::string& input);

}  // namespace tivelka
