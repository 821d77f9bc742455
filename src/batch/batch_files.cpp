/*
 * Reads sources and memory images for the batch commands, translates the sources and writes the
 * results. The functions named read... record a failure in the caller's FileProblem, so that it
 * can be used in some other way, while the load... functions wrap them and print it. File bytes
 * are fetched up to a limit and then pass through sourceOfBytes or imageOfBytes, which
 * programOfBytes also uses for bytes that came without a file. A source travels together with its
 * translation, because error positions are offsets into exactly that text.
 */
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

// Setting atPosition makes printFileProblem leave out the program's name, so the line starts with
// the file, as in "prog.asm:3:7: ...".
FileProblem positionProblem(const std::string& path, SourcePosition at,
                            std::string_view cp866Message) {
  return {path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
              cp866ToUtf8(withoutLeadingBlanks(cp866Message)),
          true};
}

FileProblem fileProblem(const std::string& path, std::string_view cp866Message) {
  return {path + ": " + cp866ToUtf8(withoutLeadingBlanks(cp866Message)), false};
}

// What the error box would say of a failed file operation, or that the name is a
// directory, and whether an overwritten file lost its old contents.
FileProblem fileFailure(const std::string& path, const FileResult& result) {
  // This message is already UTF-8, so it must not go through fileProblem, which converts from code
  // page 866.
  if (result.errorNumber == EISDIR) return {path + ": это директория.", false};
  std::string message(dosErrorMessage(result.error));
  // The addition is in code page 866 like the message it joins, since fileProblem converts the two
  // together.
  if (result.oldFileMayBeDamaged)
    message += " Файл записывался на месте, его прежнее содержимое могло пострадать."_cp866;
  return fileProblem(path, message);
}

// The bytes of a regular file, at most `byteLimit` + 1 of them (more tells that the
// file is too long), or nothing after recording why not.
std::optional<std::string> readUpToLimit(const std::string& path, std::size_t byteLimit,
                                         FileProblem& problem) {
  PosixFileSystem files;
  FileContents file = readWholeFile(files, path, byteLimit);
  if (file.result.ok) return std::move(file.bytes);
  problem = fileFailure(path, file.result);
  return std::nullopt;
}

void printFileFailure(const std::string& path, const FileResult& result) {
  printFileProblem(fileFailure(path, result));
}

// The problem is taken by reference and looked at only inside the body. A caller can therefore
// pass the call that fills it as the first argument and the same object as the second.
template <class T>
std::optional<T> printingProblem(std::optional<T> result, const FileProblem& problem) {
  if (!result) printFileProblem(problem);
  return result;
}

}  // namespace

void printFileProblem(const FileProblem& problem) {
  // Both branches end in printErrorLine, so a file name with control characters is escaped either
  // way.
  if (!problem.atPosition) {
    printProgramError(problem.text);
    return;
  }
  printErrorLine(problem.text);
}

std::optional<std::string> readInputFile(const std::string& path, std::size_t byteLimit,
                                         FileProblem& problem) {
  std::optional<std::string> bytes = readUpToLimit(path, byteLimit, problem);
  // A size of exactly byteLimit is accepted. The one extra byte that readUpToLimit may return
  // serves only to show that the file goes on.
  if (bytes && bytes->size() > byteLimit) {
    problem = fileProblem(path, dosErrorMessage(kErrorSourceTooLong));
    problem.tooLong = true;
    return std::nullopt;
  }
  return bytes;
}

bool isImageFileName(std::string_view path) {
  // Keeps size() - 4 from wrapping round for a short name. Comparing in upper case lets "prog.zkb"
  // and "prog.Zkb" both match.
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  upperCaseCp866(extension);
  return extension == ".ZKB";
}

namespace {

// The source text of a file's bytes as the assembler reads it, or nothing after
// recording why not; the bytes past the limit, if any, only tell that it is too long.
std::optional<std::string> sourceOfBytes(const std::string& path, std::string_view bytes,
                                         SourceEncoding encoding, FileProblem& problem) {
  // The limit is 3 * 20000 + 3 = 60003 bytes. A longer file is still accepted when an end-of-text
  // byte lies in its first 60004 bytes, because what follows that byte is not part of the text.
  // This is tested before decoding, since the cut could split a UTF-8 character and give a
  // decoding error where the length is the real cause.
  bool cutShort = bytes.size() > kSourceFileByteLimit &&
                  bytes.substr(0, kSourceFileByteLimit + 1).find(kEndOfText) == std::string::npos;
  if (cutShort) {
    problem = fileProblem(path, dosErrorMessage(kErrorSourceTooLong));
    return std::nullopt;
  }
  // Bytes that come through programOfBytes can have any length, so the cut is made here too and
  // not left to the reading of the file.
  DecodedSource decoded = decodeSource(bytes.substr(0, kSourceFileByteLimit + 1), encoding);
  if (decoded.error != SourceDecodingError::none) {
    problem = positionProblem(path, decoded.errorAt, sourceDecodingMessage(decoded.error));
    return std::nullopt;
  }
  // The true limit applies to the decoded text: 20000 characters of three bytes each take 60000
  // bytes in UTF-8 and still fit. The end byte is added after this test, so the result can be
  // 20001 bytes long.
  if (decoded.text.size() > kSourceByteLimit) {
    problem = fileProblem(path, dosErrorMessage(kErrorSourceTooLong));
    return std::nullopt;
  }
  return decoded.text + kEndOfText;
}

std::optional<MemoryCells> imageOfBytes(const std::string& path, std::string_view bytes,
                                        FileProblem& problem) {
  std::optional<MemoryCells> memory = memoryFromImageBytes(std::string(bytes));
  // An image file that is too long also ends here: it was read to one byte past kCodeImageBytes,
  // which is enough to make its length wrong.
  if (!memory) problem = fileProblem(path, dosErrorMessage(kErrorWrongImageLength));
  return memory;
}

}  // namespace

std::optional<std::string> readSourceFile(const std::string& path, SourceEncoding encoding,
                                          FileProblem& problem) {
  // readInputFile would not do here, as it refuses every file over the limit, even one whose text
  // ends early enough.
  std::optional<std::string> bytes = readUpToLimit(path, kSourceFileByteLimit, problem);
  if (!bytes) return std::nullopt;
  return sourceOfBytes(path, *bytes, encoding, problem);
}

std::optional<std::string> loadSourceFile(const std::string& path, SourceEncoding encoding) {
  FileProblem problem;
  return printingProblem(readSourceFile(path, encoding, problem), problem);
}

std::optional<TranslatedSource> readAndTranslateSource(const std::string& path,
                                                       SourceEncoding encoding) {
  std::optional<std::string> text = loadSourceFile(path, encoding);
  if (!text) return std::nullopt;
  return translatedText(std::move(*text));
}

TranslatedSource translatedText(std::string text) {
  // The text is moved into its final place before it is assembled, and the two stay together:
  // translationProblem and the listing look up the assembler's offsets in this text.
  TranslatedSource translated{std::move(text), {}};
  translated.assembly = assembleSource(translated.text);
  return translated;
}

FileProblem translationProblem(const std::string& path, const TranslatedSource& translated) {
  // The line and column are counted in the decoded text, not in the bytes of the file. Call this
  // only for a failed translation, which has an error to describe.
  return positionProblem(path, sourcePosition(translated.text, translated.assembly.errorPosition),
                         assemblerErrorMessage(translated.assembly.error));
}

void printTranslationError(const std::string& path, const TranslatedSource& translated) {
  printFileProblem(translationProblem(path, translated));
}

std::optional<TranslatedSource> translateSourceFile(const std::string& path,
                                                    SourceEncoding encoding) {
  std::optional<TranslatedSource> translated = readAndTranslateSource(path, encoding);
  // Unlike readAndTranslateSource, a failed translation does not reach the caller, who may use the
  // memory without asking whether it succeeded.
  if (translated && !translated->assembly.succeeded()) {
    printTranslationError(path, *translated);
    return std::nullopt;
  }
  return translated;
}

std::optional<MemoryCells> readImageFile(const std::string& path, FileProblem& problem) {
  std::optional<std::string> bytes = readUpToLimit(path, kCodeImageBytes, problem);
  if (!bytes) return std::nullopt;
  return imageOfBytes(path, *bytes, problem);
}

std::optional<MemoryCells> loadImageFile(const std::string& path) {
  FileProblem problem;
  return printingProblem(readImageFile(path, problem), problem);
}

std::optional<ProgramFile> readProgramFile(const std::string& path, FileProblem& problem) {
  // The name decides the limit here and the kind of contents in programOfBytes. Both ask
  // isImageFileName about the same name, so they cannot disagree.
  std::size_t limit = isImageFileName(path) ? kCodeImageBytes : kSourceFileByteLimit;
  std::optional<std::string> bytes = readUpToLimit(path, limit, problem);
  if (!bytes) return std::nullopt;
  return programOfBytes(path, *bytes, problem);
}

std::optional<ProgramFile> programOfBytes(const std::string& name, std::string_view bytes,
                                          FileProblem& problem) {
  if (isImageFileName(name)) {
    std::optional<MemoryCells> memory = imageOfBytes(name, bytes, problem);
    if (!memory) return std::nullopt;
    return ProgramFile{*memory, {}};
  }
  // No option forces an encoding on this path, so the contents decide.
  std::optional<std::string> text = sourceOfBytes(name, bytes, SourceEncoding::detected, problem);
  if (!text) return std::nullopt;
  TranslatedSource translated = translatedText(std::move(*text));
  if (translated.assembly.succeeded())
    return ProgramFile{translated.assembly.memory, std::move(translated.text)};
  // The text was moved away only in the successful branch, so it is still whole here for finding
  // the line and column.
  problem = translationProblem(name, translated);
  return std::nullopt;
}

bool writeOutputFile(const std::string& path, std::string_view bytes, const std::string& input) {
  PosixFileSystem files;
  // Tested first, so "-" is never taken for a file name; a file really called "-" can be given as
  // "./-".
  if (path == kStandardOutputName) {
    FileResult written = writeToStandardOutput(files, bytes);
    if (!written.ok) printFileFailure(path, written);
    return written.ok;
  }
  // Equal spellings settle the matter at once; otherwise isSameFile is asked, since two different
  // paths can lead to one file.
  if (path == input || isSameFile(files, path, input)) {
    printProgramError(path + ": это входной файл, он не будет перезаписан");
    return false;
  }
  // Installed only once a file is really going to be written, and before the writing starts;
  // standard output and a refused path have returned by now.
  installEmergencyCleanupHandlers();
  FileResult written = writeWholeFile(files, path, bytes, WriteTarget::anyOutput);
  if (!written.ok) printFileFailure(path, written);
  return written.ok;
}

}  // namespace tivelka
