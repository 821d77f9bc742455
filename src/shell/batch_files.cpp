#include "shell/batch_files.h"

#include "files/dos_error.h"
#include "files/file_io.h"
#include "platform/cp866.h"
#include "shell/batch_output.h"
#include "translate/assembler.h"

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

}  // namespace

std::optional<std::string> loadSourceFile(const std::string& path, SourceEncoding encoding) {
  FileContents file = readWholeFile(path, kSourceFileByteLimit);
  if (!file.result.ok) {
    printFileError(path, dosErrorMessage(file.result.error));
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

std::optional<MemoryCells> translateSourceFile(const std::string& path, SourceEncoding encoding) {
  std::optional<std::string> text = loadSourceFile(path, encoding);
  if (!text) return std::nullopt;
  AssemblyResult result = assembleSource(*text);
  if (result.error != 0) {
    printPositionError(path, sourcePosition(*text, result.errorPosition),
                       assemblerErrorMessage(result.error));
    return std::nullopt;
  }
  return result.memory;
}

std::optional<MemoryCells> loadImageFile(const std::string& path) {
  FileContents file = readWholeFile(path, kCodeImageBytes);
  if (!file.result.ok) {
    printFileError(path, dosErrorMessage(file.result.error));
    return std::nullopt;
  }
  std::optional<MemoryCells> memory = memoryFromImageBytes(file.bytes);
  if (!memory) printFileError(path, dosErrorMessage(kErrorWrongImageLength));
  return memory;
}

bool writeOutputFile(const std::string& path, std::string_view bytes, const std::string& input) {
  if (path == input || isSameFile(path, input)) {
    printProgramError(path + ": это входной файл, он не будет перезаписан");
    return false;
  }
  FileResult written = writeWholeFile(path, bytes);
  if (!written.ok) printFileError(path, dosErrorMessage(written.error));
  return written.ok;
}

}  // namespace tivelka
