/*
 * Packs a program with its name into one string of bytes and unpacks it again, and plans under
 * which name an upload is stored. Both ways in, link and upload, test the contents with
 * programFit. Names are settled in two steps: sharedProgramName makes the offered name a valid one
 * or falls back to NONAME, then freeDosName adds a number if that name is taken. Nothing here
 * writes a file; callers get a result or a line of text to show.
 */
#include "shell/shared_program.h"

#include <algorithm>

#include "base/cp866.h"
#include "base/escaped_text.h"
#include "files/dos/dos_names.h"
#include "files/formats/memory_image.h"
#include "files/formats/own_file_names.h"
#include "files/formats/source_format.h"

namespace tivelka {
namespace {

constexpr char kSourceKind = 'S';
constexpr char kImageKind = 'B';
// The kind byte and the name-length byte; the name starts right after them.
constexpr std::size_t kHeaderBytes = 2;
constexpr std::string_view kUnnamed = "NONAME";
constexpr int kLastNumber = 9999;
constexpr std::string_view kDamaged = "Ссылка повреждена: программа из неё не открыта.";
constexpr std::string_view kTextTooLong =
    "Текст в ссылке длиннее 20000 байт: программа из неё не открыта.";
constexpr std::string_view kImageNotWhole =
    "Образ памяти в ссылке не из 512 байт: программа из неё не открыта.";

constexpr std::string_view kNameNotShort = "не в форме ИМЯ.РАС (до 8 и до 3 символов)";

std::string_view extensionOf(StartFileKind kind) {
  return kind == StartFileKind::memoryImage ? ".ZKB" : ".ZKS";
}

// The kind of a file by the extension of its name, in any case.
std::optional<StartFileKind> kindOfName(std::string_view name) {
  // The extension is compared in upper case, so "prog.zkb" is an image. The size test comes first
  // because the start of the tail would wrap around for a name shorter than four bytes.
  for (StartFileKind kind : {StartFileKind::sourceText, StartFileKind::memoryImage}) {
    const std::string_view extension = extensionOf(kind);
    if (name.size() >= extension.size() &&
        upperCaseName(name.substr(name.size() - extension.size())) == extension)
      return kind;
  }
  return std::nullopt;
}

// A plan without a name is a refusal. The offered name is escaped before it goes into the line, as
// it is outside input.
UploadPlan refusedUpload(std::string_view offeredName, std::string_view why) {
  return {std::nullopt, "Файл «" + escapedText(offeredName) + "» не загружен: " +
                            std::string(why) + "."};
}

}  // namespace

// The name is cut to 255 bytes because its length must fit in one byte. With the 8-byte name
// PROG.ZKS the file's bytes start at offset 10. They need no length of their own, since they run
// to the end.
std::string packSharedProgram(const SharedProgram& program) {
  std::string packed;
  packed += program.kind == StartFileKind::memoryImage ? kImageKind : kSourceKind;
  const std::string name = program.name.substr(0, 255);
  packed += static_cast<char>(name.size());
  packed += name;
  packed += program.bytes;
  return packed;
}

ProgramFit programFit(StartFileKind kind, std::string_view bytes, std::size_t textCapacity) {
  if (kind == StartFileKind::memoryImage)
    return bytes.size() == kCodeImageBytes ? ProgramFit::opens : ProgramFit::imageNotWhole;
  return sourceTextAsOpened(bytes, textCapacity) ? ProgramFit::opens : ProgramFit::textTooLong;
}

// Lengths are checked before the bytes they cover are read. The name comes back as it was packed,
// unchecked: it must pass through sharedProgramName before it names a file.
UnpackedProgram unpackSharedProgram(std::string_view packed, std::size_t textCapacity) {
  UnpackedProgram result;
  if (packed.size() < kHeaderBytes || (packed[0] != kSourceKind && packed[0] != kImageKind)) {
    result.error = kDamaged;
    return result;
  }
  // Through unsigned char, since a plain char may be signed: a length of 200 would become negative
  // and then a huge size.
  const std::size_t nameLength = static_cast<unsigned char>(packed[1]);
  // For a name length of 3 at least 5 bytes are needed. Exactly 5 is a program with no contents,
  // which is left for programFit to judge.
  if (packed.size() < kHeaderBytes + nameLength) {
    result.error = kDamaged;
    return result;
  }
  SharedProgram program;
  program.kind = packed[0] == kImageKind ? StartFileKind::memoryImage : StartFileKind::sourceText;
  program.name = std::string(packed.substr(kHeaderBytes, nameLength));
  program.bytes = std::string(packed.substr(kHeaderBytes + nameLength));
  switch (programFit(program.kind, program.bytes, textCapacity)) {
    case ProgramFit::imageNotWhole: result.error = kImageNotWhole; break;
    case ProgramFit::textTooLong: result.error = kTextTooLong; break;
    case ProgramFit::opens: result.program = std::move(program); break;
  }
  return result;
}

// The extension must match the kind, not just be a known one: PROG.ZKB offered for a source text
// becomes NONAME.ZKS. A bare extension is refused too, as the name must be longer than it; that
// same test keeps the position given to compare in range.
std::string sharedProgramName(std::string_view offered, StartFileKind kind) {
  const std::string_view extension = extensionOf(kind);
  const std::string name = upperCaseName(offered);
  const bool fits = !hasForbiddenPathByte(name) && isValidDosName(name) &&
                    name.size() > extension.size() &&
                    name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
  if (fits && !isOwnFileName(name)) return name;
  return std::string(kUnnamed) + std::string(extension);
}

// The name must already be a valid one, as sharedProgramName gives it. It is free only at the time
// of the given listing, so the caller should store the file before the listing changes.
std::optional<std::string> freeDosName(std::string_view name,
                                       const std::vector<std::string>& hostNames) {
  if (!lookUpHostName(hostNames, name)) return std::string(name);
  const std::size_t dot = name.find('.');
  // Without a dot the position is npos, and the whole name is the base.
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  for (int number = 1; number <= kLastNumber; ++number) {
    const std::string digits = std::to_string(number);
    // The number replaces the end of the base only as far as it must. PROGRAMS.ZKS gives
    // PROGRAM1.ZKS, then from ten on PROGRA10.ZKS, while AB.ZKS gives AB1.ZKS. At most four digits
    // are taken off the length limit, so the subtraction cannot wrap.
    const std::size_t kept = std::min(base.size(), kDosBaseLength - digits.size());
    std::string candidate = std::string(base.substr(0, kept)) + digits + std::string(extension);
    if (!lookUpHostName(hostNames, candidate)) return candidate;
  }
  return std::nullopt;
}

// The kind comes first, because the test of the contents and the fallback name both depend on it.
UploadPlan planUpload(std::string_view offeredName, std::string_view bytes,
                      const std::vector<std::string>& hostNames, std::size_t textCapacity) {
  const std::optional<StartFileKind> kind = kindOfName(offeredName);
  if (!kind) return refusedUpload(offeredName, "на C: загружаются только файлы .ZKS и .ZKB");
  switch (programFit(*kind, bytes, textCapacity)) {
    case ProgramFit::textTooLong:
      return refusedUpload(offeredName, "текст в нём длиннее " + std::to_string(textCapacity) +
                                            " байт, редактор его не откроет");
    case ProgramFit::imageNotWhole:
      return refusedUpload(offeredName, "образ памяти должен быть ровно 512 байт");
    case ProgramFit::opens: break;
  }
  // A host name with no DOS form leaves this empty, and sharedProgramName then answers NONAME with
  // the kind's extension.
  const std::optional<std::string> listed = dosNameOfHostName(offeredName);
  const std::string wanted = sharedProgramName(listed.value_or(std::string()), *kind);
  const std::optional<std::string> name = freeDosName(wanted, hostNames);
  if (!name) return refusedUpload(offeredName, "на C: нет для него свободного имени");
  const std::string stored = cp866ToUtf8(*name);
  std::string line;
  // An empty optional differs from every string, so a name with no DOS form takes the first
  // branch. That branch also wins when NONAME itself was taken: the line then gives the numbered
  // name, such as NONAME1.ZKS, as the stored one.
  if (listed != wanted)
    line = "Имя «" + escapedText(offeredName) + "» " + std::string(kNameNotShort) +
           ": файл записан на C: как " + stored + ".";
  else if (*name != wanted)
    line = cp866ToUtf8(wanted) + " на C: уже есть: загруженный файл записан рядом как " +
           stored + ".";
  else
    line = "Файл " + stored + " загружен на C:.";
  return {name, line};
}

}  // namespace tivelka
