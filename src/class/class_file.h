#pragma once
// The file that carries a class from one class server to another (tivelka class
// export, import): one JSON document of a numbered format, written and read only
// here. Texts are JSON strings; bytes (the codes' salt and hashes, the task files,
// the programs) are Base64. The format is described in docs/developing.md.
//
// Reading takes nothing from the file but data: every field is checked against the
// limits a server keeps for what it takes in, and a file that breaks one is refused
// whole with the reason, in Russian.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "class/class_limits.h"
#include "class/class_store.h"

namespace tivelka {

inline constexpr int kClassFileVersion = 1;

// A class file is at most this long: forty pupils with ten hand-ins of each of thirty
// tasks are some 24 MB, read in some 140 MB of memory.
inline constexpr std::size_t kClassFileBytes = std::size_t{128} << 20;

std::string classFileText(const ClassCopy& copy);

struct ClassFileReading {
  std::optional<ClassCopy> copy;
  std::string problem;  // why not, when there is no copy
};
ClassFileReading readClassFile(std::string_view text);

}  // namespace tivelka
