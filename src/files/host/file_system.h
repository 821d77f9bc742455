#pragma once
// The one way the program reaches the file system. Every operation answers 0 or the
// error number of its failure, so that a test can put a twin in its place that
// fails any chosen operation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tivelka {

enum class FileOperation : std::uint8_t {
  open,
  create,
  read,
  write,
  sync,
  truncate,
  setPermissions,
  close,
  status,
  readLink,
  rename,
  remove,
  list,
  currentDirectory,
};

enum class FileKind : std::uint8_t {
  regular,
  directory,
  symbolicLink,
  characterDevice,
  blockDevice,
  fifo,
  socket,
  other,
};

struct FileStatus {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  unsigned permissions = 0;  // the 07777 bits
  std::uint64_t linkCount = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;  // since 1970, UTC
  std::int64_t modifiedNanoseconds = 0;  // within that second, where the system keeps them
};

enum class OpenAccess : std::uint8_t { read, write };

// What a directory says of an entry's kind without being asked about the entry (a
// link is not followed); `unknown` where it does not say.
enum class ListedKind : std::uint8_t { unknown, directory, regular, link, other };

struct ListedEntry {
  std::string name;
  ListedKind kind = ListedKind::unknown;
};

inline constexpr int kStandardOutput = 1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file, following links; never creates, truncates or blocks (a
  // FIFO without a reader is ENXIO), while reads and writes on the descriptor then
  // wait as usual.
  virtual int open(const std::string& path, OpenAccess access, int& descriptor) = 0;
  // Opens an existing file for reading as `open` does, but never through a link: a
  // link in the name's place is ELOOP. For the files the program keeps under its own
  // names, which a link must not lead elsewhere.
  virtual int openOwnFile(const std::string& path, int& descriptor) = 0;
  // Creates a new file for writing; EEXIST when the name is taken, even by a link.
  // `permissions` is narrowed by the process's file mode mask.
  virtual int create(const std::string& path, unsigned permissions, int& descriptor) = 0;
  // `done` is 0 at the end of the file.
  virtual int read(int descriptor, char* buffer, std::size_t size, std::size_t& done) = 0;
  virtual int write(int descriptor, const char* bytes, std::size_t size, std::size_t& done) = 0;
  virtual int sync(int descriptor) = 0;
  virtual int truncate(int descriptor, std::uint64_t size) = 0;
  virtual int setPermissions(int descriptor, unsigned permissions) = 0;
  // The descriptor is released even when the close reports an error.
  virtual int close(int descriptor) = 0;
  virtual int status(int descriptor, FileStatus& status) = 0;
  virtual int status(const std::string& path, bool followLinks, FileStatus& status) = 0;
  virtual int readLink(const std::string& path, std::string& target) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // The names in a directory, without "." and "..", in no particular order.
  virtual int list(const std::string& path, std::vector<std::string>& names) = 0;
  // The same names with the kinds the directory tells; by default every kind unknown.
  virtual int listEntries(const std::string& path, std::vector<ListedEntry>& entries);
  // The absolute path of the process's working directory.
  virtual int currentDirectory(std::string& path) = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, OpenAccess access, int& descriptor) override;
  int openOwnFile(const std::string& path, int& descriptor) override;
  int create(const std::string& path, unsigned permissions, int& descriptor) override;
  int read(int descriptor, char* buffer, std::size_t size, std::size_t& done) override;
  int write(int descriptor, const char* bytes, std::size_t size, std::size_t& done) override;
  int sync(int descriptor) override;
  int truncate(int descriptor, std::uint64_t size) override;
  int setPermissions(int descriptor, unsigned permissions) override;
  int close(int descriptor) override;
  int status(int descriptor, FileStatus& status) override;
  int status(const std::string& path, bool followLinks, FileStatus& status) override;
  int readLink(const std::string& path, std::string& target) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int list(const std::string& path, std::vector<std::string>& names) override;
  int listEntries(const std::string& path, std::vector<ListedEntry>& entries) override;
  int currentDirectory(std::string& path) override;
};

}  // namespace tivelka
