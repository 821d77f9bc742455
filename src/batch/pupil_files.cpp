#include "batch/pupil_files.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/cp866.h"
#include "files/host/dos_error.h"

namespace tivelka {
namespace {

// The name with its letters in lower case: Latin, and the Cyrillic of U+0400-U+042F
// (Ё and ё read as е, as a dictionary orders them). Other bytes stay as they are.
std::string foldedName(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  while (!name.empty()) {
    Utf8Step step = decodeUtf8(name);
    std::size_t length = step.length == 0 ? name.size() : step.length;
    char32_t c = step.code;
    if (step.length == 1 && c >= 'A' && c <= 'Z') {
      folded += static_cast<char>(c - 'A' + 'a');
    } else if (step.length > 1 && c != 0xFFFD && c >= 0x400 && c <= 0x45F) {
      if (c == 0x401 || c == 0x451) c = 0x435;  // Ё, ё: е
      else if (c < 0x410) c += 0x50;
      else if (c < 0x430) c += 0x20;
      appendUtf8(folded, c);
    } else {
      folded.append(name.substr(0, length));
    }
    name.remove_prefix(length);
  }
  return folded;
}

// A file of the working directory named "." is named as itself, as the teacher sees it.
std::string joinedPath(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The program files of a folder in name order, or false after recording why it
// cannot be listed.
bool folderPrograms(FileSystem& files, const std::string& folder, std::vector<std::string>& paths,
                    FileProblem& problem) {
  std::vector<ListedEntry> entries;
  if (int error = files.listEntries(folder, entries); error != 0) {
    DosErrorCode code = dosErrorForPath(files, error, folder, Transfer::reading);
    problem = {folder + ": " + cp866ToUtf8(dosErrorLine(code)), false};
    return false;
  }
  std::vector<std::pair<std::string, std::string>> named;  // the folded name, the name
  for (ListedEntry& entry : entries) {
    if (entry.kind == ListedKind::directory || !isProgramFileName(entry.name)) continue;
    std::string path = joinedPath(folder, entry.name);
    FileStatus status;
    bool isFolder = (entry.kind == ListedKind::unknown || entry.kind == ListedKind::link) &&
                    files.status(path, true, status) == 0 && status.kind == FileKind::directory;
    if (!isFolder) named.emplace_back(foldedName(entry.name), std::move(entry.name));
  }
  std::sort(named.begin(), named.end());
  for (auto& [folded, name] : named) paths.push_back(joinedPath(folder, name));
  return true;
}

}  // namespace

bool isProgramFileName(std::string_view name) {
  if (name.size() < 5) return false;  // a name before the extension
  std::string extension(name.substr(name.size() - 4));
  upperCaseCp866(extension);
  return extension == ".ZKS" || extension == ".ZKB";
}

PupilFiles pupilFiles(FileSystem& files, const std::vector<std::string>& arguments) {
  PupilFiles pupils;
  std::vector<std::string> candidates;
  for (const std::string& argument : arguments) {
    FileStatus status;
    bool isFolder = files.status(argument, true, status) == 0 && status.kind == FileKind::directory;
    if (!isFolder) {
      candidates.push_back(argument);
    } else if (!folderPrograms(files, argument, candidates, pupils.problem)) {
      return pupils;
    }
  }
  // A file is known by its device and inode; one that cannot be looked at, by its name.
  std::set<std::pair<uint64_t, uint64_t>> seenFiles;
  std::set<std::string> seenNames;
  for (std::string& path : candidates) {
    FileStatus status;
    bool known = files.status(path, true, status) == 0;
    bool first = known ? seenFiles.emplace(status.device, status.inode).second
                       : seenNames.insert(path).second;
    if (first) pupils.paths.push_back(std::move(path));
  }
  return pupils;
}

}  // namespace tivelka
