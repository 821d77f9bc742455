/*
 * Forwards each operation to the inner file system and runs the keep callback after a rename, a
 * removal or the close of a descriptor opened for writing. The set of writable descriptors links
 * open and create to close, so closing a file that was only read copies nothing.
 */
#include "files/host/syncing_file_system.h"

namespace tivelka {

int SyncingFileSystem::kept(int error) {
  // Even a failed operation may have changed something (a close after a short write).
  int keepError = keepChanges_();
  // The operation's own error comes first: a rename failing with ENOENT answers ENOENT even if
  // keeping fails too. A rename that worked answers the keep error, although the new name is
  // already in place.
  return error != 0 ? error : keepError;
}

int SyncingFileSystem::open(const std::string& path, OpenAccess access, int& descriptor) {
  int error = inner_.open(path, access, descriptor);
  if (error == 0 && access == OpenAccess::write) writable_.insert(descriptor);
  return error;
}

int SyncingFileSystem::openOwnFile(const std::string& path, int& descriptor) {
  return inner_.openOwnFile(path, descriptor);
}

int SyncingFileSystem::create(const std::string& path, unsigned permissions, int& descriptor) {
  int error = inner_.create(path, permissions, descriptor);
  // A created file is always open for writing, so no access check is needed.
  if (error == 0) writable_.insert(descriptor);
  return error;
}

int SyncingFileSystem::read(int descriptor, char* buffer, std::size_t size, std::size_t& done) {
  return inner_.read(descriptor, buffer, size, done);
}

int SyncingFileSystem::write(int descriptor, const char* bytes, std::size_t size,
                             std::size_t& done) {
  return inner_.write(descriptor, bytes, size, done);
}

// Does not run the callback; written bytes are kept when their descriptor is closed.
int SyncingFileSystem::sync(int descriptor) { return inner_.sync(descriptor); }

int SyncingFileSystem::truncate(int descriptor, std::uint64_t size) {
  return inner_.truncate(descriptor, size);
}

int SyncingFileSystem::setPermissions(int descriptor, unsigned permissions) {
  return inner_.setPermissions(descriptor, permissions);
}

int SyncingFileSystem::close(int descriptor) {
  int error = inner_.close(descriptor);
  // The entry goes even when the close failed, because the descriptor is released anyway and its
  // number may come back for a file opened only for reading.
  if (writable_.erase(descriptor) == 0) return error;
  return kept(error);
}

int SyncingFileSystem::status(int descriptor, FileStatus& status) {
  return inner_.status(descriptor, status);
}

int SyncingFileSystem::status(const std::string& path, bool followLinks, FileStatus& status) {
  return inner_.status(path, followLinks, status);
}

int SyncingFileSystem::readLink(const std::string& path, std::string& target) {
  return inner_.readLink(path, target);
}

int SyncingFileSystem::rename(const std::string& from, const std::string& to) {
  return kept(inner_.rename(from, to));
}

int SyncingFileSystem::remove(const std::string& path) { return kept(inner_.remove(path)); }

int SyncingFileSystem::list(const std::string& path, std::vector<std::string>& names) {
  return inner_.list(path, names);
}

// Forwarded rather than inherited, as the default would lose the kinds the inner file system can
// tell.
int SyncingFileSystem::listEntries(const std::string& path, std::vector<ListedEntry>& entries) {
  return inner_.listEntries(path, entries);
}

int SyncingFileSystem::currentDirectory(std::string& path) { return inner_.currentDirectory(path); }

}  // namespace tivelka
