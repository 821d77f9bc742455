/*
 * Every operation first asks failsNow whether a fault falls on it, then either answers that error
 * number or hands its arguments to the real file system and returns its result. The counts in
 * faults_ run on for the object's whole life, so which call fails depends on the exact order of
 * calls. Close differs: it reaches the real file system before asking.
 */
#include "support/faulty_file_system.h"

namespace tivelka::test {

// Each matching fault counts the operation even after an earlier one has supplied the error, so
// later counts stay true. With the faults {2, EIO} and {1, ENOSPC, write}, an open and then a
// write give EIO; the second fault also reaches its count there, is passed over, and stays
// uninjected for good.
std::optional<int> FaultyFileSystem::failsNow(FileOperation operation) {
  std::optional<int> error;
  for (Counted& counted : faults_) {
    if (counted.fault.only && *counted.fault.only != operation) continue;
    // Counting comes before comparing, so the first operation is number 1 and a failAt of 0 is not
    // met.
    if (++counted.seen != counted.fault.failAt || error) continue;
    error = counted.fault.errorNumber;
    counted.injected = true;
  }
  return error;
}

int FaultyFileSystem::open(const std::string& path, OpenAccess access, int& descriptor) {
  std::optional<int> error = failsNow(FileOperation::open);
  return error ? *error : real_.open(path, access, descriptor);
}

// Counts as an open, so a fault on the second open falls here after one plain open.
int FaultyFileSystem::openOwnFile(const std::string& path, int& descriptor) {
  std::optional<int> error = failsNow(FileOperation::open);
  return error ? *error : real_.openOwnFile(path, descriptor);
}

int FaultyFileSystem::create(const std::string& path, unsigned permissions, int& descriptor) {
  std::optional<int> error = failsNow(FileOperation::create);
  return error ? *error : real_.create(path, permissions, descriptor);
}

int FaultyFileSystem::read(int descriptor, char* buffer, std::size_t size, std::size_t& done) {
  std::optional<int> error = failsNow(FileOperation::read);
  return error ? *error : real_.read(descriptor, buffer, size, done);
}

int FaultyFileSystem::write(int descriptor, const char* bytes, std::size_t size,
                            std::size_t& done) {
  std::optional<int> error = failsNow(FileOperation::write);
  if (!error) return real_.write(descriptor, bytes, size, done);
  // The caller's count must be set here, since the real write that would set it is skipped; with
  // error 0 it is all that tells of the failure.
  done = 0;
  return *error;
}

int FaultyFileSystem::sync(int descriptor) {
  std::optional<int> error = failsNow(FileOperation::sync);
  return error ? *error : real_.sync(descriptor);
}

int FaultyFileSystem::truncate(int descriptor, std::uint64_t size) {
  std::optional<int> error = failsNow(FileOperation::truncate);
  return error ? *error : real_.truncate(descriptor, size);
}

int FaultyFileSystem::setPermissions(int descriptor, unsigned permissions) {
  std::optional<int> error = failsNow(FileOperation::setPermissions);
  return error ? *error : real_.setPermissions(descriptor, permissions);
}

int FaultyFileSystem::close(int descriptor) {
  // Closing first keeps an injected error from leaking the descriptor; that error then replaces
  // the real result.
  int closed = real_.close(descriptor);
  std::optional<int> error = failsNow(FileOperation::close);
  return error ? *error : closed;
}

int FaultyFileSystem::status(int descriptor, FileStatus& status) {
  std::optional<int> error = failsNow(FileOperation::status);
  return error ? *error : real_.status(descriptor, status);
}

// Shares its kind, and so its count, with the status of a descriptor.
int FaultyFileSystem::status(const std::string& path, bool followLinks, FileStatus& status) {
  std::optional<int> error = failsNow(FileOperation::status);
  return error ? *error : real_.status(path, followLinks, status);
}

int FaultyFileSystem::readLink(const std::string& path, std::string& target) {
  std::optional<int> error = failsNow(FileOperation::readLink);
  return error ? *error : real_.readLink(path, target);
}

int FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  std::optional<int> error = failsNow(FileOperation::rename);
  return error ? *error : real_.rename(from, to);
}

int FaultyFileSystem::remove(const std::string& path) {
  std::optional<int> error = failsNow(FileOperation::remove);
  return error ? *error : real_.remove(path);
}

int FaultyFileSystem::list(const std::string& path, std::vector<std::string>& names) {
  std::optional<int> error = failsNow(FileOperation::list);
  return error ? *error : real_.list(path, names);
}

int FaultyFileSystem::currentDirectory(std::string& path) {
  std::optional<int> error = failsNow(FileOperation::currentDirectory);
  return error ? *error : real_.currentDirectory(path);
}

}  // namespace tivelka::test
