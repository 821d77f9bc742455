#pragma once
// File names as the screens show and take them: DOS 8.3 names in code page 866, in
// upper case, over a host file system whose names are UTF-8 of any case.
//
// What this offers (all pure: no file system access):
//   isDosNameByte, isValidDosName      the 8.3 form of a name
//   hasForbiddenPathByte               "/" and control bytes, refused in any typed text
//   upperCaseName                      a name as it is shown and compared
//   dosNameOfHostName                  a host name as listed, or nothing when it is not listed
//   hostNameOfDosName                  the host spelling of a new file's name
//   lookUpHostName                     which host entry a DOS name stands for
//   listedNames                        one entry per DOS name, the one lookUpHostName picks
//   isValidDosPattern, matchesDosPattern   wildcard patterns on the 8.3 template

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tivelka {

inline constexpr std::size_t kDosBaseLength = 8;
inline constexpr std::size_t kDosExtensionLength = 3;
inline constexpr std::size_t kDosNameLength = kDosBaseLength + 1 + kDosExtensionLength;  // 12

// Letters Latin or Cyrillic in either case, digits and the punctuation !#$%&'()-@^_{}~.
bool isDosNameByte(std::uint8_t byte);

// 1 to 8 name bytes, then optionally a dot and 1 to 3 more.
bool isValidDosName(std::string_view name);

// A slash or a control byte (below 0x20, and 0x7F): a typed text holding one is an
// invalid file name whatever else it holds.
bool hasForbiddenPathByte(std::string_view text);

// Latin a-z and Cyrillic а-я to upper case, every other byte unchanged.
std::string upperCaseName(std::string_view name);

// The name under which a host entry is listed: its UTF-8 decoded to code page 866 and
// put in upper case. Nothing for names that are not listed: invalid UTF-8, characters
// outside the code page, and anything that is not a valid 8.3 name (dot files, blanks,
// long names).
std::optional<std::string> dosNameOfHostName(std::string_view hostName);

// The UTF-8 spelling of a code page 866 name (a new file gets its upper-case name).
std::string hostNameOfDosName(std::string_view dosName);

// The host entry that a name stands for among a directory's host names: the exact
// spelling of its upper-case form first, else the entry with the same listed name
// whose host name is smallest bytewise. Nothing when none matches.
std::optional<std::string> lookUpHostName(const std::vector<std::string>& hostNames,
                                          std::string_view dosName);

struct ListedName {
  std::string dosName;   // upper case, code page 866
  std::string hostName;  // as the host spells it
  friend bool operator==(const ListedName&, const ListedName&) = default;
};

// The listable entries of a directory, one per DOS name with the host entry that
// lookUpHostName picks for it, sorted by DOS name as unsigned bytes.
std::vector<ListedName> listedNames(const std::vector<std::string>& hostNames);

// A pattern of name bytes and the wildcards * and ?: at most 8 bytes before the dot
// and 3 after it, not counting a * and what follows it in its part.
bool isValidDosPattern(std::string_view pattern);

// Whether a name matches a pattern as DOS matches on the 11-byte template: "*" fills
// the rest of its part with "?", "?" matches any byte or the end, letters match in
// either case. "*.*" matches every name; "*" alone only names without an extension.
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// A pattern read once, for matching many names.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);
  // `matchesDosPattern` for a name known to be a valid DOS name.
  bool matchesValidName(std::string_view name) const;

 private:
  bool valid_;
  std::array<char, 11> template_;
};

}  // namespace tivelka
