#pragma once
// A file system that passes every operation to the real one except those chosen to
// fail: for each fault, the Nth of all operations or the Nth of one kind. The failing operation
// does nothing and answers the chosen error number (a failing close still releases
// the descriptor, as the real one does). Error number 0 is for writes only: the
// write takes nothing and reports no error, as a full disk may.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "files/host/file_system.h"

namespace tivelka::test {

struct Fault {
  Fault(std::size_t failAt = 0, int errorNumber = 0, std::optional<FileOperation> only = {})
      : failAt(failAt), errorNumber(errorNumber), only(only) {}
  std::size_t failAt;  // 1-based; 0 fails nothing
  int errorNumber;
  std::optional<FileOperation> only;  // count only operations of this kind
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(std::initializer_list<Fault> faults) {
    for (const Fault& fault : faults) faults_.push_back({fault, 0, false});
  }

  // Whether the fault at this index of the list has been injected.
  bool injected(std::size_t fault) const { return faults_.at(fault).injected; }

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
  int currentDirectory(std::string& path) override;

 private:
  // The error number of the fault that falls on this operation, or nothing.
  std::optional<int> failsNow(FileOperation operation);

  struct Counted {
    Fault fault;
    std::size_t seen;
    bool injected;
  };
  std::vector<Counted> faults_;
  PosixFileSystem real_;
};

}  // namespace tivelka::test
