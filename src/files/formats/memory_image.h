#pragma once
// Memory image files: the 256 cells from cell 0 to cell 255, each as a little-endian
// 16-bit word as held in memory, 512 bytes in all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine_state.h"

namespace tivelka {

inline constexpr std::size_t kCodeImageBytes = 2 * kMemoryCells;

// The file bytes of a memory.
std::string memoryImageBytes(const MemoryCells& memory);

// The memory of a file's bytes; nothing when the file is not exactly 512 bytes long.
std::optional<MemoryCells> memoryFromImageBytes(std::string_view bytes);

}  // namespace tivelka
