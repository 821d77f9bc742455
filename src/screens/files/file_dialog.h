#pragma once
// The file dialog, in which the user chooses every file: a name field, a two-column
// list of the current directory's matching files and subdirectories, the buttons
// Открыть and Отмена and two information lines. The user types a name, a path, the
// drive C: or a wildcard pattern, or walks through the directories in the list.
//
// The dialog touches no file it hands back beyond what choosing needs: in open mode
// the chosen file must be a regular file that can be read (a missing source text is
// created empty, exclusively); in save mode nothing is created or truncated, the
// caller replaces the file whole. Its walk through the directories is its own: the
// program's current directory is the start-up directory before, during and after.

#include <optional>
#include <string>
#include <string_view>

#include "files/dos/directory_settings.h"
#include "files/dos/file_choice.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"
#include "ui/color_sets.h"
#include "ui/windows.h"

namespace tivelka {

// One use of the dialog. The caller's setting and result buffers are referred to.
struct FileDialogSpec {
  std::string_view pattern;  // the list's first pattern, "*.ZKS"
  ColorSet colors = DialogColors;
  FileDialogMode mode = FileDialogMode::open;
  const DirectorySetting* directory = nullptr;  // where the dialog starts
  std::string_view extension;                   // added to a typed name without a dot
  // Open mode: a typed name that names no file creates it empty (never for memory
  // images, of which an empty file is never a valid one).
  bool createsMissingFile = false;
  std::string* resultName = nullptr;            // the chosen name, upper case
  DirectorySetting* resultDirectory = nullptr;  // its directory, "C:\SUB\"
};

inline constexpr std::string_view kSourcePattern = "*.ZKS";
inline constexpr std::string_view kSourceExtension = ".ZKS";
inline constexpr std::string_view kCodePattern = "*.ZKB";
inline constexpr std::string_view kCodeExtension = ".ZKB";

// The four uses: source texts and memory images, each opened and saved.
FileDialogSpec sourceFileDialog(FileDialogMode mode, const DirectorySettings& settings,
                                std::string& name, DirectorySetting& directory);
FileDialogSpec codeFileDialog(FileDialogMode mode, const DirectorySettings& settings,
                              std::string& name, DirectorySetting& directory);

// Runs the dialog. On a choice it fills the result name and directory that
// `FileDialogSpec` points to and answers the host path of the chosen file; nothing
// when the user cancelled. The screen and the window state are as before when it
// returns, and the services' current directory is the start-up directory again.
std::optional<std::string> runFileDialog(Windows& windows, FileSystem& files,
                                         FileServices& services, const FileDialogSpec& spec);

}  // namespace tivelka
