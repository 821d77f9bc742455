/*
 * Loads sources and memory images for the batch commands and writes their results, printing the
 * reason itself whenever it returns nothing or false. A source goes through loadSourceFile, which
 * brings either encoding to code page 866 with a final end-of-text byte, and then through the
 * assembler. From there on positions are byte offsets in the converted text, and sourcePosition
 * turns them into the line and column shown to the user. Callers should add no message of their
 * own.
 */
#include "shell/batch_files.h"

#include <cerrno>

#include "files/dos_error.h"
#include "files/file_io.h"
#include "platform/cp866.h"
#include "platform/emergency_cleanup.h"
#include "shell/batch_output.h"
#include "translate/assembler.h"

namespace tivelka {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A UTF-8 character of the code page takes at most three bytes, and each CR LF
// stands for at most one line feed.
constexpr std::size_t kUtf8SourceByteLimit = 3 * kSourceByteLimit;

// Control codes pass through unchanged, so CR, LF, tab and the end-of-text byte keep their values.
// Everything else must have a place in the code page or gives nothing.
std::optional<uint8_t> sourceByte(char32_t code) {
  if (code < 0x20 || code == 0x7F) return static_cast<uint8_t>(code);
  return cp866FromCodePoint(code);
}

void printPositionError(const std::string& path, std::string_view text, std::size_t offset,
                        std::string_view cp866Message) {
  SourcePosition at = sourcePosition(text, offset);
  std::string line = path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                     ": " + cp866ToUtf8(withoutLeadingBlanks(cp866Message)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// One line for a failed file operation: what the error box would say, or that the
// name is a directory, and whether an overwritten file lost its old contents.
void printFileFailure(const std::string& path, const FileResult& result) {
  if (result.errorNumber == EISDIR) {
    printProgramError(path + ": это директория.");
    return;
  }
  std::string message(dosErrorMessage(result.error));
  if (result.oldFileMayBeDamaged)
    message += " Файл записывался на месте, его прежнее содержимое могло пострадать."_cp866;
  printFileError(path, message);
}

}  // namespace

SourcePosition sourcePosition(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  SourcePosition at;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] != '\r') continue;
    ++at.line;
    lineStart = i + 1;
    // The LF is skipped only when it lies before the offset. For an offset on the LF itself,
    // lineStart would otherwise pass it and the column would come out as 0.
    if (lineStart < offset && text[lineStart] == '\n') ++lineStart;
  }
  at.column = 1 + offset - lineStart;
  return at;
}

Utf8SourceConversion convertUtf8Source(std::string_view utf8) {
  Utf8SourceConversion result;
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  result.text.reserve(utf8.size() + utf8.size() / 16);
  while (!utf8.empty()) {
    Utf8Step step = decodeUtf8(utf8);
    std::optional<uint8_t> byte;
    // A zero length must be refused, since removing no bytes would repeat this step forever.
    // U+FFFD is refused as well, even when the text really contains it.
    if (step.length != 0 && step.code != 0xFFFD) byte = sourceByte(step.code);
    if (!byte) {
      // The text converted so far ends where the bad character would go, so its size is the offset
      // and sourcePosition can work on that text alone.
      result.badCharacter = result.text.size();
      return result;
    }
    // "A\nB" becomes "A\r\nB", while a CR LF pair is kept as it is. The line counting above
    // depends on this, as it looks for CR only.
    if (*byte == '\n' && (result.text.empty() || result.text.back() != '\r')) result.text += '\r';
    result.text += static_cast<char>(*byte);
    utf8.remove_prefix(step.length);
  }
  return result;
}

std::optional<std::string> loadSourceFile(const std::string& path, bool utf8) {
  PosixFileSystem files;
  FileContents file = readWholeFile(files, path, utf8 ? kUtf8SourceByteLimit : kSourceByteLimit);
  if (!file.result.ok) {
    printFileFailure(path, file.result);
    return std::nullopt;
  }
  std::string text = std::move(file.bytes);
  if (utf8) {
    Utf8SourceConversion converted = convertUtf8Source(text);
    if (converted.badCharacter) {
      printPositionError(path, converted.text, *converted.badCharacter,
                         "Знак не из кодовой страницы 866."_cp866);
      return std::nullopt;
    }
    text = std::move(converted.text);
  }
  // Needed after conversion because the UTF-8 read limit is three times larger: 30000 plain ASCII
  // bytes pass that limit but not this one. The check comes before the final byte is added, so a
  // text of exactly 20000 bytes is accepted.
  if (text.size() > kSourceByteLimit) {
    printFileError(path, dosErrorMessage(kErrorSourceTooLong));
    return std::nullopt;
  }
  if (text.empty() || text.back() != kEndOfText) text += kEndOfText;
  return text;
}

std::optional<MemoryCells> translateSourceFile(const std::string& path, bool utf8) {
  std::optional<std::string> text = loadSourceFile(path, utf8);
  if (!text) return std::nullopt;
  AssemblyResult result = assembleSource(*text);
  if (result.error != 0) {
    // The offset belongs to the converted text, so that text is passed here and not the file's
    // bytes.
    printPositionError(path, *text, result.errorPosition, assemblerErrorMessage(result.error));
    return std::nullopt;
  }
  return result.memory;
}

std::optional<MemoryCells> loadImageFile(const std::string& path) {
  PosixFileSystem files;
  FileContents file = readWholeFile(files, path, kCodeImageBytes);
  if (!file.result.ok) {
    printFileFailure(path, file.result);
    return std::nullopt;
  }
  std::optional<MemoryCells> memory = memoryFromImageBytes(file.bytes);
  if (!memory) printFileError(path, dosErrorMessage(kErrorWrongImageLength));
  return memory;
}

bool writeOutputFile(const std::string& path, std::string_view bytes, const std::string& input) {
  PosixFileSystem files;
  if (path == kStandardOutputName) {
    FileResult written = writeToStandardOutput(files, bytes);
    if (!written.ok) printFileFailure(path, written);
    return written.ok;
  }
  // Comparing names alone would miss the input reached by another path, such as "./prog" for
  // "prog", so the files themselves are compared too.
  if (path == input || isSameFile(files, path, input)) {
    printProgramError(path + ": это входной файл, он не будет перезаписан");
    return false;
  }
  installEmergencyCleanupHandlers();
  FileResult written = writeWholeFile(files, path, bytes, WriteTarget::anyOutput);
  if (!written.ok) printFileFailure(path, written);
  return written.ok;
}

}  // namespace tivelka
