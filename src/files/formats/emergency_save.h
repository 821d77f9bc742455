#pragma once
// The last-moment save of a text that has unsaved changes when the program ends in
// an emergency (a signal from outside, a fatal error). The text is written beside its
// file as NAME.SAV, or NAME.SA1, NAME.SA2 ... S99 when that name is taken (in any
// case: "a.sav" takes SAV, as the names' lookup would find it), never over an existing
// file; when its directory takes no new file, the start-up directory
// does. One line on standard error names the file (its path shown escaped,
// base/escaped_text.h).
//
// Everything but the text itself is prepared beforehand, while the program runs,
// because the save runs in a signal handler: it does nothing but open, read the
// directory's entries, write, fsync, close and unlink, straight on the host, not through the FileSystem interface
// (whose paths are strings that allocate).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tivelka {

// Where the live text is: its bytes, its length and its change flags, read when the
// save runs.
struct EmergencyText {
  const char* bytes = nullptr;
  const int32_t* size = nullptr;
  int32_t capacity = 0;  // SIZE is never believed beyond it
  const uint16_t* changed = nullptr;
  uint16_t unsavedFlags = 0;  // the bits of `changed` that mean unsaved
};

inline constexpr std::size_t kEmergencyPathBytes = 4096;
inline constexpr int kEmergencyDirectories = 2;

struct EmergencySaveRecord {
  EmergencyText text;
  // Each "DIRECTORY/NAME." with room for the extension and the terminator, in the
  // order tried.
  std::array<std::array<char, kEmergencyPathBytes>, kEmergencyDirectories> stems{};
  std::atomic<int> stemCount{0};
};

// Prepares the places for a text whose file is `textHostPath` (empty for a text
// without one) under the DOS name `dosName` ("PROG.ZKS"): its own directory first,
// then the start-up directory. A place whose path does not fit is left out.
void planEmergencySave(EmergencySaveRecord& record, const std::string& textHostPath,
                       const std::string& startupHostPath, std::string_view dosName);

// Registers the record as the program's emergency save, reading the text from `text`;
// disarming takes it back.
void armEmergencySave(EmergencySaveRecord& record, EmergencyText text);
void disarmEmergencySave();

// The save itself: when the text has unsaved changes, writes it to the first free
// name and puts into `note` the line that names the file (or says that nothing could
// be written); answers the note's length, 0 for an unchanged text. Safe in a signal
// handler.
std::size_t saveInEmergency(const EmergencySaveRecord& record, char* note, std::size_t capacity);

// Whether a save waits until its file is on the disk (fsync). In the browser the
// caller copies the drive to the browser's storage itself, and a flush there would
// be a wait the save cannot make.
enum class EmergencyFlush { toDisk, none };

// Writes `size` bytes to the first free name of the record's places (NAME.SAV, SA1 ...),
// as the save of a text does, and leaves the path written in `path` (room for
// kEmergencyPathBytes). False when no place took them. Safe in a signal handler.
bool saveInFirstFreePlace(const EmergencySaveRecord& record, const char* bytes, std::size_t size,
                          char* path, EmergencyFlush flush);

}  // namespace tivelka
