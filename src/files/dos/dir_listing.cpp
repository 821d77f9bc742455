#include "files/dos/dir_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "files/dos/dos_names.h"
#include "files/dos/host_directory.h"

namespace tivelka {

namespace {

bool byName(const DirEntry& left, const DirEntry& right) {
  return dosNameLess(left.name, right.name);
}

}  // namespace

bool dosNameLess(std::string_view left, std::string_view right) {
  const std::size_t common = std::min(left.size(), right.size());
  const int order = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common);
  return order != 0 ? order < 0 : left.size() < right.size();
}

DirListing makeDirListing(std::vector<DirEntry> files, std::vector<DirEntry> directories) {
  // ".." is kept above every other directory when not all of them fit.
  const auto parent = std::find_if(directories.begin(), directories.end(), [](const DirEntry& e) {
    return e.name == kParentDirectoryName;
  });
  if (parent != directories.end()) std::iter_swap(directories.begin(), parent);
  const bool hasParent = parent != directories.end();
  if (directories.size() > kDirListingCapacity) {
    const auto others = directories.begin() + (hasParent ? 1 : 0);
    std::nth_element(others, directories.begin() + kDirListingCapacity, directories.end(), byName);
    directories.resize(kDirListingCapacity);
  }
  std::sort(directories.begin(), directories.end(), byName);

  const std::size_t roomForFiles = kDirListingCapacity - directories.size();
  if (files.size() > roomForFiles) {
    std::nth_element(files.begin(), files.begin() + roomForFiles, files.end(), byName);
    files.resize(roomForFiles);
  }
  std::sort(files.begin(), files.end(), byName);

  DirListing listing;
  listing.entries = std::move(files);
  listing.entries.insert(listing.entries.end(), std::make_move_iterator(directories.begin()),
                         std::make_move_iterator(directories.end()));
  return listing;
}

DosErrorCode readDirListing(FileSystem& files, const std::string& hostRoot,
                            const DosPath& directory, std::string_view pattern,
                            DirListing& listing) {
  const HostDirectory host = hostDirectoryOf(files, hostRoot, directory);
  if (host.error != 0) return host.error;
  std::vector<std::string> hostNames;
  if (const int error = files.list(host.hostPath, hostNames))
    return dosErrorForPath(files, error, host.hostPath, Transfer::reading);
  std::vector<DirEntry> found;
  std::vector<DirEntry> subdirectories;
  auto add = [&](std::string name, std::string hostName, bool wanted) {
    FileStatus status;
    const std::string path = joinHostPath(host.hostPath, hostName);
    if (const int error = files.status(path, true, status))
      return error == ENOENT || error == ELOOP ? 0 : dosErrorFromErrno(error, Transfer::reading);
    const std::optional<std::uint8_t> attribute = dosAttributeOf(status);
    if (!attribute) return 0;
    const bool isDirectory = *attribute == kDosAttributeDirectory;
    if (!isDirectory && !(wanted && matchesDosPattern(name, pattern))) return 0;
    const DosStamp stamp = dosStampOfModification(status.modifiedSeconds);
    (isDirectory ? subdirectories : found)
        .push_back({.attribute = *attribute,
                    .time = stamp.time,
                    .date = stamp.date,
                    .size = status.size,
                    .name = std::move(name),
                    .hostName = std::move(hostName)});
    return 0;
  };
  if (!directory.isRoot())
    if (const int error = add(std::string(kParentDirectoryName), "..", false)) return error;
  for (ListedName& entry : listedNames(hostNames))
    if (const int error = add(std::move(entry.dosName), std::move(entry.hostName), true))
      return error;
  listing = makeDirListing(std::move(found), std::move(subdirectories));
  return 0;
}

}  // namespace tivelka
