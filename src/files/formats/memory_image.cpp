/*
 * Turns the memory's cells into file bytes and back, low byte first, so that either function
 * undoes the other.
 */
#include "files/formats/memory_image.h"

namespace tivelka {

std::string memoryImageBytes(const MemoryCells& memory) {
  std::string bytes;
  bytes.reserve(kCodeImageBytes);
  for (uint16_t cell : memory) {
    // Cell 0x1234 goes out as 0x34, then 0x12.
    bytes += static_cast<char>(cell & 0xFF);
    bytes += static_cast<char>(cell >> 8);
  }
  return bytes;
}

std::optional<MemoryCells> memoryFromImageBytes(std::string_view bytes) {
  // The loop below indexes two bytes per cell without checking.
  if (bytes.size() != kCodeImageBytes) return std::nullopt;
  MemoryCells memory{};
  for (std::size_t cell = 0; cell < memory.size(); ++cell)
    memory[cell] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * cell]) |
                                         static_cast<uint8_t>(bytes[2 * cell + 1]) << 8);
  return memory;
}

}  // namespace tivelka
