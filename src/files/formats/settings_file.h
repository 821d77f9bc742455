#pragma once
// The settings file: the two directory settings as 160 bytes, the source directory's
// 80 bytes and then the code directory's, each a zero-terminated text.

#include <array>
#include <cstddef>
#include <string_view>

#include "files/dos/directory_settings.h"

namespace tivelka {

inline constexpr std::string_view kSettingsFileName = "VROK.ZKR";
inline constexpr std::size_t kSettingsFileBytes = 2 * kDirectorySettingBytes;

using SettingsFile = std::array<char, kSettingsFileBytes>;

SettingsFile encodeSettings(const DirectorySettings& settings);

// The settings a file's record holds; the last byte of each setting is always its
// terminator, so that a text never runs past its 79 characters.
DirectorySettings decodeSettings(const SettingsFile& file);

}  // namespace tivelka
