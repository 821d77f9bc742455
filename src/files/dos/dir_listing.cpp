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

namespace {

// A host entry with a DOS name, and what is known of it so far.
struct Candidate {
  std::string dosName;
  std::uint32_t entry;  // in the directory's entries
  bool exact;           // the host name is the DOS name as the host spells it
  std::optional<FileStatus> status;
};

// By DOS name; for one DOS name the host entry that lookUpHostName picks comes first:
// the exact spelling, otherwise the smallest host name.
struct PickOrder {
  const std::vector<ListedEntry>& entries;
  bool operator()(const Candidate& left, const Candidate& right) const {
    if (left.dosName != right.dosName) return left.dosName < right.dosName;
    if (left.exact != right.exact) return left.exact;
    return entries[left.entry].name < entries[right.entry].name;
  }
};

// One candidate per DOS name, sorted by it.
std::vector<Candidate> candidatesOf(const std::vector<ListedEntry>& entries) {
  std::vector<Candidate> candidates;
  candidates.reserve(entries.size());
  for (std::uint32_t at = 0; at < entries.size(); ++at) {
    const std::string& host = entries[at].name;
    std::optional<std::string> dosName = dosNameOfHostName(host);
    if (!dosName) continue;
    const bool exact = *dosName == host || hostNameOfDosName(*dosName) == host;
    candidates.push_back({std::move(*dosName), at, exact, std::nullopt});
  }
  std::sort(candidates.begin(), candidates.end(), PickOrder{entries});
  candidates.erase(std::unique(candidates.begin(), candidates.end(),
                               [](const Candidate& left, const Candidate& right) {
                                 return left.dosName == right.dosName;
                               }),
                   candidates.end());
  return candidates;
}

// Reads the status of a host entry (following links). Nothing, and no error, for one
// that vanished or is a link that leads nowhere.
struct StatusRead {
  int error = 0;
  std::optional<FileStatus> status;
};

StatusRead readStatus(FileSystem& files, const std::string& path) {
  FileStatus status;
  if (const int error = files.status(path, true, status))
    return {error == ENOENT || error == ELOOP ? 0 : dosErrorFromErrno(error, Transfer::reading), {}};
  return {0, status};
}

}  // namespace

// Only what is kept is looked at: a name that fails the pattern only when it may be a
// directory (which is listed whatever the pattern), and the status of a file, for its
// size and stamp, only while there is room for it.
DosErrorCode readDirListing(FileSystem& files, const std::string& hostRoot,
                            const DosPath& directory, std::string_view pattern,
                            DirListing& listing) {
  const HostDirectory host = hostDirectoryOf(files, hostRoot, directory);
  if (host.error != 0) return host.error;
  std::vector<ListedEntry> entries;
  if (const int error = files.listEntries(host.hostPath, entries))
    return dosErrorForPath(files, error, host.hostPath, Transfer::reading);
  const DosPattern wanted(pattern);

  // The kept entry of a host name whose status is known; false when it is no entry
  // the listing shows (or no longer one of the kind it was taken for).
  std::vector<DirEntry> found;
  std::vector<DirEntry> subdirectories;
  auto keep = [&](std::string name, std::string hostName, const FileStatus& status,
                  bool asDirectory) {
    const std::optional<std::uint8_t> attribute = dosAttributeOf(status);
    if (!attribute || (*attribute == kDosAttributeDirectory) != asDirectory) return false;
    const DosStamp stamp = dosStampOfModification(status.modifiedSeconds);
    (asDirectory ? subdirectories : found)
        .push_back({.attribute = *attribute,
                    .time = stamp.time,
                    .date = stamp.date,
                    .size = status.size,
                    .name = std::move(name),
                    .hostName = std::move(hostName)});
    return true;
  };

  if (!directory.isRoot()) {
    const StatusRead parent = readStatus(files, joinHostPath(host.hostPath, ".."));
    if (parent.error != 0) return parent.error;
    if (parent.status) keep(std::string(kParentDirectoryName), "..", *parent.status, true);
  }

  // Which candidates are directories and which wanted files, by the kinds the
  // directory tells and, for links and entries of unknown kind, by their status.
  std::vector<Candidate> candidates = candidatesOf(entries);
  std::vector<Candidate*> directories, plainFiles;
  for (Candidate& candidate : candidates) {
    const ListedEntry& entry = entries[candidate.entry];
    const bool matches = wanted.matchesValidName(candidate.dosName);
    switch (entry.kind) {
      case ListedKind::directory: directories.push_back(&candidate); break;
      case ListedKind::regular:
        if (matches) plainFiles.push_back(&candidate);
        break;
      case ListedKind::other: break;
      case ListedKind::link:
      case ListedKind::unknown: {
        StatusRead read = readStatus(files, joinHostPath(host.hostPath, entry.name));
        if (read.error != 0) return read.error;
        if (!read.status) break;
        candidate.status = read.status;
        if (read.status->kind == FileKind::directory)
          directories.push_back(&candidate);
        else if (matches)
          plainFiles.push_back(&candidate);
        break;
      }
    }
  }

  // In name order, each with its status, until the listing is full.
  auto keepInOrder = [&](const std::vector<Candidate*>& kind, bool asDirectories) {
    for (Candidate* candidate : kind) {
      if (found.size() + subdirectories.size() >= kDirListingCapacity) break;
      std::string& hostName = entries[candidate->entry].name;
      if (!candidate->status) {
        StatusRead read = readStatus(files, joinHostPath(host.hostPath, hostName));
        if (read.error != 0) return read.error;
        if (!read.status) continue;
        candidate->status = read.status;
      }
      keep(std::move(candidate->dosName), std::move(hostName), *candidate->status, asDirectories);
    }
    return 0;
  };
  if (const int error = keepInOrder(directories, true)) return error;
  if (const int error = keepInOrder(plainFiles, false)) return error;
  listing = makeDirListing(std::move(found), std::move(subdirectories));
  return 0;
}

}  // namespace tivelka
