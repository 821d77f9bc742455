#pragma once
// Whole-file reads and writes for the batch commands and the file commands.
//
// A write never damages the regular file it replaces: the bytes go to a new file in
// the same directory, which takes the old one's name only once it is complete and on
// the disk. Reads take regular files only and never wait on a FIFO or a device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/host/dos_error.h"
#include "files/host/file_system.h"

namespace tivelka {

struct FileResult {
  bool ok = true;
  DosErrorCode error = 0;   // when not ok
  int errorNumber = 0;      // the system's own, 0 when it reported none
  FileOperation operation = FileOperation::open;  // the one that failed
  bool oldFileMayBeDamaged = false;  // a write in place failed after it began

  static FileResult success() { return {}; }
};

struct FileContents {
  std::string bytes;
  FileResult result;
  FileStatus status;  // of the file read, taken before its first byte
};

enum class LinkUse : std::uint8_t {
  follow,
  // A file the program keeps under its own name: a link in its place is an access
  // error, and nothing is read, written or removed through it.
  refuse,
};

// The bytes of a regular file, at most `byteLimit` + 1 of them: a result longer than
// the limit tells the caller that the file is too long, without reading all of it. A
// directory fails with EISDIR, any other kind of file with an access error.
FileContents readWholeFile(FileSystem& files, const std::string& path, std::size_t byteLimit,
                           LinkUse links = LinkUse::follow);

enum class WriteTarget : std::uint8_t {
  // The saves of the screens: a regular file (or a link to one, or a new file),
  // always replaced whole; anything else is an access error.
  regularFileOnly,
  // An output named on the command line may also be a device, a FIFO or a pipe
  // (written straight into), a regular file in a directory that refuses new files
  // or with further hard links is written in place, and the file that standard
  // output goes to is written through standard output.
  anyOutput,
  // A file the program keeps under its own name: as regularFileOnly, but a link in its
  // place is an access error and stays as it is.
  ownFile,
};

// Replaces (or creates) the file with exactly these bytes. A link stays a link and
// its target gets the bytes; a replaced file keeps its permission bits. On failure
// of a replacement the old file, if any, is left as it was and no other file remains.
FileResult writeWholeFile(FileSystem& files, const std::string& path, std::string_view bytes,
                          WriteTarget target);

// Writes the bytes to standard output.
FileResult writeToStandardOutput(FileSystem& files, std::string_view bytes);

// Reads exactly `size` bytes from an open file: a platform error gives its code, the
// end of the file before `size` bytes a short transfer (code 0).
FileResult readExact(FileSystem& files, int descriptor, char* buffer, std::size_t size);

// Writes every byte to an open file: a platform error gives its code, a write that
// takes nothing and reports no error (a full disk may) a short transfer (code 0).
// `written`, when given, counts what went out.
FileResult writeExact(FileSystem& files, int descriptor, std::string_view bytes,
                      std::size_t* written = nullptr);

struct FileSize {
  std::uint64_t bytes = 0;
  FileResult result;
};

// The size of an open file; its position stays where it was.
FileSize fileSize(FileSystem& files, int descriptor);

// Whether both paths name one existing file (through links and different spellings).
bool isSameFile(FileSystem& files, const std::string& first, const std::string& second);

}  // namespace tivelka
