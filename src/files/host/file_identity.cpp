/*
 * Takes a file's identity from its status and later compares a fresh one with it to detect a
 * change.
 */
#include "files/host/file_identity.h"

#include <cerrno>

namespace tivelka {

FileIdentity identityOf(const FileStatus& status) {
  return {.device = status.device,
          .inode = status.inode,
          .size = status.size,
          .modifiedSeconds = status.modifiedSeconds,
          .modifiedNanoseconds = status.modifiedNanoseconds};
}

FileRecord recordOf(const FileStatus& status) {
  return {.taken = true, .identity = identityOf(status)};
}

FileRecord recordFile(FileSystem& files, const std::string& path) {
  FileStatus status;
  const int error = files.status(path, true, status);
  // Absence is a known state and is recorded as such; any other error leaves the record untaken,
  // which turns the later check off.
  if (error == ENOENT) return {.taken = true, .identity = std::nullopt};
  if (error != 0) return {};
  return recordOf(status);
}

bool changedSince(FileSystem& files, const std::string& path, const FileRecord& record) {
  if (!record.taken) return false;
  FileStatus status;
  if (files.status(path, true, status) != 0) return false;
  // Without a recorded identity, the file's mere presence is the change.
  return !record.identity || identityOf(status) != *record.identity;
}

}  // namespace tivelka
