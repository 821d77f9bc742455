#include "files/formats/emergency_save.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>

#include "base/escaped_text.h"
#include "files/host/dos_error.h"
#include "files/dos/dos_names.h"
#include "platform/emergency_cleanup.h"

namespace tivelka {
namespace {

constexpr std::string_view kSavedNote = "tivelka: незаписанный текст сохранён в файле ";
constexpr std::string_view kLostNote = "tivelka: незаписанный текст сохранить не удалось";
constexpr std::string_view kFirstExtension = "SAV";
constexpr int kExtensionCount = 100;  // SAV, SA1 ... SA9, S10 ... S99
constexpr unsigned kNewFilePermissions = 0666;  // narrowed by the file mode mask

// A line in a fixed buffer, dropping what does not fit; the line end always does.
// Safe in a signal handler.
class FixedLine {
 public:
  FixedLine(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void add(std::string_view text) {
    for (char c : text)
      if (length_ + 1 < capacity_) buffer_[length_++] = c;
  }
  // Outside text (a path), escaped; an escape that does not fit whole is left out.
  void addEscaped(std::string_view text) {
    while (!text.empty()) {
      const EscapedPiece piece = escapedPieceAt(text);
      if (length_ + piece.length + 1 > capacity_) return;
      add(piece.view());
      text.remove_prefix(piece.consumed);
    }
  }
  // Ends the line; the length of the whole line.
  std::size_t end() {
    if (capacity_ > 0) buffer_[length_++] = '\n';
    return length_;
  }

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
    into[0] = 'S';
    into[1] = static_cast<char>('0' + n / 10);
    into[2] = static_cast<char>('0' + n % 10);
  }
}

std::size_t lengthOf(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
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

#if defined(__linux__) && defined(SYS_getdents64)
// The next character of a UTF-8 host name in upper case, as the names' lookup
// compares them (Latin a-z and Cyrillic а-я); `at` moves past it. Safe in a signal
// handler.
unsigned upperCharAt(const char* name, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  unsigned first = byte(at);
  if (first >= 'a' && first <= 'z') return ++at, first - 32;
  if ((first == 0xD0 || first == 0xD1) && name[at + 1] != '\0') {
    unsigned second = byte(at + 1);
    at += 2;
    if (first == 0xD0 && second >= 0xB0 && second <= 0xBF) second -= 0x20;   // а-п
    else if (first == 0xD1 && second >= 0x80 && second <= 0x8F) first = 0xD0, second += 0x20;  // р-я
    return first << 8 | second;
  }
  return ++at, first;
}

// Only where the directory's entries can be read straight from the kernel (below).
bool sameNameInAnyCase(const char* a, const char* b) {
  std::size_t i = 0, j = 0;
  while (a[i] != '\0' && b[j] != '\0')
    if (upperCharAt(a, i) != upperCharAt(b, j)) return false;
  return a[i] == '\0' && b[j] == '\0';
}

// Whether the directory open as `directory` has an entry that the name's lookup would
// take for `name`, in whatever case. Read straight from the kernel: a signal handler
// may not use the library's directory streams.
bool nameTakenInAnyCase(int directory, const char* name) {
  if (directory < 0 || ::lseek(directory, 0, SEEK_SET) != 0) return false;
  alignas(8) char entries[8192];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, directory, entries, sizeof entries);
    if (got <= 0) return false;
    for (long at = 0; at < got;) {
      // struct linux_dirent64: 8-byte inode, 8-byte offset, 2-byte length, 1-byte type, name.
      unsigned short length;
      __builtin_memcpy(&length, entries + at + 16, sizeof length);
      if (length == 0) return false;
      if (sameNameInAnyCase(entries + at + 19, name)) return true;
      at += length;
    }
  }
}
#else
bool nameTakenInAnyCase(int, const char*) { return false; }
#endif

// The directory part of a stem, opened for reading its entries; -1 when it cannot be.
int openStemDirectory(const char* stem, std::size_t stemLength) {
  char directory[kEmergencyPathBytes];
  std::size_t slash = stemLength;
  while (slash > 0 && stem[slash - 1] != '/') --slash;
  if (slash == 0) return -1;
  for (std::size_t i = 0; i < slash; ++i) directory[i] = stem[i];
  directory[slash] = '\0';
  return ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Writes the bytes to the first free name after `stem`; the path written to is left
// in `path`. False when the directory takes no new file or the write failed (then no
// part of the file is left).
bool saveInDirectory(const char* stem, const char* bytes, std::size_t size, char* path,
                     EmergencyFlush flush) {
  const std::size_t stemLength = lengthOf(stem, kEmergencyPathBytes);
  if (stemLength + 4 > kEmergencyPathBytes) return false;
  for (std::size_t i = 0; i < stemLength; ++i) path[i] = stem[i];
  path[stemLength + 3] = '\0';
  std::size_t nameStart = stemLength;
  while (nameStart > 0 && path[nameStart - 1] != '/') --nameStart;
  const int directory = openStemDirectory(stem, stemLength);
  bool saved = false;
  for (int attempt = 0; attempt < kExtensionCount; ++attempt) {
    extensionOf(attempt, path + stemLength);
    // "a.sav" takes SAV as much as "A.SAV" does: the lookup would find it under it.
    if (nameTakenInAnyCase(directory, path + nameStart)) continue;
    const int descriptor =
        ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFilePermissions);
    if (descriptor < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      break;
    }
    const bool written = writeAll(descriptor, bytes, size) &&
                         (flush == EmergencyFlush::none || ::fsync(descriptor) == 0);
    saved = ::close(descriptor) == 0 && written;
    if (!saved) ::unlink(path);
    break;
  }
  if (directory >= 0) ::close(directory);
  return saved;
}

void appendStem(EmergencySaveRecord& record, int& count, const std::string& directory,
                const std::string& baseName) {
  std::string stem = directory;
  if (stem.empty() || stem.back() != '/') stem += '/';
  stem += baseName;
  stem += '.';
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

bool textUnsaved(const EmergencyText& text) {
  return text.bytes != nullptr && text.size != nullptr && text.changed != nullptr &&
         (*text.changed & text.unsavedFlags) != 0;
}

bool recordUnsaved(const void* context) {
  return textUnsaved(static_cast<const EmergencySaveRecord*>(context)->text);
}

}  // namespace

void planEmergencySave(EmergencySaveRecord& record, const std::string& textHostPath,
                       const std::string& startupHostPath, std::string_view dosName) {
  const std::string baseName = hostNameOfDosName(dosName.substr(0, dosName.find('.')));
  record.stemCount = 0;  // the handler looks at no stem while they change
  int count = 0;
  if (!textHostPath.empty()) appendStem(record, count, directoryOf(textHostPath), baseName);
  appendStem(record, count, startupHostPath, baseName);
  record.stemCount = count;
}

void armEmergencySave(EmergencySaveRecord& record, EmergencyText text) {
  clearEmergencySave();
  record.text = text;
  setEmergencySave(saveOfRecord, recordUnsaved, &record);
}

void disarmEmergencySave() { clearEmergencySave(); }

std::size_t saveInEmergency(const EmergencySaveRecord& record, char* note, std::size_t capacity) {
  const EmergencyText& text = record.text;
  if (!textUnsaved(text)) return 0;
  int32_t size = *text.size;
  size = size < 0 ? 0 : size > text.capacity ? text.capacity : size;
  FixedLine line(note, capacity);
  char path[kEmergencyPathBytes];
  if (saveInFirstFreePlace(record, text.bytes, std::size_t(size), path, EmergencyFlush::toDisk)) {
    line.add(kSavedNote);
    line.addEscaped({path, lengthOf(path, sizeof path)});
  } else {
    line.add(kLostNote);
  }
  return line.end();
}

bool saveInFirstFreePlace(const EmergencySaveRecord& record, const char* bytes, std::size_t size,
                          char* path, EmergencyFlush flush) {
  const int count = record.stemCount.load();
  for (int i = 0; i < count; ++i)
    if (saveInDirectory(record.stems[i].data(), bytes, size, path, flush)) return true;
  return false;
}

}  // namespace tivelka
