#include "files/host/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/emergency_cleanup.h"

namespace tivelka {
namespace {

constexpr int kLinkHopLimit = 40;  // as the kernel's own
constexpr int kTemporaryNameAttempts = 64;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr unsigned kNewFilePermissions = 0666;  // narrowed by the file mode mask
constexpr unsigned kPrivatePermissions = 0600;

FileResult failure(FileSystem& files, FileOperation operation, int errorNumber,
                   const std::string& path, Transfer transfer) {
  FileResult result;
  result.ok = false;
  result.operation = operation;
  result.errorNumber = errorNumber;
  result.error = dosErrorForPath(files, errorNumber, path, transfer);
  return result;
}

FileResult refusal(FileOperation operation, int errorNumber, DosErrorCode code) {
  FileResult result;
  result.ok = false;
  result.operation = operation;
  result.errorNumber = errorNumber;
  result.error = code;
  return result;
}

// Only regular files are read and written whole; a directory says what it is.
FileResult kindRefusal(FileKind kind, FileOperation operation) {
  return refusal(operation, kind == FileKind::directory ? EISDIR : 0, kErrorAccessDenied);
}

// Closes the descriptor at the end of its scope unless it was closed before.
class OpenFile {
 public:
  explicit OpenFile(FileSystem& files) : files_(files) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (descriptor_ >= 0) files_.close(descriptor_);
  }
  int& descriptor() { return descriptor_; }
  // Closes now and answers how that went: a deferred write error shows here.
  int close() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    return files_.close(descriptor);
  }

 private:
  FileSystem& files_;
  int descriptor_ = -1;
};

// A temporary file that is removed at the end of its scope unless it was kept, and
// meanwhile by a signal that ends the program.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
    setEmergencyCleanupPath(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) files_.remove(path_);
    clearEmergencyCleanupPath();
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::string path_;
  bool kept_ = false;
};

// The path up to and with its last slash; empty without one.
std::string directoryPrefix(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a chain of links ends in (the path itself when it is no link). That name
// need not exist yet: a dangling link is followed to the file it names.
int followLinks(FileSystem& files, const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < kLinkHopLimit; ++hop) {
    FileStatus status;
    int error = files.status(target, false, status);
    if (error == ENOENT) return 0;
    if (error != 0) return error;
    if (status.kind != FileKind::symbolicLink) return 0;
    std::string next;
    if ((error = files.readLink(target, next)) != 0) return error;
    if (next.empty()) return ENOENT;
    target = next.front() == '/' ? next : directoryPrefix(target) + next;
  }
  return ELOOP;
}

// A short name, so that it fits wherever the target's name fits: ".tv" and the
// process number and attempt in base 36.
std::string temporaryName(int attempt) {
  unsigned long value = static_cast<unsigned long>(::getpid()) * kTemporaryNameAttempts +
                        static_cast<unsigned long>(attempt);
  std::string digits;
  do {
    digits += "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    value /= 36;
  } while (value != 0);
  return ".tv" + digits;
}

int createTemporary(FileSystem& files, const std::string& directory, unsigned permissions,
                    std::string& path, int& descriptor) {
  std::string prefix = directory == "/" ? directory : directory + "/";
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && error == EEXIST; ++attempt) {
    path = prefix + temporaryName(attempt);
    error = files.create(path, permissions, descriptor);
  }
  return error;
}

struct Replacement {
  FileResult result;
  bool directoryRefused = false;  // no new file may be made beside the target
};

// The new bytes in a file of their own beside the target, on the disk, then renamed
// over it. `old` is the file being replaced, if any.
Replacement replaceWhole(FileSystem& files, const std::string& target, std::string_view bytes,
                         const FileStatus* old) {
  std::string directory = directoryOf(target);
  OpenFile file(files);
  std::string temporaryPath;
  int error = createTemporary(files, directory, old ? kPrivatePermissions : kNewFilePermissions,
                              temporaryPath, file.descriptor());
  if (error != 0) {
    FileStatus directoryStatus;
    // A directory that is there and still has no room for a name (as under /proc).
    if (error == ENOENT && files.status(directory, true, directoryStatus) == 0) error = EACCES;
    return {failure(files, FileOperation::create, error, target, Transfer::writing),
            error == EACCES || error == EPERM};
  }
  TemporaryFile temporary(files, temporaryPath);
  if (old && (error = files.setPermissions(file.descriptor(), old->permissions)) != 0)
    return {failure(files, FileOperation::setPermissions, error, target, Transfer::writing)};
  std::size_t written = 0;
  FileResult result = writeExact(files, file.descriptor(), bytes, &written);
  if (!result.ok) return {result};
  if ((error = files.sync(file.descriptor())) != 0)
    return {failure(files, FileOperation::sync, error, target, Transfer::writing)};
  if ((error = file.close()) != 0)
    return {failure(files, FileOperation::close, error, target, Transfer::writing)};
  if ((error = files.rename(temporary.path(), target)) != 0)
    return {failure(files, FileOperation::rename, error, target, Transfer::writing)};
  temporary.keep();
  return {FileResult::success()};
}

// Overwrites the open file from its start and cuts it to the new length. A failure
// once bytes went out leaves the file damaged, and says so.
FileResult writeInPlace(FileSystem& files, OpenFile& file, const std::string& target,
                        std::string_view bytes) {
  std::size_t written = 0;
  FileResult result = writeExact(files, file.descriptor(), bytes, &written);
  int error = 0;
  if (result.ok && (error = files.truncate(file.descriptor(), bytes.size())) != 0)
    result = failure(files, FileOperation::truncate, error, target, Transfer::writing);
  if (result.ok && (error = files.sync(file.descriptor())) != 0)
    result = failure(files, FileOperation::sync, error, target, Transfer::writing);
  if (result.ok && (error = file.close()) != 0)
    result = failure(files, FileOperation::close, error, target, Transfer::writing);
  result.oldFileMayBeDamaged =
      !result.ok && (written > 0 || result.operation != FileOperation::write);
  return result;
}

// A device, a FIFO or a pipe: opened without waiting for a reader, nothing created.
FileResult writeStraightInto(FileSystem& files, const std::string& path, std::string_view bytes) {
  OpenFile file(files);
  int error = files.open(path, OpenAccess::write, file.descriptor());
  if (error != 0) return failure(files, FileOperation::open, error, path, Transfer::writing);
  std::size_t written = 0;
  FileResult result = writeExact(files, file.descriptor(), bytes, &written);
  if (!result.ok) return result;
  if ((error = file.close()) != 0)
    return failure(files, FileOperation::close, error, path, Transfer::writing);
  return result;
}

}  // namespace

FileContents readWholeFile(FileSystem& files, const std::string& path, std::size_t byteLimit,
                           LinkUse links) {
  FileContents contents;
  FileStatus& status = contents.status;
  // The kind is known before opening: opening a device may already act on it.
  int error = files.status(path, links == LinkUse::follow, status);
  if (error != 0) {
    contents.result = failure(files, FileOperation::status, error, path, Transfer::reading);
    return contents;
  }
  if (status.kind != FileKind::regular) {
    contents.result = kindRefusal(status.kind, FileOperation::status);
    return contents;
  }
  OpenFile file(files);
  error = links == LinkUse::follow ? files.open(path, OpenAccess::read, file.descriptor())
                                   : files.openOwnFile(path, file.descriptor());
  if (error == ELOOP && links == LinkUse::refuse) {
    contents.result = refusal(FileOperation::open, error, kErrorAccessDenied);
    return contents;
  }
  if (error != 0) {
    contents.result = failure(files, FileOperation::open, error, path, Transfer::reading);
    return contents;
  }
  // The name may have been given to something else meanwhile.
  if ((error = files.status(file.descriptor(), status)) != 0 || status.kind != FileKind::regular) {
    contents.result = error != 0
                          ? failure(files, FileOperation::status, error, path, Transfer::reading)
                          : kindRefusal(status.kind, FileOperation::status);
    return contents;
  }
  std::string& bytes = contents.bytes;
  while (bytes.size() <= byteLimit) {
    std::size_t wanted = std::min(byteLimit - bytes.size(), kReadChunk - 1) + 1;
    std::size_t start = bytes.size(), got = 0;
    bytes.resize(start + wanted);
    error = files.read(file.descriptor(), bytes.data() + start, wanted, got);
    bytes.resize(start + (error == 0 ? got : 0));
    if (error != 0) {
      contents.result = failure(files, FileOperation::read, error, path, Transfer::reading);
      break;
    }
    if (got == 0) break;
  }
  if (contents.result.ok && (error = file.close()) != 0)
    contents.result = failure(files, FileOperation::close, error, path, Transfer::reading);
  if (!contents.result.ok) contents.bytes.clear();
  return contents;
}

FileResult writeWholeFile(FileSystem& files, const std::string& path, std::string_view bytes,
                          WriteTarget target) {
  FileStatus status;
  int error = 0;
  // A link where the program's own file belongs is left alone, and so is its target.
  if (target == WriteTarget::ownFile) {
    error = files.status(path, false, status);
    if (error != 0 && error != ENOENT)
      return failure(files, FileOperation::status, error, path, Transfer::writing);
    if (error == 0 && status.kind == FileKind::symbolicLink)
      return refusal(FileOperation::status, ELOOP, kErrorAccessDenied);
  }
  error = files.status(path, true, status);
  if (error != 0 && error != ENOENT)
    return failure(files, FileOperation::status, error, path, Transfer::writing);
  bool exists = error == 0;
  if (exists && status.kind != FileKind::regular) {
    bool device = status.kind == FileKind::characterDevice || status.kind == FileKind::fifo ||
                  status.kind == FileKind::socket;
    if (target != WriteTarget::anyOutput || !device)
      return kindRefusal(status.kind, FileOperation::status);
    return writeStraightInto(files, path, bytes);
  }
  // As /dev/stdout when the shell sent standard output to a file: the shell's own
  // descriptor keeps its way of writing (appending, say).
  FileStatus standardOutput;
  if (exists && target == WriteTarget::anyOutput &&
      files.status(kStandardOutput, standardOutput) == 0 &&
      standardOutput.device == status.device && standardOutput.inode == status.inode)
    return writeToStandardOutput(files, bytes);
  // The program's own file is replaced by its name: a link put there meanwhile is
  // replaced itself, never followed.
  std::string realName = path;
  if (target != WriteTarget::ownFile && (error = followLinks(files, path, realName)) != 0)
    return failure(files, FileOperation::readLink, error, path, Transfer::writing);
  if (!exists) return replaceWhole(files, realName, bytes, nullptr).result;

  // Whether the file may be written is the opening's own answer: it holds for every
  // user, and a file of ours never takes the place of one that was not ours to write.
  OpenFile existing(files);
  if ((error = files.open(realName, OpenAccess::write, existing.descriptor())) != 0)
    return failure(files, FileOperation::open, error, path, Transfer::writing);
  // A replacement would split a hard link from its twins.
  if (target == WriteTarget::anyOutput && status.linkCount > 1)
    return writeInPlace(files, existing, realName, bytes);
  Replacement replaced = replaceWhole(files, realName, bytes, &status);
  if (replaced.directoryRefused && target == WriteTarget::anyOutput)
    return writeInPlace(files, existing, realName, bytes);
  return replaced.result;
}

FileResult writeToStandardOutput(FileSystem& files, std::string_view bytes) {
  return writeExact(files, kStandardOutput, bytes);
}

FileResult readExact(FileSystem& files, int descriptor, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    std::size_t done = 0;
    if (int error = files.read(descriptor, buffer + got, size - got, done))
      return refusal(FileOperation::read, error, dosErrorFromErrno(error, Transfer::reading));
    if (done == 0) return refusal(FileOperation::read, 0, kErrorShortTransfer);
    got += done;
  }
  return FileResult::success();
}

FileResult writeExact(FileSystem& files, int descriptor, std::string_view bytes,
                      std::size_t* written) {
  std::size_t sent = 0;
  FileResult result = FileResult::success();
  while (sent < bytes.size()) {
    std::size_t done = 0;
    if (int error = files.write(descriptor, bytes.data() + sent, bytes.size() - sent, done)) {
      result = refusal(FileOperation::write, error, dosErrorFromErrno(error, Transfer::writing));
      break;
    }
    if (done == 0) {
      result = refusal(FileOperation::write, 0, kErrorShortTransfer);
      break;
    }
    sent += done;
  }
  if (written) *written = sent;
  return result;
}

FileSize fileSize(FileSystem& files, int descriptor) {
  FileSize size;
  FileStatus status;
  if (int error = files.status(descriptor, status))
    size.result = refusal(FileOperation::status, error, dosErrorFromErrno(error, Transfer::reading));
  else
    size.bytes = status.size;
  return size;
}

bool isSameFile(FileSystem& files, const std::string& first, const std::string& second) {
  FileStatus a, b;
  if (files.status(first, true, a) != 0 || files.status(second, true, b) != 0) return false;
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace tivelka
