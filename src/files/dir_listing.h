#pragma once
// The listing of a directory as the file dialogs show it: the plain files that match
// the pattern, sorted by name, then the subdirectories, sorted by name. Names are DOS
// 8.3 names in code page 866 upper case and compare byte by byte as unsigned values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tivelka {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// At most this many entries are listed; see `makeDirListing` for which.
inline constexpr std::size_t kDirListingCapacity = 985;
// A listed name: 8 characters, a dot and 3 more.
inline constexpr std::size_t kDosNameLength = 12;

inline constexpr std::string_view kParentDirectoryName = "..";

struct DirEntry {
  // A directory exactly when this is the directory bit alone.
  std::uint8_t attribute = kAttrArchive;
  std::uint16_t time = 0;  // hours in bits 15-11, minutes in 10-5, seconds / 2 in 4-0
  std::uint16_t date = 0;  // year - 1980 in bits 15-9, month in 8-5, day in 4-0
  std::uint64_t size = 0;
  std::string name;      // DOS name, code page 866, at most 12 characters
  std::string hostName;  // the name in the host directory

  bool isDirectory() const { return attribute == kAttrDirectory; }
};

struct DirListing {
  std::vector<DirEntry> entries;

  int count() const { return static_cast<int>(entries.size()); }
  bool empty() const { return entries.empty(); }
};

// Unsigned byte order; a prefix sorts first.
bool dosNameLess(std::string_view left, std::string_view right);

// Whether a DOS name matches a pattern on the 8.3 template: each part filled out with
// blanks, "*" standing for "?" to the end of its part, "?" for any character there
// (a blank included); letters in either case. "*.*" matches every name, "*.ZKS"
// every name with that extension, "*" only names without one.
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// Whether a pattern can be matched: at most 8 characters, a dot and 3 more, none of
// them a blank, a control character, a backslash, a slash or a colon.
bool isValidDosPattern(std::string_view pattern);

// The listing of these entries: the files first, each part sorted by name. When
// there are more than the capacity, every directory is kept (".." first of all), and
// then as many of the first files in order as there is room for.
DirListing makeDirListing(std::vector<DirEntry> files, std::vector<DirEntry> directories);

}  // namespace tivelka
