/*
 * Turns a path argument into a file ready to load at start. The path is first reduced as text to
 * its parts below the start-up directory, and each part must have a DOS name. Those names, not the
 * typed path, then go through the directory and file lookups, and what they find is read and
 * checked by kind. A refusal returns a fresh StartFile with its message, so nothing gathered up to
 * then reaches the caller.
 */
#include "files/formats/start_file.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "files/dos/dos_names.h"
#include "files/host/file_io.h"
#include "files/dos/host_directory.h"
#include "files/formats/source_format.h"
#include "files/formats/memory_image.h"
#include "base/cp866.h"

namespace tivelka {
namespace {

// The parts of a path with "." and ".." taken away as text (a ".." takes the part
// before it, and at the top of an absolute path stays there); nothing when a relative
// path climbs above its start.
std::optional<std::vector<std::string>> pathParts(std::string_view path) {
  std::vector<std::string> parts;
  const bool absolute = !path.empty() && path.front() == '/';
  std::size_t start = 0;
  // Runs up to and including the end, so an empty path or a final slash yields an empty part,
  // which is skipped. "SUB/../A.ZKS" pushes SUB, pops it and leaves A.ZKS.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string part(path.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(std::move(part));
    } else if (!parts.empty()) {
      parts.pop_back();
    } else if (!absolute) {
      return std::nullopt;
    }
  }
  return parts;
}

// The parts of the path below the start-up directory, or nothing when it leads elsewhere.
std::optional<std::vector<std::string>> partsBelowStartup(const std::string& root,
                                                          std::string_view argument) {
  std::optional<std::vector<std::string>> parts = pathParts(argument);
  // A relative path already counts from the start-up directory; an empty one gives no parts, which
  // the caller refuses.
  if (!parts || argument.empty() || argument.front() != '/') return parts;
  const std::optional<std::vector<std::string>> rootParts = pathParts(root);
  // The size test must come first, or std::equal would read past the shorter list. Whole parts are
  // compared: under /home/u, /home/u/SUB/A.ZKS leaves SUB and A.ZKS, while /home/u2/A.ZKS is
  // refused.
  if (!rootParts || rootParts->size() > parts->size() ||
      !std::equal(rootParts->begin(), rootParts->end(), parts->begin()))
    return std::nullopt;
  parts->erase(parts->begin(), parts->begin() + static_cast<std::ptrdiff_t>(rootParts->size()));
  return parts;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

StartFile refused(std::string message) {
  StartFile file;
  file.error = std::move(message);
  return file;
}

// Converted because the error texts are in code page 866 and the messages they join are UTF-8.
std::string errorText(DosErrorCode code) { return cp866ToUtf8(dosErrorLine(code)); }

}  // namespace

StartFile readStartFile(FileSystem& files, const std::string& startupHostPath,
                        std::string_view argument, std::size_t sourceLimit) {
  const std::string shown(argument);
  std::optional<std::vector<std::string>> inside = partsBelowStartup(startupHostPath, argument);
  if (!inside) return refused(shown + ": файл должен лежать в директории запуска (диск C:)");
  const std::vector<std::string>& parts = *inside;
  if (parts.empty()) return refused(shown + ": это не имя файла");
  StartFile file;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::optional<std::string> name = dosNameOfHostName(parts[i]);
    if (!name) return refused(shown + ": имя не в форме ИМЯ.РАС (до 8 и до 3 символов)");
    if (i + 1 < parts.size()) file.directory.names.push_back(*name);
    else file.dosName = *name;
  }
  if (endsWith(file.dosName, ".ZKB")) file.kind = StartFileKind::memoryImage;
  else if (!endsWith(file.dosName, ".ZKS"))
    return refused(shown + ": ожидается исходный текст .ZKS или образ памяти .ZKB");

  const HostDirectory directory = hostDirectoryOf(files, startupHostPath, file.directory);
  if (directory.error != 0) return refused(shown + ": " + errorText(directory.error));
  const HostFile host = hostFileOf(files, directory.hostPath, file.dosName);
  if (host.error != 0) return refused(shown + ": " + errorText(host.error));
  file.hostPath = host.hostPath;
  file.exists = host.status.has_value();
  if (!file.exists) {
    // A missing source text is accepted with no bytes and `exists` false; an image has to be there
    // to be loaded.
    if (file.kind == StartFileKind::memoryImage)
      return refused(shown + ": " + errorText(kErrorFileNotFound));
    file.record = {.taken = true, .identity = std::nullopt};
    return file;
  }
  const std::size_t limit = file.kind == StartFileKind::memoryImage ? kCodeImageBytes : sourceLimit;
  FileContents contents = readWholeFile(files, host.hostPath, limit);
  if (!contents.result.ok) return refused(shown + ": " + errorText(contents.result.error));
  // Uses the status that came with the read, not the earlier lookup's, so that the record belongs
  // to the bytes loaded.
  file.record = recordOf(contents.status);
  if (file.kind == StartFileKind::memoryImage) {
    if (contents.bytes.size() != kCodeImageBytes)
      return refused(shown + ": образ памяти должен быть ровно 512 байт");
    file.bytes = std::move(contents.bytes);
    return file;
  }
  // One byte of the limit is kept for the final 0x1A: with a limit of 1000 the text may have 999
  // bytes and the file 1000. The limit must be at least 1, since 0 - 1 would wrap to a huge
  // capacity.
  std::optional<std::string> text = sourceTextAsOpened(contents.bytes, sourceLimit - 1);
  if (!text) return refused(shown + ": " + errorText(kErrorSourceTooLong));
  file.bytes = std::move(*text);
  return file;
}

}  // namespace tivelka
