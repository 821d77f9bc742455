/*
 * Keeps an overlong clipboard block in a file and reads it back. `keep` and `fetch` both look the
 * file up anew under the start-up directory, and pass each transfer's result through
 * `takeDeviceError` before judging it.
 */
#include "editor/clip_file.h"

#include <algorithm>

#include "files/file_io.h"
#include "files/host_directory.h"
#include "translate/source_text.h"

namespace tivelka {

std::optional<DosErrorCode> ClipFile::keep(std::string_view bytes) {
  const HostFile file = hostFileOf(files_, services_.startupHostPath, kClipFileName);
  if (file.error != 0) return file.error;
  FileResult result = writeWholeFile(files_, file.hostPath, bytes, WriteTarget::regularFileOnly);
  result = takeDeviceError(services_, result);
  if (!result.ok) return result.error;
  // Noted only after a successful write, so the removal at exit leaves alone a file this run never
  // wrote.
  writtenPath_ = file.hostPath;
  return std::nullopt;
}

std::optional<DosErrorCode> ClipFile::fetch(std::span<char> into) {
  const HostFile file = hostFileOf(files_, services_.startupHostPath, kClipFileName);
  if (file.error != 0) return file.error;
  if (!file.status) return kErrorFileNotFound;
  FileContents contents = readWholeFile(files_, file.hostPath, into.size());
  contents.result = takeDeviceError(services_, contents.result);
  if (!contents.result.ok) return contents.result.error;
  const std::string& bytes = contents.bytes;
  // All checks precede the copy, so a failed fetch leaves `into` unchanged.
  if (bytes.size() != into.size() || bytes.find(kEndOfText) != std::string::npos)
    return kErrorShortTransfer;
  std::copy(bytes.begin(), bytes.end(), into.begin());
  return std::nullopt;
}

void removeClipFileAtExit(FileSystem& files, std::string& writtenPath) {
  if (!writtenPath.empty()) files.remove(writtenPath);
  writtenPath.clear();
}

}  // namespace tivelka
