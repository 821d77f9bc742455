/*
 * Finds the dissolve table and decodes it into 16-bit values. loadDissolveTableFile tries the
 * current directory, then the data directory it is given, and hands back the outcome of the last
 * attempt; programDataDirectory works out where installed data lies.
 */
#include "files/formats/dissolve_table_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "files/host/file_io.h"

namespace tivelka {
namespace {

bool fileExists(const std::filesystem::path& path) {
  // The error_code overload does not throw; a failed check reads as no file.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::optional<std::filesystem::path> programDirectory() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program.parent_path();
}

}  // namespace

std::string programDataDirectory() {
  // An empty variable counts as unset; a set one is taken without looking for the table there.
  if (const char* named = std::getenv("TIVELKA_DATA_DIR"); named && *named) return named;
  if (std::optional<std::filesystem::path> directory = programDirectory()) {
    // A program in /usr/bin gives /usr/bin/../share/tivelka, which lexically_normal shortens to
    // /usr/share/tivelka.
    std::filesystem::path installed = *directory / ".." / "share" / "tivelka";
    if (fileExists(installed / kDissolveTableFileName)) return installed.lexically_normal();
    if (fileExists(*directory / kDissolveTableFileName)) return directory->string();
  }
  return TIVELKA_INSTALL_DATA_DIR;
}

DissolveTableLoad readDissolveTableFile(FileSystem& files, const std::string& path,
                                        std::array<uint16_t, kScreenCells>& table) {
  // Read-only: the installed table lives in a directory the user cannot write.
  FileContents file = readWholeFile(files, path, kDissolveTableBytes);
  if (!file.result.ok && file.result.errorNumber == ENOENT) return DissolveTableLoad::missing;
  if (!file.result.ok && file.result.operation == FileOperation::close)
    return DissolveTableLoad::closeFailed;
  // Only a short file fails here; bytes beyond the table are ignored. The table is not touched
  // before this point, so a failure leaves its old values.
  if (!file.result.ok || file.bytes.size() < kDissolveTableBytes)
    return DissolveTableLoad::readFailed;
  const std::string& bytes = file.bytes;
  // The casts prevent sign extension of bytes from 0x80 up. The bytes 0x34 0x12 give 0x34 | 0x12
  // << 8 = 0x1234.
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return DissolveTableLoad::loaded;
}

DissolveTableLoad loadDissolveTableFile(FileSystem& files, const std::string& dataDirectory,
                                        std::array<uint16_t, kScreenCells>& table) {
  DissolveTableLoad local = readDissolveTableFile(files, kDissolveTableFileName, table);
  // A local file that exists but cannot be read is reported, not hidden behind the installed one.
  if (local != DissolveTableLoad::missing || dataDirectory.empty()) return local;
  std::filesystem::path installed = std::filesystem::path(dataDirectory) / kDissolveTableFileName;
  return readDissolveTableFile(files, installed.string(), table);
}

}  // namespace tivelka
