#pragma once
// The two directory settings: where the source text dialogs and the memory image
// dialogs start. Each is a zero-terminated text in a fixed 80-byte buffer (at most 79
// characters), as the settings file holds it.

#include <array>
#include <cstddef>
#include <string_view>

namespace tivelka {

inline constexpr std::size_t kDirectorySettingBytes = 80;

using DirectorySetting = std::array<char, kDirectorySettingBytes>;

inline constexpr std::string_view kDefaultSourceDirectory = "C:\\VROK\\SOURCE\\";
inline constexpr std::string_view kDefaultCodeDirectory = "C:\\VROK\\CODE\\";

// A setting holding `text` (cut to 79 characters), the rest zero bytes.
constexpr DirectorySetting makeDirectorySetting(std::string_view text) {
  DirectorySetting setting{};
  for (std::size_t i = 0; i < text.size() && i + 1 < setting.size(); ++i) setting[i] = text[i];
  return setting;
}

// The text of a setting: up to its terminator, or all 80 bytes when it has none.
constexpr std::string_view directoryText(const DirectorySetting& setting) {
  std::size_t length = 0;
  while (length < setting.size() && setting[length] != 0) ++length;
  return {setting.data(), length};
}

struct DirectorySettings {
  DirectorySetting sourceDirectory = makeDirectorySetting(kDefaultSourceDirectory);
  DirectorySetting codeDirectory = makeDirectorySetting(kDefaultCodeDirectory);

  friend bool operator==(const DirectorySettings&, const DirectorySettings&) = default;
};

}  // namespace tivelka
