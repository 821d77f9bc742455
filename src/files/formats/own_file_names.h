#pragma once
// The files the program keeps under its own names in the start-up directory (C:\):
// a save form never takes one of these names there, in any case.

#include <string_view>

#include "files/formats/dissolve_table_file.h"
#include "files/dos/dos_names.h"
#include "files/formats/settings_file.h"

namespace tivelka {

inline constexpr std::string_view kClipFileName = "CLIP.ZKR";

inline constexpr std::string_view kOwnFileNames[] = {kSettingsFileName, kClipFileName,
                                                     kDissolveTableFileName};

inline bool isOwnFileName(std::string_view dosName) {
  const std::string name = upperCaseName(dosName);
  for (std::string_view own : kOwnFileNames)
    if (name == own) return true;
  return false;
}

}  // namespace tivelka
