/*
 * Finds the program's data directory and reads a table of 16-bit values, stored low byte first,
 * from a fixed number of bytes in a file. A file in the working directory comes before the one in
 * the data directory, and the outcome of a load is reported as a result code.
 */
#include "files/dissolve_table_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tivelka {
namespace {

bool fileExists(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code form does not throw; a path that cannot be examined counts as no file.
  return std::filesystem::is_regular_file(path, error);
}

std::optional<std::filesystem::path> programDirectory() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program.parent_path();
}

// Reads up to `size` bytes, retrying after interruptions; answers the count or -1.
ssize_t readFully(int descriptor, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(descriptor, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // End of file: the short count tells the caller that the table is incomplete.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

std::string programDataDirectory() {
  // A set, non-empty variable wins without a look at what the directory holds.
  if (const char* named = std::getenv("TIVELKA_DATA_DIR"); named && *named) return named;
  if (std::optional<std::filesystem::path> directory = programDirectory()) {
    // A program in /opt/x/bin looks in /opt/x/share/tivelka first and then beside itself.
    std::filesystem::path installed = *directory / ".." / "share" / "tivelka";
    if (fileExists(installed / kDissolveTableFileName)) return installed.lexically_normal();
    if (fileExists(*directory / kDissolveTableFileName)) return directory->string();
  }
  return TIVELKA_INSTALL_DATA_DIR;
}

DissolveTableLoad readDissolveTableFile(const std::string& path,
                                        std::array<uint16_t, kScreenCells>& table) {
  // Read-only: the installed table lives in a directory the user cannot write.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return DissolveTableLoad::missing;
  std::array<unsigned char, kDissolveTableBytes> bytes{};
  bool complete = readFully(descriptor, bytes.data(), bytes.size()) ==
                  static_cast<ssize_t>(bytes.size());
  // Closed before the result is judged, so a short read does not leak the descriptor.
  bool closed = ::close(descriptor) == 0;
  if (!complete) return DissolveTableLoad::readFailed;
  // The table is filled only after a complete read; bytes 34 12 in hex give 0x1234.
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return closed ? DissolveTableLoad::loaded : DissolveTableLoad::closeFailed;
}

DissolveTableLoad loadDissolveTableFile(const std::string& dataDirectory,
                                        std::array<uint16_t, kScreenCells>& table) {
  DissolveTableLoad local = readDissolveTableFile(kDissolveTableFileName, table);
  // A local file that opens but reads badly ends the search with its own error.
  if (local != DissolveTableLoad::missing || dataDirectory.empty()) return local;
  return readDissolveTableFile((std::filesystem::path(dataDirectory) / kDissolveTableFileName).string(),
                               table);
}

}  // namespace tivelka
