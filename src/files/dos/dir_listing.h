#pragma once
// The listing of a directory as the file dialogs show it: the plain files that match
// the pattern, sorted by name, then the subdirectories, sorted by name. Names are DOS
// 8.3 names in code page 866 upper case and compare byte by byte as unsigned values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos/dos_attributes.h"
#include "files/host/dos_error.h"
#include "files/dos/dos_paths.h"
#include "files/host/file_system.h"

namespace tivelka {

// At most this many entries are listed; see `makeDirListing` for which.
inline constexpr std::size_t kDirListingCapacity = 985;
inline constexpr std::string_view kParentDirectoryName = "..";

struct DirEntry {
  // A directory exactly when this is the directory bit alone.
  std::uint8_t attribute = kDosAttributeArchive;
  std::uint16_t time = 0;  // hours in bits 15-11, minutes in 10-5, seconds / 2 in 4-0
  std::uint16_t date = 0;  // year - 1980 in bits 15-9, month in 8-5, day in 4-0
  std::uint64_t size = 0;
  std::string name;      // DOS name, code page 866, at most 12 characters
  std::string hostName;  // the name in the host directory

  bool isDirectory() const { return attribute == kDosAttributeDirectory; }
};

struct DirListing {
  std::vector<DirEntry> entries;

  int count() const { return static_cast<int>(entries.size()); }
  bool empty() const { return entries.empty(); }
};

// Unsigned byte order; a prefix sorts first.
bool dosNameLess(std::string_view left, std::string_view right);

// The listing of these entries: the files first, each part sorted by name. When
// there are more than the capacity, every directory is kept (".." first of all), and
// then as many of the first files in order as there is room for.
DirListing makeDirListing(std::vector<DirEntry> files, std::vector<DirEntry> directories);

// The listing of a directory below C: (whose host path is `hostRoot`) for a pattern:
// the regular files that match it and every directory, ".." too below the root.
// Entries that vanish while they are read, and links that lead nowhere, FIFOs,
// sockets and devices are left out; any other failure to read the directory or one
// of its entries is the error answered, and the listing is then left as it was.
DosErrorCode readDirListing(FileSystem& files, const std::string& hostRoot,
                            const DosPath& directory, std::string_view pattern,
                            DirListing& listing);

}  // namespace tivelka
