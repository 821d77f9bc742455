#pragma once
// The clipboard file CLIP.ZKR in the start-up directory, for blocks too long for the
// clipboard's memory part. A copy replaces it whole (a failed copy leaves the old one
// as it was); a paste takes it only when it is still the very file this run wrote,
// with exactly the bytes copied: a file changed or replaced meanwhile through the
// directory (by another run in the same directory, say) is refused as a short read
// rather than pasting someone else's block. A link in its place is never written
// through, read or removed.

#include <cstdint>
#include <string>

#include "editor/clip_store.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"
#include "files/formats/own_file_names.h"

namespace tivelka {

// The clipboard file this run wrote last: where, which file, and what it held.
struct ClipFileRecord {
  std::string hostPath;  // empty when this run wrote none
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;  // of the bytes written
};

class ClipFile : public ClipStore {
 public:
  ClipFile(FileSystem& files, FileServices& services, ClipFileRecord& written)
      : files_(files), services_(services), written_(written) {}

  std::optional<DosErrorCode> keep(std::string_view bytes) override;
  std::optional<DosErrorCode> fetch(std::span<char> into) override;

 private:
  FileSystem& files_;
  FileServices& services_;
  ClipFileRecord& written_;
};

// At the end of the run: removes the clipboard file if it still is the one this run
// wrote and holds what was written, and forgets it.
void removeClipFileAtExit(FileSystem& files, ClipFileRecord& written);

}  // namespace tivelka
