/*
 * Matches names against DOS patterns and puts a directory's entries in order. A name and a pattern
 * are each written into an upper-case template of eleven bytes, eight for the base and three for
 * the extension, and compared place by place. The listing settles the directories first, as their
 * number decides how many files still fit, although the files come first in the result.
 */
#include "files/dir_listing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp866.h"

namespace tivelka {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
using NameTemplate = std::array<std::uint8_t, kBaseLength + kExtensionLength>;

// One part of a name or pattern written into its place of the template; false when
// it is too long.
bool fillPart(std::string_view part, std::uint8_t* out, std::size_t width) {
  std::size_t at = 0;
  for (char c : part) {
    // What follows a star in its part is ignored, so "A*B" fills like "A*". The test comes before
    // the width check, so a star after eight characters is accepted.
    if (c == '*') {
      while (at < width) out[at++] = '?';
      return true;
    }
    if (at == width) return false;
    out[at++] = upperCaseCp866(static_cast<std::uint8_t>(c));
  }
  while (at < width) out[at++] = ' ';
  return true;
}

bool makeTemplate(std::string_view text, NameTemplate& out) {
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // A second dot is refused, so ".." has no template and matches no pattern.
  if (extension.find('.') != std::string_view::npos) return false;
  return fillPart(base, out.data(), kBaseLength) &&
         fillPart(extension, out.data() + kBaseLength, kExtensionLength);
}

bool byName(const DirEntry& left, const DirEntry& right) {
  return dosNameLess(left.name, right.name);
}

}  // namespace

bool dosNameLess(std::string_view left, std::string_view right) {
  const std::size_t common = std::min(left.size(), right.size());
  // memcmp compares unsigned bytes, and an empty name skips it because its pointer may be null.
  const int order = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common);
  return order != 0 ? order < 0 : left.size() < right.size();
}

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
  NameTemplate nameTemplate;
  NameTemplate patternTemplate;
  if (!makeTemplate(name, nameTemplate) || !makeTemplate(pattern, patternTemplate)) return false;
  // "a.zks" becomes A, seven blanks and ZKS, which fits the eight question marks and ZKS of
  // "*.ZKS".
  for (std::size_t at = 0; at < nameTemplate.size(); ++at)
    if (patternTemplate[at] != '?' && patternTemplate[at] != nameTemplate[at]) return false;
  return true;
}

bool isValidDosPattern(std::string_view pattern) {
  for (char c : pattern) {
    // Unsigned, so that letters from 0x80 up are not taken for control characters.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte <= ' ' || c == '\\' || c == '/' || c == ':') return false;
  }
  NameTemplate unused;
  return !pattern.empty() && makeTemplate(pattern, unused);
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
    // This moves the smallest names forward without sorting the rest, and ".." in the first place
    // is outside the range.
    std::nth_element(others, directories.begin() + kDirListingCapacity, directories.end(), byName);
    directories.resize(kDirListingCapacity);
  }
  std::sort(directories.begin(), directories.end(), byName);

  // With 900 directories 85 files fit; with 985 or more none do.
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

}  // namespace tivelka
