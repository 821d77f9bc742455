/*
 * Splits a path in one pass from left to right. Bytes gather in a component: a backslash moves it
 * to the directory, a colon turns it into the drive, and what remains at the end becomes the name.
 */
#include "files/dos/split_path.h"

namespace tivelka {

namespace {

constexpr char kBackslash = '\\';

int driveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return 0;
}

void finish(PathParts& parts, std::string& component) {
  // "SUB\" becomes "SUB", while a lone "\" stays. "C:\" stays whole too, since the backslash after
  // a colon is skipped without setting sawBackslash.
  if (parts.sawBackslash && parts.directory.size() > 1) parts.directory.pop_back();
  if (!component.empty()) {
    parts.name = std::move(component);
    parts.hasName = true;
  }
}

}  // namespace

PathParts splitPath(std::string_view text) {
  PathParts parts;
  std::string component;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    switch (c) {
      case ':': {
        parts.drive = component.size() == 1 ? driveNumber(component[0]) : 0;
        if (parts.drive == 0) {
          parts.errorCode = SplitError::badDrive;
          return parts;
        }
        if (at + 1 == text.size()) {
          // Without this the drive letter of a bare "C:" would become the name.
          component.clear();
          finish(parts, component);
          return parts;
        }
        // A directory gathered earlier means a late colon: "A\B:\" stops here with badAfterDrive.
        if (text[at + 1] != kBackslash || !parts.directory.empty()) {
          parts.errorCode = SplitError::badAfterDrive;
          return parts;
        }
        parts.directory = component + ":\\";
        component.clear();
        ++at;  // the backslash after the colon belongs to the drive
        break;
      }
      case kBackslash:
        parts.sawBackslash = true;
        component += c;
        parts.directory += component;
        component.clear();
        break;
      case '*':
      case '?':
        parts.hasWildcard = true;
        component += c;
        break;
      case '.':
        parts.hasDot = true;
        component += c;
        break;
      default:
        component += c;
        break;
    }
  }
  finish(parts, component);
  return parts;
}

}  // namespace tivelka
