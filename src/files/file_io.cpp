/*
 * Reads and replaces whole files with POSIX calls and reports errno as DOS error codes.
 * writeWholeFile fills a temporary file beside the target, flushes and closes it, and renames it
 * over the target as the last step, so an earlier failure leaves the old file alone. The helpers
 * leave errno for failureFromErrno, which has to run before another call can change it.
 */
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tivelka {
namespace {

FileResult failureFromErrno() { return FileResult::failure(dosErrorFromErrno(errno)); }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether that worked (a deferred write error shows here).
  bool close() {
    int fd = fd_;
    // Cleared before closing, so that the destructor does not close the same number again, even
    // when this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      // A return of 0 sets no errno, so one is supplied for the caller to translate.
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A link is replaced at its target, so that the link survives.
std::string resolvedTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// The mode a new file gets from the process's file mode mask, or that of the file
// being replaced.
mode_t modeFor(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666 &
  // ~022 = 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileContents readWholeFile(const std::string& path, std::size_t byteLimit) {
  FileContents contents;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    contents.result = failureFromErrno();
    return contents;
  }
  char buffer[65536];
  while (contents.bytes.size() <= byteLimit) {
    // Asks for at most one byte past the limit: with a limit of 10 the loop ends at 11 bytes,
    // which shows the caller that the file is too long.
    std::size_t wanted = std::min(sizeof buffer, byteLimit + 1 - contents.bytes.size());
    ssize_t got = ::read(file.get(), buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      contents.result = failureFromErrno();
      contents.bytes.clear();
      return contents;
    }
    if (got == 0) break;
    contents.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

FileResult writeWholeFile(const std::string& path, std::string_view bytes) {
  std::string target = resolvedTarget(path);
  std::string temporary = target + ".XXXXXX";
  // mkostemp writes the chosen name over the X's, so `temporary` names the real file from here on.
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return failureFromErrno();
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  bool written = ::fchmod(file.get(), modeFor(target)) == 0 && writeAll(file.get(), bytes) &&
                 ::fsync(file.get()) == 0;
  if (written) written = file.close();
  if (written) written = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (written) return FileResult::success();
  // Taken before the unlink, which may overwrite errno.
  FileResult failure = failureFromErrno();
  ::unlink(temporary.c_str());
  return failure;
}

bool isSameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  // Inode numbers repeat across devices, so both must match.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tivelka
