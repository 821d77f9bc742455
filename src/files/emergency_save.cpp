/*
 * Writes unsaved text to a new file when the program is ending in an emergency. planEmergencySave
 * prepares the path stems beforehand with ordinary strings, and armEmergencySave registers the
 * callback with the record's address, so the record must outlive the arming. The saving itself
 * uses only fixed buffers and system calls, without allocating: saveInEmergency checks that there
 * is something to save, tries the stems in order and leaves a one-line note.
 */
#include "files/emergency_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/dos_error.h"
#include "files/dos_names.h"
#include "platform/emergency_cleanup.h"

namespace tivelka {
namespace {

constexpr std::string_view kSavedNote = "tivelka: незаписанный текст сохранён в файле ";
constexpr std::string_view kLostNote = "tivelka: незаписанный текст сохранить не удалось\n";
constexpr std::string_view kFirstExtension = "SAV";
constexpr int kExtensionCount = 100;  // SAV, SA1 ... SA9, S10 ... S99
constexpr unsigned kNewFilePermissions = 0666;  // narrowed by the file mode mask

// Appends to a fixed buffer, dropping what does not fit. Safe in a signal handler.
class FixedText {
 public:
  FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void add(std::string_view text) {
    for (char c : text)
      if (length_ < capacity_) buffer_[length_++] = c;
  }
  std::size_t length() const { return length_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

// The extension of attempt `n`: SAV, then SA1 to SA9, then S10 to S99.
void extensionOf(int n, char* into) {
  if (n == 0) {
    for (int i = 0; i < 3; ++i) into[i] = kFirstExtension[i];
  } else if (n < 10) {
    into[0] = 'S';
    into[1] = 'A';
    into[2] = static_cast<char>('0' + n);
  } else {
    // Two digits take the place of the "A" and one digit, so the extension stays three characters:
    // attempt 42 gives S42.
    into[0] = 'S';
    into[1] = static_cast<char>('0' + n / 10);
    into[2] = static_cast<char>('0' + n % 10);
  }
}

// A result equal to `limit` means that no terminator was found; saveInDirectory then refuses the
// stem as too long.
std::size_t lengthOf(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    // One call may take only part of the bytes, so the loop continues after them. An interrupted
    // call is repeated; a return of 0 is a failure, which keeps the loop from spinning.
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (!(written < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// Writes the bytes to the first free name after `stem`; the path written to is left
// in `path`. False when the directory takes no new file or the write failed (then no
// part of the file is left).
bool saveInDirectory(const char* stem, const char* bytes, std::size_t size, char* path,
                     EmergencyFlush flush) {
  const std::size_t stemLength = lengthOf(stem, kEmergencyPathBytes);
  // The 4 bytes are the three extension characters and the terminator.
  if (stemLength + 4 > kEmergencyPathBytes) return false;
  for (std::size_t i = 0; i < stemLength; ++i) path[i] = stem[i];
  path[stemLength + 3] = '\0';
  for (int attempt = 0; attempt < kExtensionCount; ++attempt) {
    extensionOf(attempt, path + stemLength);
    // O_CREAT with O_EXCL either creates the file or fails, so an existing file is not
    // overwritten.
    const int descriptor =
        ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFilePermissions);
    if (descriptor < 0) {
      // A taken name or an interrupted call uses up this attempt; any other error gives up the
      // directory, and the caller goes on to the next stem.
      if (errno == EEXIST || errno == EINTR) continue;
      return false;
    }
    const bool written = writeAll(descriptor, bytes, size) &&
                         (flush == EmergencyFlush::none || ::fsync(descriptor) == 0);
    // The descriptor is closed even after a failed write, and a failing close also counts as a
    // failed save.
    if (::close(descriptor) == 0 && written) return true;
    ::unlink(path);
    return false;
  }
  return false;
}

void appendStem(EmergencySaveRecord& record, int& count, const std::string& directory,
                const std::string& baseName) {
  std::string stem = directory;
  if (stem.empty() || stem.back() != '/') stem += '/';
  stem += baseName;
  stem += '.';
  // Equal stems are kept once, as when the text lies in the start-up directory itself.
  for (int i = 0; i < count; ++i)
    if (stem == record.stems[i].data()) return;
  if (stem.size() + 4 > kEmergencyPathBytes) return;
  stem.copy(record.stems[count].data(), stem.size());
  record.stems[count][stem.size()] = '\0';
  ++count;
}

std::size_t saveOfRecord(const void* context, char* note, std::size_t capacity) {
  return saveInEmergency(*static_cast<const EmergencySaveRecord*>(context), note, capacity);
}

}  // namespace

void planEmergencySave(EmergencySaveRecord& record, const std::string& textHostPath,
                       const std::string& startupHostPath, std::string_view dosName) {
  // "NOTE.TXT" is cut to "NOTE"; without a dot, find gives npos and the whole name is kept.
  const std::string baseName = hostNameOfDosName(dosName.substr(0, dosName.find('.')));
  record.stemCount = 0;  // the handler looks at no stem while they change
  int count = 0;
  if (!textHostPath.empty()) appendStem(record, count, directoryOf(textHostPath), baseName);
  appendStem(record, count, startupHostPath, baseName);
  // Set last, so that a handler finds either no stems or complete ones.
  record.stemCount = count;
}

void armEmergencySave(EmergencySaveRecord& record, EmergencyText text) {
  // Disarmed first, so that the callback cannot meet a half-replaced text.
  clearEmergencySave();
  record.text = text;
  setEmergencySave(saveOfRecord, &record);
}

void disarmEmergencySave() { clearEmergencySave(); }

std::size_t saveInEmergency(const EmergencySaveRecord& record, char* note, std::size_t capacity) {
  const EmergencyText& text = record.text;
  if (text.bytes == nullptr || text.size == nullptr || text.changed == nullptr) return 0;
  if ((*text.changed & text.unsavedFlags) == 0) return 0;
  int32_t size = *text.size;
  // The size is read at the moment of the emergency and may be out of range: -5 becomes 0, and a
  // value above the capacity becomes the capacity.
  size = size < 0 ? 0 : size > text.capacity ? text.capacity : size;
  FixedText line(note, capacity);
  char path[kEmergencyPathBytes];
  if (saveInFirstFreePlace(record, text.bytes, std::size_t(size), path, EmergencyFlush::toDisk)) {
    line.add(kSavedNote);
    line.add({path, lengthOf(path, sizeof path)});
    line.add("\n");
    return line.length();
  }
  line.add(kLostNote);
  return line.length();
}

// `path` needs room for kEmergencyPathBytes and is meaningful only when the result is true.
// Without stems the result is false.
bool saveInFirstFreePlace(const EmergencySaveRecord& record, const char* bytes, std::size_t size,
                          char* path, EmergencyFlush flush) {
  const int count = record.stemCount.load();
  for (int i = 0; i < count; ++i)
    if (saveInDirectory(record.stems[i].data(), bytes, size, path, flush)) return true;
  return false;
}

}  // namespace tivelka
