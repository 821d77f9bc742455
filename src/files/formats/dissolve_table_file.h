#pragma once
// Reading the dissolve table "RANDOM.ZKR": from the current directory, or else from
// the program's data directory.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "files/host/file_system.h"
#include "base/screen_cells.h"
#include "base/dissolve_table_load.h"

namespace tivelka {

inline constexpr const char* kDissolveTableFileName = "RANDOM.ZKR";
inline constexpr std::size_t kDissolveTableBytes = 2 * kScreenCells;

// The program's data directory: TIVELKA_DATA_DIR when it is set, else the installed
// share/tivelka beside the program's bin directory, else the program's own directory
// (a build tree), else the directory chosen when the program was built.
std::string programDataDirectory();

// Reads the table from `path`: the first 4000 bytes as 2000 little-endian values.
// Only a file that is not there is missing; one that cannot be read (a directory, a
// FIFO, a file that may not be read) is a read failure.
DissolveTableLoad readDissolveTableFile(FileSystem& files, const std::string& path,
                                        std::array<uint16_t, kScreenCells>& table);

// Looks in the current directory first; only a missing file there sends the search on
// to `dataDirectory`.
DissolveTableLoad loadDissolveTableFile(FileSystem& files, const std::string& dataDirectory,
                                        std::array<uint16_t, kScreenCells>& table);

}  // namespace tivelka
