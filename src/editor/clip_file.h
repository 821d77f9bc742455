#pragma once
// The clipboard file CLIP.ZKR in the start-up directory, for blocks too long for the
// clipboard's memory part. A copy replaces it whole (a failed copy leaves the old one
// as it was); a paste takes it only when it holds exactly the bytes copied: a file
// changed meanwhile through the directory (another length, a 0x1A in it) is refused
// as a short read rather than cutting the text.

#include <string>

#include "editor/clip_store.h"
#include "files/file_services.h"
#include "files/file_system.h"

namespace tivelka {

inline constexpr std::string_view kClipFileName = "CLIP.ZKR";

class ClipFile : public ClipStore {
 public:
  // `writtenPath` is the record's note of the file this run created or replaced.
  ClipFile(FileSystem& files, FileServices& services, std::string& writtenPath)
      : files_(files), services_(services), writtenPath_(writtenPath) {}

  std::optional<DosErrorCode> keep(std::string_view bytes) override;
  std::optional<DosErrorCode> fetch(std::span<char> into) override;

 private:
  FileSystem& files_;
  FileServices& services_;
  std::string& writtenPath_;
};

// At the end of the run: removes the clipboard file if this run wrote it (by the path
// it wrote), and forgets it.
void removeClipFileAtExit(FileSystem& files, std::string& writtenPath);

}  // namespace tivelka
