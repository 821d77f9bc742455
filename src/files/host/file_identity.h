#pragma once
// What a file was when the program last read or wrote it whole, so that a save can
// tell whether someone else (another copy of the program, say) has written it since.
// A replacing save gives the file a new inode, so the record is taken again after
// every save.

#include <cstdint>
#include <optional>
#include <string>

#include "files/host/file_system.h"

namespace tivelka {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identityOf(const FileStatus& status);

struct FileRecord {
  bool taken = false;  // nothing is known of the file, so nothing is checked
  std::optional<FileIdentity> identity;  // when taken: nothing when it was not there
};

// The file at `path` as it is now; untaken when it cannot be looked at.
FileRecord recordFile(FileSystem& files, const std::string& path);
FileRecord recordOf(const FileStatus& status);

// Whether the file at `path` is no longer the one recorded: another file, or other
// bytes, or a file where there was none. A file gone since is not changed (writing
// it again loses nothing), nor is one that cannot be looked at (the write will say
// what is wrong), nor one never recorded.
bool changedSince(FileSystem& files, const std::string& path, const FileRecord& record);

}  // namespace tivelka
