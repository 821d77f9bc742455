#pragma once
// Where the clipboard keeps a block too long for its memory part. The file layer
// provides the real store; without one, such a block cannot be kept and the copy
// fails like a failed write, so a cut then deletes nothing.

#include <optional>
#include <span>
#include <string_view>

#include "base/dos_error_code.h"

namespace tivelka {

class ClipStore {
 public:
  virtual ~ClipStore() = default;
  // Keeps `bytes` in place of what was kept before; nullopt when kept, else the
  // error to report.
  virtual std::optional<DosErrorCode> keep(std::string_view bytes) = 0;
  // Reads back exactly `into.size()` bytes of what was kept; a store that holds
  // anything else answers an error (a short read is kErrorShortTransfer).
  virtual std::optional<DosErrorCode> fetch(std::span<char> into) = 0;
};

// The store of an editor without a file layer: nothing longer than the memory part
// can be kept.
class UnavailableClipStore : public ClipStore {
 public:
  std::optional<DosErrorCode> keep(std::string_view) override { return kErrorAccessDenied; }
  std::optional<DosErrorCode> fetch(std::span<char>) override { return kErrorShortTransfer; }
};

// Shows the error box for a failed file operation.
class ErrorReport {
 public:
  virtual ~ErrorReport() = default;
  virtual void showDosError(DosErrorCode code) = 0;
};

}  // namespace tivelka
