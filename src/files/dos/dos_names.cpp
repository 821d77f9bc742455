/*
 * Maps between host names and DOS 8.3 names and matches names against wildcard patterns. Host
 * names pass through dosNameOfHostName, so lookups and listings compare the same upper-case code
 * page 866 form. lookUpHostName and listedNames each carry the rule for host names that share a
 * DOS name, and a change to one must be made in the other. Matching spreads name and pattern over
 * the same 11 bytes and compares them by position.
 */
#include "files/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/cp866.h"

namespace tivelka {
namespace {

constexpr std::string_view kDosPunctuation = "!#$%&'()-@^_{}~";

bool isLatinLetterOrDigit(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9');
}

// А-Я 0x80-0x9F, а-п 0xA0-0xAF, р-я 0xE0-0xEF, Ё and ё 0xF0-0xF1.
bool isCyrillicLetter(std::uint8_t byte) {
  // Two ranges are needed because 0xB0-0xDF, between the lower-case halves, holds no letters.
  return (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xF1);
}

// The two parts of a name or pattern around its first dot; `dots` counts them all.
struct NameParts {
  std::string_view base;
  std::string_view extension;
  bool dot = false;
  std::size_t dots = 0;
};

// The views point into `name`, which must outlive them. "A.B.C" gives base "A", extension "B.C"
// and two dots, so callers check `dots` to refuse it.
NameParts partsOf(std::string_view name) {
  NameParts parts;
  parts.dots = static_cast<std::size_t>(std::count(name.begin(), name.end(), '.'));
  std::size_t dot = name.find('.');
  parts.dot = dot != std::string_view::npos;
  parts.base = name.substr(0, dot);
  if (parts.dot) parts.extension = name.substr(dot + 1);
  return parts;
}

bool allNameBytes(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char byte) { return isDosNameByte(static_cast<std::uint8_t>(byte)); });
}

// A part of the 11-byte template: its bytes in upper case, "?" for "*" to the end of
// the part, blanks after.
void fillTemplate(std::string_view part, char* slot, std::size_t width) {
  std::size_t i = 0;
  for (; i < width && i < part.size(); ++i) {
    if (part[i] == '*') {
      std::fill(slot + i, slot + width, '?');
      return;
    }
    slot[i] = static_cast<char>(upperCaseCp866(static_cast<std::uint8_t>(part[i])));
  }
  std::fill(slot + i, slot + width, ' ');
}

std::array<char, 11> templateOf(std::string_view name) {
  std::array<char, 11> slots{};
  NameParts parts = partsOf(name);
  fillTemplate(parts.base, slots.data(), kDosBaseLength);
  fillTemplate(parts.extension, slots.data() + kDosBaseLength, kDosExtensionLength);
  return slots;
}

// The bytes of a pattern part before its first *, which stands for the rest (bytes
// after it count for nothing, as in DOS), must fit the part.
bool patternPartFits(std::string_view part, std::size_t width) {
  // Without a star find answers npos, and the minimum is then the part's size. For width 8,
  // "ABCDEFGH*XYZ" fits with its star at 8, while "ABCDEFGHI*" does not.
  return std::min(part.find('*'), part.size()) <= width;
}

}  // namespace

bool isDosNameByte(std::uint8_t byte) {
  return isLatinLetterOrDigit(byte) || isCyrillicLetter(byte) ||
         (byte < 0x80 && kDosPunctuation.find(static_cast<char>(byte)) != std::string_view::npos);
}

bool isValidDosName(std::string_view name) {
  NameParts parts = partsOf(name);
  // Two dots are refused here, so ".." is not a valid name and path code has to handle it before
  // asking.
  if (parts.dots > 1 || parts.base.empty() || parts.base.size() > kDosBaseLength) return false;
  if (parts.dot && (parts.extension.empty() || parts.extension.size() > kDosExtensionLength))
    return false;
  return allNameBytes(parts.base) && allNameBytes(parts.extension);
}

bool hasForbiddenPathByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char byte) {
    auto value = static_cast<std::uint8_t>(byte);
    return value == '/' || value < 0x20 || value == 0x7F;
  });
}

std::string upperCaseName(std::string_view name) {
  std::string upper(name);
  upperCaseCp866(upper);
  return upper;
}

std::optional<std::string> dosNameOfHostName(std::string_view hostName) {
  std::string name;
  if (!utf8ToCp866(hostName, name) || !isValidDosName(name)) return std::nullopt;
  upperCaseCp866(name);
  return name;
}

std::string hostNameOfDosName(std::string_view dosName) { return cp866ToUtf8(dosName); }

std::optional<std::string> lookUpHostName(const std::vector<std::string>& hostNames,
                                          std::string_view dosName) {
  std::string wanted = upperCaseName(dosName);
  std::string exact = hostNameOfDosName(wanted);
  std::optional<std::string> best;
  for (const std::string& host : hostNames) {
    if (host == exact) return host;
    // A host name that is not smaller than the best so far cannot win, so it is skipped before the
    // costlier decoding. Among "a.txt" and "A.txt" the second wins, as 'A' sorts below 'a'.
    if (best && *best <= host) continue;
    std::optional<std::string> listed = dosNameOfHostName(host);
    if (listed && *listed == wanted) best = host;
  }
  return best;
}

std::vector<ListedName> listedNames(const std::vector<std::string>& hostNames) {
  // std::string compares as unsigned bytes (char_traits<char> is specified so).
  std::map<std::string, std::string> picked;
  for (const std::string& host : hostNames) {
    std::optional<std::string> dosName = dosNameOfHostName(host);
    if (!dosName) continue;
    // emplace leaves an existing entry alone and answers its position, so a clash is settled below
    // against the host name already held.
    auto [entry, added] = picked.emplace(*dosName, host);
    if (added) continue;
    std::string exact = hostNameOfDosName(*dosName);
    // Once the exact spelling is held nothing replaces it; until then the exact spelling or a
    // smaller name does. The result therefore does not depend on the order of `hostNames`.
    if (entry->second != exact && (host == exact || host < entry->second)) entry->second = host;
  }
  std::vector<ListedName> names;
  names.reserve(picked.size());
  // The map is walked in key order, which gives the sorted result without a separate sort.
  for (auto& [dosName, host] : picked) names.push_back({dosName, host});
  return names;
}

bool isValidDosPattern(std::string_view pattern) {
  NameParts parts = partsOf(pattern);
  if (parts.dots > 1 || parts.base.empty()) return false;
  if (parts.dot && parts.extension.empty()) return false;
  auto patternBytes = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char byte) {
      return byte == '*' || byte == '?' || isDosNameByte(static_cast<std::uint8_t>(byte));
    });
  };
  return patternBytes(parts.base) && patternBytes(parts.extension) &&
         patternPartFits(parts.base, kDosBaseLength) &&
         patternPartFits(parts.extension, kDosExtensionLength);
}

// The template is filled even for an invalid pattern; `valid_` keeps it from being used.
DosPattern::DosPattern(std::string_view pattern)
    : valid_(isValidDosPattern(pattern)), template_(templateOf(pattern)) {}

bool DosPattern::matchesValidName(std::string_view name) const {
  if (!valid_) return false;
  const std::array<char, 11> actual = templateOf(name);
  // Unused positions are blanks on both sides, so "?" also matches the end of a part: "A?.TXT"
  // matches "A.TXT".
  for (std::size_t i = 0; i < template_.size(); ++i)
    if (template_[i] != '?' && template_[i] != actual[i]) return false;
  return true;
}

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
  // The name is checked first because the template would cut "ABCDEFGHI" to eight bytes and let it
  // match "ABCDEFGH".
  return isValidDosName(name) && DosPattern(pattern).matchesValidName(name);
}

}  // namespace tivelka
