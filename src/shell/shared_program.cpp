/*
 * Packs a program into one byte string, takes such a string apart again, and finds names to store
 * programs under. Unpacking checks the header, then the stated name length, then the size of the
 * contents, and fills in either the program or the error. It does not judge the name:
 * sharedProgramName does that, and freeDosName looks for one not yet taken.
 */
#include "shell/shared_program.h"

#include <algorithm>
#include <array>

#include "files/dos/dos_names.h"
#include "files/formats/memory_image.h"
#include "files/formats/own_file_names.h"

namespace tivelka {
namespace {

// These letters are part of the packed form, so changing one would make existing links unreadable.
constexpr char kSourceKind = 'S';
constexpr char kImageKind = 'B';
constexpr std::size_t kHeaderBytes = 2;
constexpr std::string_view kUnnamed = "NONAME";
constexpr int kLastNumber = 9999;
constexpr std::string_view kDamaged = "Ссылка повреждена: программа из неё не открыта.";
// The figure in this text is fixed, while the limit itself is the caller's sourceLimit, so the two
// have to be changed together.
constexpr std::string_view kTextTooLong =
    "Текст в ссылке длиннее 20000 байт: программа из неё не открыта.";
constexpr std::string_view kImageNotWhole =
    "Образ памяти в ссылке не из 512 байт: программа из неё не открыта.";

std::string_view extensionOf(StartFileKind kind) {
  return kind == StartFileKind::memoryImage ? ".ZKB" : ".ZKS";
}

}  // namespace

std::string packSharedProgram(const SharedProgram& program) {
  std::string packed;
  packed += program.kind == StartFileKind::memoryImage ? kImageKind : kSourceKind;
  // One byte can state a length of at most 255; a longer name is cut so that the length byte
  // matches what follows.
  const std::string name = program.name.substr(0, 255);
  packed += static_cast<char>(name.size());
  packed += name;
  packed += program.bytes;
  return packed;
}

UnpackedProgram unpackSharedProgram(std::string_view packed, std::size_t sourceLimit) {
  UnpackedProgram result;
  // The size is tested first, so that both header bytes exist before they are read.
  if (packed.size() < kHeaderBytes || (packed[0] != kSourceKind && packed[0] != kImageKind)) {
    result.error = kDamaged;
    return result;
  }
  // Goes through unsigned char because char may be signed: a length of 200 would be read as -56
  // and turn into a huge size.
  const std::size_t nameLength = static_cast<unsigned char>(packed[1]);
  // With a stated length of 5 and only 3 bytes after the header, 5 < 2 + 5 and the link is
  // damaged. A size of exactly header plus name passes and means empty contents, which only a
  // source text may have.
  if (packed.size() < kHeaderBytes + nameLength) {
    result.error = kDamaged;
    return result;
  }
  SharedProgram program;
  program.kind = packed[0] == kImageKind ? StartFileKind::memoryImage : StartFileKind::sourceText;
  program.name = std::string(packed.substr(kHeaderBytes, nameLength));
  program.bytes = std::string(packed.substr(kHeaderBytes + nameLength));
  if (program.kind == StartFileKind::memoryImage && program.bytes.size() != kCodeImageBytes)
    result.error = kImageNotWhole;
  else if (program.kind == StartFileKind::sourceText && program.bytes.size() > sourceLimit)
    result.error = kTextTooLong;
  else
    result.program = std::move(program);
  return result;
}

std::string sharedProgramName(std::string_view offered, StartFileKind kind) {
  const std::string_view extension = extensionOf(kind);
  const std::string name = upperCaseName(offered);
  // The size test keeps the subtraction below from wrapping and demands something before the
  // extension. The extension must suit the kind: "prog.zks" offered for a memory image becomes
  // NONAME.ZKB.
  const bool fits = !hasForbiddenPathByte(name) && isValidDosName(name) &&
                    name.size() > extension.size() &&
                    name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
  if (fits && !isOwnFileName(name)) return name;
  return std::string(kUnnamed) + std::string(extension);
}

std::optional<std::string> freeDosName(std::string_view name,
                                       const std::vector<std::string>& hostNames) {
  if (!lookUpHostName(hostNames, name)) return std::string(name);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  // Without a dot the whole name is the base and the extension is empty.
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  for (int number = 1; number <= kLastNumber; ++number) {
    const std::string digits = std::to_string(number);
    // The base gives up only the letters the number needs: PROGRAMS.ZKB becomes PROGRAM1.ZKB, and
    // at 10 PROGRA10.ZKB, while AB.ZKB simply becomes AB1.ZKB. With at most four digits the
    // subtraction cannot wrap.
    const std::size_t kept = std::min(base.size(), kDosBaseLength - digits.size());
    std::string candidate = std::string(base.substr(0, kept)) + digits + std::string(extension);
    if (!lookUpHostName(hostNames, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tivelka
