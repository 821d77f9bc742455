#pragma once
// A file system that passes every operation on to another one and, after each change
// that a later visit must find (a file written and closed, a rename, a removal),
// makes the change lasting: in the browser the files live in memory and are copied
// to the browser's storage only when told.

#include <functional>
#include <set>

#include "files/host/file_system.h"

namespace tivelka {

class SyncingFileSystem final : public FileSystem {
 public:
  // `keepChanges` answers 0 or the error number of its failure; a failure is the
  // answer of the operation that made the change, which did succeed in memory.
  SyncingFileSystem(FileSystem& inner, std::function<int()> keepChanges)
      : inner_(inner), keepChanges_(std::move(keepChanges)) {}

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

 private:
  // The answer of a changing operation, once the change is kept.
  int kept(int error);

  FileSystem& inner_;
  std::function<int()> keepChanges_;
  std::set<int> writable_;  // descriptors opened for writing
};

}  // namespace tivelka
