/*
 * Applies a typed directory text to a logical path without touching the file system.
 * changeDirectory strips the drive, then a leading and a final backslash, and walks the remaining
 * names on a copy, so a refusal at any step still answers the untouched current path.
 */
#include "files/dos/dos_paths.h"

#include "files/dos/dos_names.h"

namespace tivelka {
namespace {

PathChange refused(const DosPath& current, DosErrorCode error) { return {error, current}; }

}  // namespace

std::string dosPathText(const DosPath& path) {
  std::string text(kStartupDirectory);
  for (const std::string& name : path.names) text += name + '\\';
  return text;
}

DosErrorCode driveError(char letter) {
  char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper == kStartupDrive) return 0;
  if (upper >= 'A' && upper <= 'Z') return kErrorDriveNotReady;
  return kErrorBadFileName;
}

PathChange changeDirectory(const DosPath& current, std::string_view text) {
  if (hasForbiddenPathByte(text)) return refused(current, kErrorBadFileName);
  std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    if (colon != 1) return refused(current, kErrorBadFileName);
    // The drive is judged before the rest of the text, so "D:A:B" answers 102 rather than 60.
    if (DosErrorCode error = driveError(text[0])) return refused(current, error);
    text.remove_prefix(2);
    if (text.find(':') != std::string_view::npos) return refused(current, kErrorBadFileName);
  }
  DosPath path = current;
  if (!text.empty() && text.front() == '\\') {
    path.names.clear();
    text.remove_prefix(1);
  }
  if (!text.empty() && text.back() == '\\') {
    if (text.size() == 1) return refused(current, kErrorBadFileName);  // a doubled separator
    text.remove_suffix(1);
  }
  while (!text.empty()) {
    std::size_t slash = text.find('\\');
    std::string_view name = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    // One final backslash is already gone, so an empty rest means the text ended in two, as in
    // "A\\".
    if (slash != std::string_view::npos && text.empty()) return refused(current, kErrorBadFileName);
    if (name == ".") continue;
    // From C:\A\B\, "..\X" drops B and then adds X, giving C:\A\X\.
    if (name == "..") {
      if (path.isRoot()) return refused(current, kErrorPathNotFound);
      path.names.pop_back();
      continue;
    }
    if (!isValidDosName(name)) return refused(current, kErrorBadFileName);
    path.names.push_back(upperCaseName(name));
  }
  // Only the final path is measured, with its backslashes: eight 8-byte names take 3 + 8 * 9 = 75
  // and pass, nine take 84.
  if (dosPathText(path).size() > kDosPathCapacity) return refused(current, kErrorPathNotFound);
  return {0, path};
}

}  // namespace tivelka
