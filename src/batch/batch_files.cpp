#include "batch/batch_files.h"

#include <cerrno>

#include "files/host/dos_error.h"
#include "files/host/file_io.h"
#include "base/cp866.h"
#include "platform/emergency_cleanup.h"
#include "batch/batch_output.h"

namespace tivelka {
namespace {

// A character of the code page takes at most three bytes in UTF-8 (and a line end
// never more than the two bytes it is read as), after a byte order mark.
constexpr std::size_t kSourceFileByteLimit = 3 * kSourceByteLimit + 3;

void printPositionError(const std::string& path, SourcePosition at, std::string_view cp866Message) {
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

std::optional<std::string> loadSourceFile(const std::string& path, SourceEncoding encoding) {
  PosixFileSystem files;
  FileContents file = readWholeFile(files, path, kSourceFileByteLimit);
  if (!file.result.ok) {
    printFileFailure(path, file.result);
    return std::nullopt;
  }
  bool cutShort = file.bytes.size() > kSourceFileByteLimit &&
                  file.bytes.find(kEndOfText) == std::string::npos;
  if (cutShort) {
    printFileError(path, dosErrorMessage(kErrorSourceTooLong));
    return std::nullopt;
  }
  DecodedSource decoded = decodeSource(file.bytes, encoding);
  if (decoded.error != SourceDecodingError::none) {
    printPositionError(path, decoded.errorAt, sourceDecodingMessage(decoded.error));
    return std::nullopt;
  }
  if (decoded.text.size() > kSourceByteLimit) {
    printFileError(path, dosErrorMessage(kErrorSourceTooLong));
    return std::nullopt;
  }
  return decoded.text + kEndOfText;
}

std::optional<TranslatedSource> readAndTranslateSource(const std::string& path,
                                                       SourceEncoding encoding) {
  std::optional<std::string> text = loadSourceFile(path, encoding);
  if (!text) return std::nullopt;
  TranslatedSource translated{std::move(*text), {}};
  translated.assembly = assembleSource(translated.text);
  return translated;
}

void printTranslationError(const std::string& path, const TranslatedSource& translated) {
  printPositionError(path, sourcePosition(translated.text, translated.assembly.errorPosition),
                     assemblerErrorMessage(translated.assembly.error));
}

std::optional<TranslatedSource> translateSourceFile(const std::string& path,
                                                    SourceEncoding encoding) {
  std::optional<TranslatedSource> translated = readAndTranslateSource(path, encoding);
  if (translated && !translated->assembly.succeeded()) {
    printTranslationError(path, *translated);
    return std::nullopt;
  }
  return translated;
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
