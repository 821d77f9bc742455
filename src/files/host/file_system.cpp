/*
 * Turns each file operation into a POSIX call and answers 0 or an errno value. Results go out
 * through reference parameters, which the descriptor, transfer and status calls set only on
 * success. Opens, reads and writes repeat a call that a signal interrupted, so callers do not see
 * EINTR from them. Opening shares one helper that keeps the open itself from waiting, and both
 * directory listings share one loop that differs only in what it stores for an entry.
 */
#include "files/host/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tivelka {
namespace {

// Falls back to EIO because a failure answered as 0 would read as success. It must run before any
// other call that could change errno.
int lastError() { return errno != 0 ? errno : EIO; }

int answer(int systemCallResult) { return systemCallResult == 0 ? 0 : lastError(); }

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symbolicLink;
  if (S_ISCHR(mode)) return FileKind::characterDevice;
  if (S_ISBLK(mode)) return FileKind::blockDevice;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

FileStatus statusFrom(const struct stat& info) {
  FileStatus status;
  status.kind = kindOf(info.st_mode);
  status.size = static_cast<std::uint64_t>(info.st_size);
  // Masks off the file type bits: a mode of 0100644 leaves 0644.
  status.permissions = info.st_mode & 07777;
  status.linkCount = info.st_nlink;
  status.device = info.st_dev;
  status.inode = info.st_ino;
  status.modifiedSeconds = info.st_mtime;
#if defined(__APPLE__)
  status.modifiedNanoseconds = info.st_mtimespec.tv_nsec;
#else
  status.modifiedNanoseconds = info.st_mtim.tv_nsec;
#endif
  return status;
}

}  // namespace

namespace {

int openWithFlags(const std::string& path, int flags, int& descriptor) {
  // O_NONBLOCK lets the open of a FIFO return at once, O_CLOEXEC keeps the descriptor out of
  // programs started later, and O_NOCTTY keeps a terminal from becoming the controlling one.
  flags |= O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd;
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastError();
  // Only the opening must not wait: a pipe's reader may be slower than this writer.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    // Saved before the close, which may overwrite errno.
    int error = lastError();
    ::close(fd);
    return error;
  }
  descriptor = fd;
  return 0;
}

}  // namespace

int PosixFileSystem::open(const std::string& path, OpenAccess access, int& descriptor) {
  return openWithFlags(path, access == OpenAccess::read ? O_RDONLY : O_WRONLY, descriptor);
}

int PosixFileSystem::openOwnFile(const std::string& path, int& descriptor) {
  // O_NOFOLLOW guards only the last part of the path; links among its directories are still
  // followed.
  return openWithFlags(path, O_RDONLY | O_NOFOLLOW, descriptor);
}

int PosixFileSystem::create(const std::string& path, unsigned permissions, int& descriptor) {
  int fd;
  // O_EXCL makes the check for an existing name and the creation one step, so two processes cannot
  // both create the same file.
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, permissions);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastError();
  descriptor = fd;
  return 0;
}

// Makes one transfer, which may be shorter than `size`; a caller that needs every byte has to
// loop.
int PosixFileSystem::read(int descriptor, char* buffer, std::size_t size, std::size_t& done) {
  ssize_t got;
  do got = ::read(descriptor, buffer, size);
  while (got < 0 && errno == EINTR);
  if (got < 0) return lastError();
  done = static_cast<std::size_t>(got);
  return 0;
}

int PosixFileSystem::write(int descriptor, const char* bytes, std::size_t size, std::size_t& done) {
  ssize_t written;
  // Repeating the whole write duplicates nothing, since EINTR is reported only when no byte was
  // taken.
  do written = ::write(descriptor, bytes, size);
  while (written < 0 && errno == EINTR);
  if (written < 0) return lastError();
  done = static_cast<std::size_t>(written);
  return 0;
}

int PosixFileSystem::sync(int descriptor) { return answer(::fsync(descriptor)); }

int PosixFileSystem::truncate(int descriptor, std::uint64_t size) {
  return answer(::ftruncate(descriptor, static_cast<off_t>(size)));
}

int PosixFileSystem::setPermissions(int descriptor, unsigned permissions) {
  return answer(::fchmod(descriptor, permissions));
}

int PosixFileSystem::close(int descriptor) {
  // Linux releases the descriptor whatever close answers, so it is never retried.
  return answer(::close(descriptor));
}

int PosixFileSystem::status(int descriptor, FileStatus& status) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) return lastError();
  status = statusFrom(info);
  return 0;
}

int PosixFileSystem::status(const std::string& path, bool followLinks, FileStatus& status) {
  struct stat info;
  // Only lstat describes a link itself, so `symbolicLink` can come out only when links are not
  // followed.
  int result = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) return lastError();
  status = statusFrom(info);
  return 0;
}

int PosixFileSystem::readLink(const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return lastError();
    // readlink cuts a long target without an error and adds no terminator, so a full buffer may
    // hold only part of it. A target of 256 bytes fills the first buffer and is read again with
    // 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      target = std::move(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return answer(::rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::remove(const std::string& path) { return answer(::unlink(path.c_str())); }

// Built on `list`, so an implementation that cannot tell kinds need not override it. When `list`
// fails, `entries` stays as it was.
int FileSystem::listEntries(const std::string& path, std::vector<ListedEntry>& entries) {
  std::vector<std::string> names;
  if (const int error = list(path, names)) return error;
  entries.clear();
  entries.reserve(names.size());
  for (std::string& name : names) entries.push_back({std::move(name), ListedKind::unknown});
  return 0;
}

namespace {

ListedKind listedKindOf(unsigned char type) {
  switch (type) {
    case DT_UNKNOWN: return ListedKind::unknown;
    case DT_DIR: return ListedKind::directory;
    case DT_REG: return ListedKind::regular;
    case DT_LNK: return ListedKind::link;
    default: return ListedKind::other;
  }
}

// Every entry but "." and "..", through `take(entry)`.
template <class Take>
int readDirectory(const std::string& path, Take take) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return lastError();
  // readdir returns null both at the end and on failure; only errno tells the two apart, so it has
  // to start at 0.
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") take(*entry);
  }
  // Taken before closedir, which may change errno. Entries passed to `take` before a failure are
  // not taken back.
  int error = errno;
  ::closedir(directory);
  return error;
}

}  // namespace

int PosixFileSystem::list(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  return readDirectory(path, [&](const dirent& entry) { names.emplace_back(entry.d_name); });
}

// Takes the kind from the directory entry itself, which saves a status call for each name.
int PosixFileSystem::listEntries(const std::string& path, std::vector<ListedEntry>& entries) {
  entries.clear();
  return readDirectory(path, [&](const dirent& entry) {
    entries.push_back({entry.d_name, listedKindOf(entry.d_type)});
  });
}

int PosixFileSystem::currentDirectory(std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // Cuts the zero padding after the path, which would otherwise count as part of the string.
      buffer.resize(std::char_traits<char>::length(buffer.data()));
      path = std::move(buffer);
      return 0;
    }
    // ERANGE means only that the buffer is too small, so it doubles from 256 to 512 and on; any
    // other error ends the loop.
    if (errno != ERANGE) return lastError();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tivelka
