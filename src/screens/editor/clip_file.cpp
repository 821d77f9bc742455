/*
 * Writes a text block to a host file and later gives it back only if the file still matches what
 * was written. keep() fills a record after a successful write; fetch() and removeClipFileAtExit()
 * reread the file and compare it with that record before copying or deleting. The record is held
 * by reference, so its owner must outlive the ClipFile.
 */
#include "screens/editor/clip_file.h"

#include <algorithm>

#include "files/host/file_io.h"
#include "files/dos/host_directory.h"

namespace tivelka {
namespace {

// 64-bit FNV-1a: a block changed in place is told from the one written.
std::uint64_t hashOf(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char byte : bytes) {
    hash ^= static_cast<std::uint8_t>(byte);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The recorded file, read without following a link in its place.
FileContents readWrittenFile(FileSystem& files, const ClipFileRecord& written) {
  return readWholeFile(files, written.hostPath, written.size, LinkUse::refuse);
}

bool holdsWhatWasWritten(const ClipFileRecord& written, const FileContents& contents) {
  // The hash comes last, so bytes are hashed only once identity and length agree.
  return contents.result.ok && contents.status.device == written.device &&
         contents.status.inode == written.inode && contents.bytes.size() == written.size &&
         hashOf(contents.bytes) == written.hash;
}

}  // namespace

std::optional<DosErrorCode> ClipFile::keep(std::string_view bytes) {
  const HostFile file = hostFileOf(files_, services_.startupHostPath, kClipFileName);
  if (file.error != 0) return file.error;
  FileResult result = writeWholeFile(files_, file.hostPath, bytes, WriteTarget::ownFile);
  result = takeDeviceError(services_, result);
  if (!result.ok) return result.error;
  FileStatus status;
  if (files_.status(file.hostPath, false, status) != 0) status = FileStatus{};
  // A failed write has returned before this point, so the old record goes on describing the
  // earlier block.
  written_ = {.hostPath = file.hostPath,
              .device = status.device,
              .inode = status.inode,
              .size = bytes.size(),
              .hash = hashOf(bytes)};
  return std::nullopt;
}

std::optional<DosErrorCode> ClipFile::fetch(std::span<char> into) {
  // The caller must ask for exactly the length kept: 300 bytes wanted of a 200-byte block fail
  // before any read. The copy below relies on this to fit.
  if (written_.hostPath.empty() || written_.size != into.size()) return kErrorShortTransfer;
  FileContents contents = readWrittenFile(files_, written_);
  contents.result = takeDeviceError(services_, contents.result);
  if (!contents.result.ok) return contents.result.error;
  if (!holdsWhatWasWritten(written_, contents)) return kErrorShortTransfer;
  std::copy(contents.bytes.begin(), contents.bytes.end(), into.begin());
  return std::nullopt;
}

void removeClipFileAtExit(FileSystem& files, ClipFileRecord& written) {
  // The record is cleared even when the file stays, so a second call does nothing.
  if (!written.hostPath.empty() && holdsWhatWasWritten(written, readWrittenFile(files, written)))
    files.remove(written.hostPath);
  written = ClipFileRecord{};
}

}  // namespace tivelka
