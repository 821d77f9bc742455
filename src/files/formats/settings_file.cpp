/*
 * Joins the two directory settings into one fixed-size record and splits it again, the source
 * directory in the first half.
 */
#include "files/formats/settings_file.h"

#include <algorithm>

namespace tivelka {

SettingsFile encodeSettings(const DirectorySettings& settings) {
  SettingsFile file{};
  std::copy(settings.sourceDirectory.begin(), settings.sourceDirectory.end(), file.begin());
  std::copy(settings.codeDirectory.begin(), settings.codeDirectory.end(),
            file.begin() + kDirectorySettingBytes);
  return file;
}

DirectorySettings decodeSettings(const SettingsFile& file) {
  DirectorySettings settings;
  // Whole halves are copied, bytes after a terminator included; only a setting's last byte can
  // change.
  auto half = file.begin() + kDirectorySettingBytes;
  std::copy(file.begin(), half, settings.sourceDirectory.begin());
  std::copy(half, file.end(), settings.codeDirectory.begin());
  settings.sourceDirectory.back() = 0;
  settings.codeDirectory.back() = 0;
  return settings;
}

}  // namespace tivelka
